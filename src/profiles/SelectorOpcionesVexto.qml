import QtQuick
import Vexto.Shell

// Settings card with one choice among a few: accent icon tile, title over a
// dimmed subtitle, and the options in a row below it, the chosen one in the
// accent colour. Every option is a stop of Tab and the arrow keys; Enter,
// Return or Space picks the focused one, as a click does. Options are named
// objectName + "-" + their index.
Rectangle {
    id: root
    property string icon
    property string titulo
    property string subtitulo
    // Spanish texts, translated for display.
    property var opciones: []
    property int actual: -1
    signal elegido(int indice)

    implicitHeight: contenido.implicitHeight + 28
    radius: 16
    color: Theme.card

    Column {
        id: contenido
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 14

        Row {
            width: parent.width
            spacing: 14
            Rectangle {
                width: 46
                height: 46
                radius: 12
                color: Theme.accentSoft
                anchors.verticalCenter: parent.verticalCenter
                VextoIcon {
                    anchors.centerIn: parent
                    name: root.icon
                    size: 22
                    color: Theme.accent
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 46 - 14
                spacing: 3
                Text {
                    objectName: "tileTitle"
                    width: parent.width
                    texto: root.titulo
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "tileSubtitle"
                    width: parent.width
                    texto: root.subtitulo
                    color: Theme.textMuted
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
            }
        }

        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: root.opciones
                delegate: Rectangle {
                    id: opcion
                    required property int index
                    required property string modelData
                    readonly property bool marcada: index === root.actual

                    objectName: root.objectName + "-" + index
                    width: Math.max(104, etiqueta.implicitWidth + 36)
                    height: 42
                    radius: 12
                    color: marcada ? Theme.accent
                                   : (zona.containsMouse || activeFocus ? Theme.cardRaised : Qt.rgba(1, 1, 1, 0.06))
                    border.width: activeFocus ? 2 : 0
                    border.color: marcada ? "white" : Theme.accentBorder
                    activeFocusOnTab: true
                    Keys.onReturnPressed: root.elegido(index)
                    Keys.onEnterPressed: root.elegido(index)
                    Keys.onSpacePressed: root.elegido(index)
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: etiqueta.text
                    Accessible.checked: marcada
                    Accessible.onPressAction: root.elegido(index)

                    Text {
                        id: etiqueta
                        anchors.centerIn: parent
                        texto: opcion.modelData
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: opcion.marcada ? "#0B1220" : Theme.text
                    }
                    MouseArea {
                        id: zona
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.elegido(opcion.index)
                    }
                }
            }
        }
    }
}
