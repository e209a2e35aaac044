import QtQuick
import Vexto.Shell

// A text link of the sign-in screen.
Text {
    id: root
    signal activado()

    traducir: false
    color: zona.containsMouse ? Qt.lighter(Theme.accent, 1.2) : Theme.accent
    font.pixelSize: 14
    font.weight: Font.DemiBold
    font.underline: zona.containsMouse
    activeFocusOnTab: true
    Keys.onReturnPressed: root.activado()
    Keys.onSpacePressed: root.activado()

    MouseArea {
        id: zona
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activado()
    }
}
