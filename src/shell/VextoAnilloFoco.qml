import QtQuick
import Vexto.Shell

// The keyboard's focus ring: an accent outline a few pixels outside its
// parent's edge, drawn while `activo` (the parent has the focus) and the
// keyboard drives the interface.
Rectangle {
    property bool activo: parent ? parent.activeFocus : false
    property real separacion: 4
    property real radioBase: parent && parent.radius !== undefined ? parent.radius : 0

    anchors.fill: parent
    anchors.margins: -separacion
    radius: radioBase + separacion
    color: "transparent"
    border.width: 3
    border.color: Theme.accent
    visible: activo && Navegacion.teclado
}
