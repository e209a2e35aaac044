import QtQuick
import Vexto.Shell
import Vexto.Catalog

// A wide card of the continue-watching row: the backdrop under a gradient
// (a film icon when it fails), a play sign, the title, and the progress along
// the bottom edge with a marker at its end. A click comes out as `activada`.
Item {
    id: tarjeta
    property string imagen
    property string titulo
    // Share of the bar filled, 0..1.
    property real fraccion: 0
    // The keyboard's current card: ringed and a little larger.
    property bool resaltada: false

    signal activada()

    width: 320
    height: 206

    Rectangle {
        id: panel
        width: parent.width
        height: 180
        radius: 12
        color: Theme.card
        transformOrigin: Item.Bottom
        scale: tarjeta.resaltada ? 1.05 : 1
        Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }

        ImagenRemota {
            id: fondo
            anchors.fill: parent
            url: tarjeta.imagen
        }
        VextoIcon {
            anchors.centerIn: parent
            visible: tarjeta.imagen.length > 0 && fondo.status === Image.Error
            name: "film"
            size: 44
            color: Theme.textMuted
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.35; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0.03, 0.03, 0.04, 0.92) }
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 54
            height: 54
            radius: 27
            color: Qt.rgba(0, 0, 0, 0.45)
            border.width: 2
            border.color: zona.containsMouse || tarjeta.resaltada ? Theme.accent : Qt.rgba(1, 1, 1, 0.85)
            VextoIcon {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: 2
                name: "play"
                size: 28
                color: "white"
            }
        }
        Text {
            x: 14
            width: parent.width - 28
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            texto: tarjeta.titulo
            traducir: false
            font.pixelSize: 15
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Rectangle {
            id: pista
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            x: 14
            width: parent.width - 28
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.22)
            Rectangle {
                width: pista.width * tarjeta.fraccion
                height: parent.height
                radius: 2
                color: Theme.accent
            }
            Rectangle {
                x: pista.width * tarjeta.fraccion - width / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 5
                color: "white"
            }
        }
        Esquinas { radio: panel.radius }
        Rectangle {
            anchors.fill: parent
            radius: panel.radius
            color: "transparent"
            border.width: tarjeta.resaltada ? 3 : 2
            border.color: Theme.accent
            visible: zona.containsMouse || tarjeta.resaltada
        }
    }
    MouseArea {
        id: zona
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tarjeta.activada()
    }
}
