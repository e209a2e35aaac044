import QtQuick
import Vexto.Shell
import Vexto.Catalog

// A cell of a poster grid: the poster filling the cell, or the title on a
// dark grey panel when there is none or it fails. A click comes out as
// `activada`.
Item {
    id: celda
    property string imagen
    property string titulo
    // The poster's size; the cell itself may be larger (the grid's gaps).
    property real anchoPoster: width
    property real altoPoster: height
    // The keyboard's current cell: ringed.
    property bool resaltada: false

    signal activada()

    Rectangle {
        id: marco
        width: celda.anchoPoster
        height: celda.altoPoster
        radius: 10
        color: "#24272C"
        Text {
            anchors.centerIn: parent
            width: parent.width - 24
            visible: poster.fallo
            texto: celda.titulo
            traducir: false
            color: Theme.textMuted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        ImagenRemota {
            id: poster
            anchors.fill: parent
            url: celda.imagen
        }
        Esquinas { radio: marco.radius }
        Rectangle {
            anchors.fill: parent
            radius: marco.radius
            color: "transparent"
            border.width: celda.resaltada ? 3 : 2
            border.color: Theme.accent
            visible: zona.containsMouse || celda.resaltada
        }
    }
    MouseArea {
        id: zona
        anchors.fill: marco
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: celda.activada()
    }
}
