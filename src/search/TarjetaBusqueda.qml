import QtQuick
import Vexto.Shell
import Vexto.Catalog

// A card of the search tab: the poster filling the card (the kind's icon
// without one, a broken picture when it fails), darkened towards the bottom,
// the kind's badge at the top right, the rating at the bottom left when there
// is one, and the title under it on at most two lines. A click or Enter
// comes out as `activada`.
Item {
    id: tarjeta
    objectName: "tarjetaBusqueda"
    property string imagen
    property string titulo
    // One decimal, or "" without a rating above 0 (no star then).
    property string calificacion
    property bool esSerie: false
    // Rows hand their cards the translated kinds, so that each card does not
    // translate on its own.
    property string textoTipo: Idioma.traducir(esSerie ? "SERIE" : "PELÍCULA", Idioma.codigo)
    // Drawn with the focus ring (the keyboard's current card).
    property bool resaltada: false
    readonly property real altoTitulo: 40

    signal activada()

    Rectangle {
        id: marco
        width: parent.width
        height: Math.max(0, parent.height - tarjeta.altoTitulo - 8)
        radius: 12
        color: Theme.card

        // Made only when needed: a grid of results appears at once.
        Loader {
            objectName: "iconoSinPoster"
            anchors.centerIn: parent
            active: poster.fallo
            sourceComponent: VextoIcon {
                name: tarjeta.imagen.length > 0 ? "broken-image" : (tarjeta.esSerie ? "tv" : "film")
                size: Math.min(44, marco.width * 0.35)
                color: Theme.textMuted
            }
        }
        ImagenRemota {
            id: poster
            anchors.fill: parent
            url: tarjeta.imagen
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height * 0.45
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
            }
        }
        Esquinas { radio: marco.radius; colorFondo: "#11151B" }
        Rectangle {
            objectName: "insigniaTipo"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            height: 20
            width: tipo.implicitWidth + 12
            radius: 6
            color: tarjeta.esSerie ? Qt.rgba(0x54 / 255, 0xA5 / 255, 0xEE / 255, 0.9) : Qt.rgba(0.05, 0.06, 0.08, 0.85)
            Text {
                id: tipo
                anchors.centerIn: parent
                texto: tarjeta.textoTipo
                traducir: false
                font.pixelSize: 10
                font.weight: Font.Bold
                font.letterSpacing: 0.6
            }
        }
        Row {
            objectName: "calificacion"
            visible: tarjeta.calificacion.length > 0
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                texto: "★"
                traducir: false
                color: "#F5C518"
                font.pixelSize: 12
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                texto: tarjeta.calificacion
                traducir: false
                font.pixelSize: 12
                font.weight: Font.Bold
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: marco.radius
            color: "transparent"
            border.width: tarjeta.resaltada ? 3 : 2
            border.color: tarjeta.resaltada ? "white" : Theme.accent
            visible: tarjeta.resaltada || zona.containsMouse
        }
    }
    Text {
        objectName: "tituloTarjeta"
        y: marco.height + 8
        width: parent.width
        texto: tarjeta.titulo
        traducir: false
        font.pixelSize: 13
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: 2
        lineHeight: 1.05
    }
    MouseArea {
        id: zona
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tarjeta.activada()
    }
}
