import QtQuick
import Vexto.Shell

// A text link of the sign-in screen; the keyboard's ring around it when it
// has the focus.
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
    Keys.onEnterPressed: root.activado()

    // Close at the sides: the link sits right after a line of text.
    VextoAnilloFoco {
        separacion: 4
        radioBase: 4
        anchors.leftMargin: -3
        anchors.rightMargin: -3
    }

    MouseArea {
        id: zona
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activado()
    }
}
