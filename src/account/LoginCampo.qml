import QtQuick
import QtQuick.Controls
import Vexto.Shell
import Vexto.Account

// One input of the sign-in form: an icon, the field, and for a password an
// eye that shows or hides what was typed.
Rectangle {
    id: root

    property string hint
    property string icono
    property bool esPassword: false
    property bool oculto: true
    property alias text: campo.text
    property alias campo: campo
    signal aceptado()
    signal alternarOculto()

    implicitHeight: 56
    radius: 14
    color: campo.activeFocus ? "#161A21" : "#111419"
    border.width: campo.activeFocus ? 2 : 1
    border.color: campo.activeFocus ? Theme.accent : (zona.containsMouse ? "#4A505A" : "#2C3139")
    Behavior on border.color { ColorAnimation { duration: 120 } }

    MouseArea {
        id: zona
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.IBeamCursor
        onPressed: (e) => { campo.forceActiveFocus(); e.accepted = false }
    }

    LoginIcon {
        id: icono
        name: root.icono
        size: 20
        color: campo.activeFocus ? Theme.accent : Theme.textMuted
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
    }
    TextField {
        id: campo
        objectName: root.objectName + "Input"
        anchors.left: icono.right
        anchors.right: ojo.visible ? ojo.left : parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: ojo.visible ? 4 : 16
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: root.hint
        placeholderTextColor: Theme.textMuted
        color: Theme.text
        selectionColor: Theme.accent
        selectedTextColor: "#0B1220"
        font.family: Theme.fontFamily
        font.pixelSize: 16
        echoMode: root.esPassword && root.oculto ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: root.esPassword ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhEmailCharactersOnly
        background: null
        onAccepted: root.aceptado()
    }
    ToolButton {
        id: ojo
        objectName: "togglePassword"
        visible: root.esPassword
        width: 44
        height: 44
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.TabFocus
        ToolTip.visible: hovered
        ToolTip.delay: 400
        ToolTip.text: root.oculto ? "Show password" : "Hide password"
        contentItem: Item {
            LoginIcon {
                anchors.centerIn: parent
                name: root.oculto ? "eye" : "eyeOff"
                size: 20
                color: ojo.hovered ? Theme.text : Theme.textMuted
            }
        }
        background: Rectangle {
            radius: 10
            color: ojo.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
            border.width: ojo.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
        onClicked: root.alternarOculto()
    }
}
