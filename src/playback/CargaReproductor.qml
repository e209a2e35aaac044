import QtQuick
import Vexto.Shell
import Vexto.Playback

// Over the picture of a stream that should be playing and waits for data:
// the spinner, and how far the engine has filled its cache when it says.
Rectangle {
    id: root

    required property IndicadorCarga carga

    visible: carga.visible
    width: Math.max(140, contenido.implicitWidth + 48)
    height: contenido.implicitHeight + 40
    radius: Theme.radius
    color: Qt.rgba(0, 0, 0, 0.6)

    Column {
        id: contenido
        anchors.centerIn: parent
        spacing: 14
        VextoSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 48
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Text { texto: "Cargando..."; font.pixelSize: 15; color: "white" }
            Text {
                objectName: "porcentajeCarga"
                visible: root.carga.porcentaje >= 0
                texto: root.carga.porcentaje + "%"
                traducir: false
                font.pixelSize: 15
                color: "white"
            }
        }
    }
}
