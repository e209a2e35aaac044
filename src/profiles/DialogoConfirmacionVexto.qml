import QtQuick
import QtQuick.Controls
import Vexto.Shell
import Vexto.Profiles

// A modal question of the profile screens: a title, a text and two buttons,
// CANCELAR (which has the keyboard first) and the action. Anything but the
// action (CANCELAR, Escape, a click outside) answers no. What cannot be
// undone (`peligro`) shows its icon and its button in the danger colour.
// Buttons are named objectName + "-cancelar" and + "-confirmar".
Dialog {
    id: dialogo
    property string titulo
    property string mensaje
    property string textoConfirmar
    property string icono: peligro ? "trash" : "logout"
    property bool peligro: false
    // The item that gets the keyboard back when the question is gone.
    property Item devolverFocoA: null
    readonly property alias botonCancelar: cancelar
    readonly property alias botonConfirmar: confirmar

    parent: Overlay.overlay
    modal: true
    focus: true
    // Wide enough for both buttons' labels side by side in every language.
    width: Math.min(parent ? parent.width - 48 : 520, 520)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(24, (parent.height - height) / 2) : 0
    padding: 26
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }
    background: Rectangle {
        radius: 20
        color: Theme.dialog
        border.width: 1
        border.color: Theme.border
    }
    onOpened: cancelar.forceActiveFocus(Qt.TabFocusReason)
    onClosed: if (devolverFocoA) devolverFocoA.forceActiveFocus()

    contentItem: Column {
        spacing: 14
        Row {
            width: parent.width
            spacing: 14
            Rectangle {
                id: insignia
                width: 40
                height: 40
                radius: 12
                color: dialogo.peligro ? Qt.rgba(1, 0.54, 0.5, 0.14) : Theme.accentSoft
                anchors.verticalCenter: parent.verticalCenter
                VextoIcon {
                    anchors.centerIn: parent
                    name: dialogo.icono
                    size: 20
                    color: dialogo.peligro ? Theme.danger : Theme.accent
                }
            }
            Text {
                objectName: "dialogTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - insignia.width - parent.spacing
                texto: dialogo.titulo
                font.pixelSize: 19
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
        }
        Text {
            objectName: "dialogText"
            width: parent.width
            texto: dialogo.mensaje
            color: Theme.textDim
            font.pixelSize: 14
            wrapMode: Text.WordWrap
            lineHeight: 1.15
        }
        Item { width: 1; height: 6 }
        Item {
            width: parent.width
            height: 46
            BotonPerfilVexto {
                id: cancelar
                objectName: dialogo.objectName + "-cancelar"
                width: (parent.width - 12) / 2
                height: parent.height
                relleno: false
                colorContorno: Theme.textDim
                texto: "CANCELAR"
                KeyNavigation.right: confirmar
                KeyNavigation.tab: confirmar
                onActivado: dialogo.reject()
            }
            BotonPerfilVexto {
                id: confirmar
                objectName: dialogo.objectName + "-confirmar"
                anchors.right: parent.right
                width: (parent.width - 12) / 2
                height: parent.height
                peligro: dialogo.peligro
                texto: dialogo.textoConfirmar
                KeyNavigation.left: cancelar
                KeyNavigation.tab: cancelar
                KeyNavigation.backtab: cancelar
                onActivado: dialogo.accept()
            }
        }
    }
}
