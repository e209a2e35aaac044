import QtQuick
import Vexto.Shell

// Rounded, faintly translucent panel with a thin accent-tinted border, holding a column.
Rectangle {
    id: root
    default property alias contenido: columna.data
    property alias spacing: columna.spacing
    property int padding: 24

    implicitWidth: columna.implicitWidth + 2 * padding
    implicitHeight: columna.implicitHeight + 2 * padding
    radius: 22
    color: Qt.rgba(1, 1, 1, 0.045)
    border.width: 1
    border.color: Qt.rgba(0x54 / 255, 0xA5 / 255, 0xEE / 255, 0.22)

    Rectangle {
        // soft shadow
        z: -1
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.margins: -2
        radius: parent.radius + 2
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    Column {
        id: columna
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 14
    }
}
