import QtQuick
import QtQuick.Controls
import Vexto.Shell

// Search box: rounded dark box whose border brightens with focus, a search
// icon, the translated hint, and a clear button while there is text to clear.
Rectangle {
    id: root
    property string hint
    property bool mostrarLimpiar: campo.text.length > 0
    property alias text: campo.text
    property alias campo: campo
    signal limpiar()

    implicitHeight: 52
    radius: 16
    color: "#15181D"
    border.width: 1
    border.color: campo.activeFocus ? Qt.rgba(1, 1, 1, 0.55) : "#3A3F47"

    VextoIcon {
        id: lupa
        name: "search"
        size: 20
        color: Theme.textMuted
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
    }
    TextField {
        id: campo
        anchors.left: lupa.right
        anchors.right: botonLimpiar.visible ? botonLimpiar.left : parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: Idioma.traducir(root.hint, Idioma.codigo)
        placeholderTextColor: Theme.textMuted
        color: Theme.text
        selectionColor: Theme.accent
        font.pixelSize: 15
        background: null
    }
    ToolButton {
        id: botonLimpiar
        objectName: "botonLimpiar"
        visible: root.mostrarLimpiar
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        ToolTip.visible: hovered
        ToolTip.text: Idioma.traducir("Limpiar búsqueda", Idioma.codigo)
        // The field keeps the keyboard: the button never takes it.
        focusPolicy: Qt.NoFocus
        contentItem: VextoIcon { name: "close"; size: 18; color: Theme.textDim }
        background: null
        onClicked: {
            campo.forceActiveFocus(Qt.MouseFocusReason)
            root.limpiar()
        }
    }
}
