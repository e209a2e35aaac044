import QtQuick
import Vexto.Shell
import Vexto.Playback

// The answer in the middle of the picture to a key pressed while the
// controls are hidden: a symbol, a short text, or both.
Rectangle {
    id: root

    required property IndicacionPantalla indicacion

    visible: indicacion.visible
    width: Math.max(96, contenido.implicitWidth + 40)
    height: 96
    radius: 48
    color: Qt.rgba(0, 0, 0, 0.55)

    Column {
        id: contenido
        anchors.centerIn: parent
        spacing: 4
        VextoIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: name !== ""
            name: root.indicacion.icono
            size: root.indicacion.texto === "" ? 48 : 36
            color: "white"
        }
        Text {
            objectName: "textoIndicacion"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            texto: root.indicacion.texto
            traducir: false
            font.pixelSize: 18
            font.bold: true
            color: "white"
        }
    }
}
