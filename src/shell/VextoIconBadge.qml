import QtQuick
import Vexto.Shell

// Square rounded tile with a white icon.
Rectangle {
    property string icon
    property real iconSize: 24
    property color baseColor: Theme.cardRaised

    width: 48
    height: 48
    radius: 14
    color: baseColor

    VextoIcon {
        anchors.centerIn: parent
        name: parent.icon
        size: parent.iconSize
        color: "white"
    }
}
