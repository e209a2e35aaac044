import QtQuick
import QtQuick.Layouts
import Vexto.Shell
import Vexto.Playback

// The player's key map over a dark backdrop: every key and what it does, in
// the interface language. Modal while shown: it has the keyboard, "?" or
// Escape closes it, Up and Down scroll it when it does not fit, and no key
// reaches the film underneath; a click outside closes it too.
FocusScope {
    id: root

    required property MapaTeclas mapa

    visible: mapa.visible
    onVisibleChanged: if (visible) forceActiveFocus()
    Component.onCompleted: if (visible) forceActiveFocus()

    Keys.onPressed: (evento) => {
        switch (evento.key) {
        case Qt.Key_Escape:
        case Qt.Key_Question:
            root.mapa.cerrar()
            break
        case Qt.Key_Up:
            root.desplazar(-60)
            break
        case Qt.Key_Down:
            root.desplazar(60)
            break
        }
        evento.accepted = true
    }
    Keys.onReleased: (evento) => { evento.accepted = true }

    function desplazar(d) {
        const fin = lista.originY + Math.max(0, lista.contentHeight - lista.height)
        lista.contentY = Math.max(lista.originY, Math.min(fin, lista.contentY + d))
    }

    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.6) }
    MouseArea { anchors.fill: parent; onClicked: root.mapa.cerrar() }

    Rectangle {
        id: panel
        objectName: "panelMapaTeclas"
        anchors.centerIn: parent
        width: Math.min(620, parent.width - 48)
        height: Math.min(cabecera.height + lista.contentHeight + 56, parent.height - 48)
        radius: Theme.radius
        color: Theme.dialog
        border.color: Theme.border
        MouseArea { anchors.fill: parent } // clicks inside do not close it

        RowLayout {
            id: cabecera
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 10
            VextoIcon { name: "help"; size: 22; color: Theme.accent }
            Text {
                Layout.fillWidth: true
                texto: "ATAJOS DE TECLADO"
                font.pixelSize: 16
                font.bold: true
            }
            Rectangle {
                objectName: "cerrarMapaTeclas"
                width: 36
                height: 36
                radius: 18
                color: areaCerrar.containsMouse ? Qt.rgba(1, 1, 1, 0.14) : "transparent"
                VextoIcon { anchors.centerIn: parent; name: "close"; size: 20; color: "white" }
                MouseArea {
                    id: areaCerrar
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.mapa.cerrar()
                }
            }
        }

        ListView {
            id: lista
            objectName: "listaMapaTeclas"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: cabecera.bottom
            anchors.bottom: parent.bottom
            anchors.margins: 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.mapa.filas
            spacing: 4
            delegate: Item {
                required property var modelData
                width: ListView.view.width
                height: Math.max(30, accion.implicitHeight + 8)
                Rectangle {
                    id: teclas
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 150
                    height: 26
                    radius: 6
                    color: Theme.cardRaised
                    border.color: Theme.border
                    Text {
                        objectName: "teclasMapa"
                        anchors.centerIn: parent
                        width: parent.width - 12
                        horizontalAlignment: Text.AlignHCenter
                        texto: modelData.teclas
                        font.pixelSize: 13
                        font.bold: true
                        elide: Text.ElideRight
                    }
                }
                Text {
                    id: accion
                    objectName: "accionMapa"
                    anchors.left: teclas.right
                    anchors.leftMargin: 14
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    texto: modelData.accion
                    font.pixelSize: 14
                    color: Theme.textDim
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
