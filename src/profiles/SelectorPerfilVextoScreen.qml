import QtQuick
import QtQuick.Controls
import Vexto.Shell
import Vexto.Profiles

// "Who is watching?": the profiles with their avatars, over the whole window.
// A click, or Enter or Space on the focused one, makes that profile active
// and closes the page; Left and Right (and Tab) move between them, the
// active profile having the keyboard first. Escape keeps the active profile.
FocusScope {
    id: root
    objectName: "selectorPerfilScreen"

    property alias estado: estado
    readonly property var perfiles: Perfiles.perfiles

    SelectorPerfilState {
        id: estado
        onListo: root.cerrar()
    }

    function cerrar() {
        const pila = root.StackView.view
        if (pila && pila.currentItem === root)
            pila.pop()
    }
    function elegir(perfil) {
        if (perfil && !estado.ocupado)
            estado.elegir(perfil.id)
    }
    function enfocarActivo() {
        for (let i = 0; i < fila.children.length; ++i) {
            const item = fila.children[i]
            if (item.perfil && item.perfil.id === Perfiles.activoId) {
                item.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
        const primero = repetidor.itemAt(0)
        if (primero)
            primero.forceActiveFocus(Qt.TabFocusReason)
    }
    // The page is not left while a switch runs.
    function puedeSalir() { return !estado.ocupado }

    StackView.onActivated: enfocarActivo()
    Component.onCompleted: if (!StackView.view) enfocarActivo()
    Keys.onEscapePressed: if (!estado.ocupado) root.cerrar()
    Keys.onBackPressed: if (!estado.ocupado) root.cerrar()

    VextoBackdrop { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, Math.max(720, fila.implicitWidth + 24))
        spacing: 34

        Text {
            objectName: "selectorTitle"
            width: parent.width
            texto: "¿Quién está viendo?"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 34
            font.weight: Font.Black
            wrapMode: Text.WordWrap
        }
        // Room around the row for the focused profile, drawn a little larger.
        Flickable {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, fila.implicitWidth + 24)
            height: fila.implicitHeight + 24
            contentWidth: fila.implicitWidth + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalFlick
            Row {
                id: fila
                x: 12
                y: 12
                spacing: 26
                Repeater {
                    id: repetidor
                    model: root.perfiles
                    delegate: Item {
                        id: item
                        required property var modelData
                        required property int index
                        readonly property var perfil: modelData
                        readonly property bool activo: perfil.id === Perfiles.activoId
                        objectName: "pickProfile-" + perfil.id
                        width: 132
                        height: 132 + 46
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: perfil.nombre
                        KeyNavigation.right: repetidor.itemAt(index + 1)
                        KeyNavigation.left: repetidor.itemAt(index - 1)
                        Keys.onReturnPressed: root.elegir(perfil)
                        Keys.onEnterPressed: root.elegir(perfil)
                        Keys.onSpacePressed: root.elegir(perfil)

                        Rectangle {
                            id: anillo
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 132
                            height: 132
                            radius: width / 2
                            color: "transparent"
                            border.width: item.activeFocus || zona.containsMouse ? 3 : 1
                            border.color: item.activeFocus || zona.containsMouse ? "white"
                                        : Qt.rgba(0x6A / 255, 0x6A / 255, 0x6A / 255, 0.85)
                            scale: item.activeFocus && Navegacion.teclado ? 1.06 : 1
                            Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
                            AvatarPerfilVexto {
                                anchors.centerIn: parent
                                indice: item.perfil.avatarIndex
                                diametro: 116
                                tamanoIcono: 52
                            }
                            VextoSpinner {
                                anchors.centerIn: parent
                                visible: estado.ocupado && item.activeFocus
                                size: 36
                            }
                        }
                        Text {
                            anchors.top: anillo.bottom
                            anchors.topMargin: 12
                            width: parent.width
                            texto: item.perfil.nombre
                            traducir: false
                            horizontalAlignment: Text.AlignHCenter
                            font.pixelSize: 16
                            font.weight: item.activeFocus ? Font.Black : Font.Bold
                            color: item.activeFocus || zona.containsMouse ? Theme.text : Theme.textDim
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        MouseArea {
                            id: zona
                            anchors.fill: parent
                            hoverEnabled: true
                            enabled: !estado.ocupado
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                item.forceActiveFocus(Qt.MouseFocusReason)
                                root.elegir(item.perfil)
                            }
                        }
                    }
                }
            }
        }
    }
}
