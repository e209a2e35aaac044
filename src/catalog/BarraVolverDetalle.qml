import QtQuick
import Vexto.Shell

// The detail pages' back button, floating over the page's top left. Once
// the page's text scrolls up to it, a band of the page's colour fades in
// behind it, so that the button never sits over words.
Item {
    id: barra

    property Flickable desplazable
    // Where, in the page's content, the first text the band could cover starts.
    property real inicioTexto: 0

    signal atras()

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.top: parent.top
    height: 84

    Rectangle {
        objectName: "fondoVolver"
        anchors.fill: parent
        color: Theme.page
        readonly property real fundido: 24
        opacity: barra.desplazable && barra.desplazable.visible
                 ? Math.max(0, Math.min(1, (barra.desplazable.contentY - (barra.inicioTexto - barra.height - fundido)) / fundido))
                 : 0
    }

    Rectangle {
        objectName: "volverDetalle"
        x: 20
        y: 20
        width: 44
        height: 44
        radius: 22
        color: areaVolver.containsMouse ? Qt.rgba(0, 0, 0, 0.75) : Qt.rgba(0, 0, 0, 0.5)
        VextoIcon { anchors.centerIn: parent; name: "back"; size: 22; color: "white" }
        MouseArea { id: areaVolver; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: barra.atras() }
    }
}
