import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexto.Shell

// One sidebar entry. Labels are shown in English in every interface language.
Rectangle {
    id: tile
    property string etiqueta
    property string icon
    property bool colapsado
    property bool seleccionada
    // The shell's tab of the entry; -1 for an entry of the home catalogue.
    property int pestana: -1
    signal activada()

    objectName: "nav-" + etiqueta
    Layout.fillWidth: true
    implicitHeight: 46
    radius: 12
    // The keyboard's entry is lit only while the keyboard drives: a pointer
    // user sees the selected entry and the one under the pointer, nothing else.
    color: seleccionada ? Theme.accentSoft
         : (area.containsMouse || (activeFocus && Navegacion.teclado) ? Qt.rgba(1, 1, 1, 0.05) : "transparent")
    border.width: seleccionada ? 1 : 0
    border.color: Theme.accentBorder
    Behavior on color { ColorAnimation { duration: 150 } }
    activeFocusOnTab: true
    Keys.onReturnPressed: tile.activada()
    Keys.onEnterPressed: tile.activada()
    Keys.onSpacePressed: tile.activada()

    VextoIcon {
        id: icono
        name: tile.icon
        size: 22
        color: tile.seleccionada ? Theme.accent : "#919BA8"
        anchors.verticalCenter: parent.verticalCenter
        x: tile.colapsado ? (tile.width - width) / 2 : 14
    }
    Text {
        visible: !tile.colapsado
        anchors.left: icono.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        texto: tile.etiqueta
        traducir: false
        color: tile.seleccionada ? "white" : "#C9CED6"
        font.pixelSize: 14
        font.weight: tile.seleccionada ? 800 : 600
        font.letterSpacing: 0.8
        elide: Text.ElideRight
    }
    Rectangle {
        visible: tile.seleccionada && !tile.colapsado
        width: 4
        height: 20
        radius: 2
        color: Theme.accent
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
    }
    VextoAnilloFoco { separacion: 2 }
    ToolTip.visible: tile.colapsado && area.containsMouse
    ToolTip.delay: 350
    ToolTip.text: tile.etiqueta
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        // The keyboard goes on from the entry clicked.
        onClicked: {
            tile.forceActiveFocus(Qt.MouseFocusReason)
            tile.activada()
        }
    }
}
