import QtQuick
import Vexto.Shell

// The top alert, above everything in the window: slides down and fades in,
// then goes away when its 3.2 s are over or a newer alert replaces it.
Item {
    id: root
    anchors.fill: parent
    z: 10000

    // The card is made for the first alert and kept: a start that shows none
    // never lays out its texts (nor loads a font for them).
    property bool usada: false
    Loader {
        anchors.fill: parent
        active: Alerta.visible || root.usada
        onLoaded: root.usada = true
        sourceComponent: Item {
            Rectangle {
                id: tarjeta
                objectName: "alertCard"
                visible: Alerta.visible
                width: Math.min(root.width - 32, 440)
                height: fila.implicitHeight + 28
                anchors.horizontalCenter: parent.horizontalCenter
                y: 18
                radius: 18
                color: "#1B1E23"
                border.width: 1
                border.color: Theme.accentBorder

                Row {
                    id: fila
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 12
                    Rectangle {
                        width: 40
                        height: 40
                        radius: 12
                        color: Theme.accentSoft
                        VextoIcon {
                            anchors.centerIn: parent
                            size: 22
                            color: Theme.accent
                            name: Alerta.tipo === "error" ? "alert" : (Alerta.tipo === "exito" ? "check" : "bell")
                        }
                    }
                    Column {
                        width: parent.width - 52
                        spacing: 2
                        Text {
                            objectName: "alertHeading"
                            texto: Alerta.encabezado
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            font.letterSpacing: 1.4
                            font.capitalization: Font.AllUppercase
                            color: Theme.accent
                        }
                        Text {
                            objectName: "alertText"
                            width: parent.width
                            texto: Alerta.texto
                            traducir: false
                            wrapMode: Text.WordWrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            font.pixelSize: 14
                        }
                    }
                }

                // Every new alert replays the entrance; the first one is the
                // one that made the card.
                Component.onCompleted: if (Alerta.visible) entrada.restart()
                Connections {
                    target: Alerta
                    function onChanged() { if (Alerta.visible) entrada.restart() }
                }
                ParallelAnimation {
                    id: entrada
                    NumberAnimation { target: tarjeta; property: "y"; from: 0; to: 18; duration: 280; easing.type: Easing.OutCubic }
                    NumberAnimation { target: tarjeta; property: "opacity"; from: 0; to: 1; duration: 280; easing.type: Easing.OutCubic }
                }
            }
        }
    }
}
