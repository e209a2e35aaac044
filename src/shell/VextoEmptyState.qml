import QtQuick
import QtQuick.Controls
import Vexto.Shell

// Centred panel: badge, title, message, and a button only when both an action
// label and an action are given.
Item {
    id: root
    property string icon: "inbox"
    property string titulo
    property string mensaje
    property string etiquetaAccion
    property var accion: null

    readonly property bool muestraBoton: etiquetaAccion.length > 0 && typeof accion === "function"
    readonly property alias boton: boton

    VextoGlassPanel {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)

        VextoIconBadge {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: root.icon
        }
        Text {
            width: parent.width
            texto: root.titulo
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            texto: root.mensaje
            visible: root.mensaje.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.textDim
            font.pixelSize: 14
        }
        VextoButton {
            id: boton
            objectName: "emptyStateAction"
            width: parent.width
            visible: root.muestraBoton
            texto: root.etiquetaAccion
            onClicked: root.accion()
        }
    }
}
