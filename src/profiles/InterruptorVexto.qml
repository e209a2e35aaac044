import QtQuick
import QtQuick.Controls
import Vexto.Shell

// The settings switch: accent track when on, grey when off.
Switch {
    id: control
    focusPolicy: Qt.StrongFocus
    padding: 0
    // The style's size ignores this indicator: without these the switch is
    // 0 wide, and rows lay it over its neighbours.
    implicitWidth: indicator.implicitWidth + leftPadding + rightPadding
    implicitHeight: indicator.implicitHeight + topPadding + bottomPadding
    Keys.onReturnPressed: { toggle(); toggled() }
    Keys.onEnterPressed: { toggle(); toggled() }
    indicator: Rectangle {
        implicitWidth: 50
        implicitHeight: 28
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? Theme.accent : "#3A3F47"
        border.width: control.visualFocus ? 2 : 0
        border.color: "white"
        opacity: control.enabled ? 1 : 0.5
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            width: 22
            height: 22
            radius: 11
            y: 3
            x: control.checked ? parent.width - width - 3 : 3
            color: "white"
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: Item {}
}
