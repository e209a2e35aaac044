import QtQuick
import Vexto.Shell

// One of the arrows at a row's ends: a round dark button with a chevron,
// pointing back (`atras`) or on. A click comes out as `pulsada`.
Rectangle {
    id: flecha
    property bool atras: false
    signal pulsada()

    width: 44
    height: 44
    radius: 22
    color: zona.pressed ? Qt.rgba(0.16, 0.18, 0.21, 0.96)
         : zona.containsMouse ? Qt.rgba(0.12, 0.13, 0.16, 0.94) : Qt.rgba(0.05, 0.05, 0.06, 0.82)
    border.width: 1
    border.color: zona.containsMouse ? Theme.accentBorder : Qt.rgba(1, 1, 1, 0.22)
    Behavior on opacity { NumberAnimation { duration: 120 } }

    VextoIcon {
        anchors.centerIn: parent
        name: "chevron"
        size: 22
        color: "white"
        rotation: flecha.atras ? 180 : 0
    }
    MouseArea {
        id: zona
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: flecha.pulsada()
    }
}
