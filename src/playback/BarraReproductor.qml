import QtQuick
import QtQuick.Controls
import Vexto.Shell

// A bar of the player (seek, volume): the played or filled part in the
// accent colour, the rest dim, a white knob that grows under the pointer.
Slider {
    id: barra
    implicitHeight: 24

    background: Rectangle {
        x: barra.leftPadding
        y: barra.topPadding + (barra.availableHeight - height) / 2
        width: barra.availableWidth
        height: barra.hovered || barra.pressed ? 6 : 4
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.25)
        Rectangle {
            objectName: "parteLlena"
            width: barra.visualPosition * parent.width
            height: parent.height
            radius: parent.radius
            color: Theme.accent
        }
    }
    handle: Rectangle {
        readonly property real lado: barra.hovered || barra.pressed ? 16 : 12
        x: barra.leftPadding + barra.visualPosition * barra.availableWidth - width / 2
        y: barra.topPadding + (barra.availableHeight - height) / 2
        width: lado
        height: lado
        radius: lado / 2
        color: "white"
    }
}
