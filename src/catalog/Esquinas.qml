import QtQuick
import Vexto.Catalog

// Rounds the corners of the picture below it: a ring in the backdrop's shade
// whose inner edge is the rounded outline (no per-card layer or shader
// needed). Parent it to the rectangle the picture fills.
Rectangle {
    property real radio: 10
    // The backdrop's shade behind the rows.
    property color colorFondo: "#12161C"
    readonly property real grosor: Math.ceil(radio * 0.3) + 1
    anchors.fill: parent
    anchors.margins: -grosor
    radius: radio + grosor
    color: "transparent"
    border.width: grosor
    border.color: colorFondo
    antialiasing: true
}
