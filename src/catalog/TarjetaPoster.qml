import QtQuick
import Vexto.Shell
import Vexto.Catalog

// A title's poster card: the poster (a TV or film icon by kind when there is
// none or it fails), the rating chip, the title on one line and the kind.
// Everything comes in as properties; a click comes out as `activada`.
Item {
    id: tarjeta
    objectName: "tarjetaPoster"
    property string imagen
    property string titulo
    // The rating with one decimal, or "—" without one (no star then).
    property string calificacion: "—"
    property bool esSerie: false
    // The kind's label, translated. Rows hand one to all their cards, so that
    // each card does not translate on its own.
    property string textoTipo: Idioma.traducir(esSerie ? "SERIE" : "PELÍCULA", Idioma.codigo)
    // The keyboard's current card: ringed and a little larger.
    property bool resaltada: false

    signal activada()

    width: 164
    height: 296

    Rectangle {
        id: marco
        width: parent.width
        height: 246
        radius: 10
        color: Theme.card
        // Grows upwards, into the gap under the row's header.
        transformOrigin: Item.Bottom
        scale: tarjeta.resaltada ? 1.06 : 1
        Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }

        VextoIcon {
            anchors.centerIn: parent
            visible: poster.fallo
            name: tarjeta.esSerie ? "tv" : "film"
            size: 44
            color: Theme.textMuted
        }
        ImagenRemota {
            id: poster
            anchors.fill: parent
            url: tarjeta.imagen
        }
        Esquinas { radio: marco.radius }
        Rectangle {
            x: 8
            y: 8
            height: 24
            width: ficha.width + 14
            radius: 8
            color: Qt.rgba(0.04, 0.05, 0.06, 0.82)
            Row {
                id: ficha
                anchors.centerIn: parent
                spacing: 4
                Text {
                    visible: tarjeta.calificacion !== "—"
                    texto: "★"
                    traducir: false
                    color: "#F5C518"
                    font.pixelSize: 12
                }
                Text {
                    texto: tarjeta.calificacion
                    traducir: false
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: marco.radius
            color: "transparent"
            border.width: tarjeta.resaltada ? 3 : 2
            border.color: Theme.accent
            visible: zona.containsMouse || tarjeta.resaltada
        }
    }
    Text {
        y: marco.height + 10
        width: parent.width
        texto: tarjeta.titulo
        traducir: false
        color: tarjeta.resaltada ? Theme.accent : Theme.text
        font.pixelSize: 14
        font.weight: Font.Bold
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        y: marco.height + 30
        width: parent.width
        texto: tarjeta.textoTipo
        traducir: false
        color: Theme.textMuted
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1
    }
    MouseArea {
        id: zona
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tarjeta.activada()
    }
}
