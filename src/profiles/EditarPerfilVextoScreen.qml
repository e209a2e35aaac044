import QtQuick
import QtQuick.Controls
import Vexto.Shell
import Vexto.Profiles

// Creates a profile (no profile given) or edits one: its name and avatar.
// Opens over the whole window; closes with true after a save or a deletion.
PantallaAjustesVexto {
    id: root
    objectName: "editarPerfilScreen"
    titulo: estado.editando ? "EDITAR PERFIL" : "CREAR PERFIL"
    anchoMaximo: 560

    property var perfil: ({})
    property alias estado: estado
    property alias campoNombre: campo
    // Popups live outside the item tree; tests reach the dialog through this.
    property alias dialogoEliminar: dialogo
    // How the editor closed: true after a save or a deletion.
    property bool resultado: false
    signal cerrado(bool resultado)

    antesDeSalir: function () {
        if (dialogo.opened) {
            dialogo.reject()
            return true
        }
        return false
    }

    EditarPerfilState {
        id: estado
        perfil: root.perfil
        onCerrar: (r) => root.cerrar(r)
    }

    Component.onCompleted: campo.forceActiveFocus()

    function cerrar(r) {
        root.resultado = r
        root.cerrado(r)
        root.volver()
    }

    function guardar() {
        if (!estado.guardando)
            estado.guardar()
    }

    function pedirEliminar() {
        if (estado.editando && !estado.guardando)
            dialogo.open()
    }

    // ---- the large avatar, cross-fading between choices ----------------------------------

    Item {
        width: parent.width
        height: 112
        Rectangle {
            id: anilloGrande
            anchors.centerIn: parent
            width: 96 + 10
            height: width
            radius: width / 2
            color: "#884A4A4A"
            border.width: 2.4
            border.color: Theme.accent
            Item {
                id: fundido
                objectName: "largeAvatar"
                anchors.centerIn: parent
                width: 96
                height: 96
                // Two pictures: the one shown and the one fading in.
                property int mostrado: estado.avatarIndex
                property bool usarA: true
                AvatarPerfilVexto {
                    id: avatarA
                    anchors.fill: parent
                    diametro: 96
                    tamanoIcono: 44
                    indice: estado.avatarIndex
                    opacity: 1
                    Behavior on opacity { NumberAnimation { duration: 180 } }
                }
                AvatarPerfilVexto {
                    id: avatarB
                    anchors.fill: parent
                    diametro: 96
                    tamanoIcono: 44
                    opacity: 0
                    Behavior on opacity { NumberAnimation { duration: 180 } }
                }
                Connections {
                    target: estado
                    function onAvatarIndexChanged() {
                        const entra = fundido.usarA ? avatarB : avatarA
                        const sale = fundido.usarA ? avatarA : avatarB
                        entra.indice = estado.avatarIndex
                        entra.opacity = 1
                        sale.opacity = 0
                        fundido.usarA = !fundido.usarA
                    }
                }
            }
        }
    }

    Text {
        objectName: "liveName"
        width: parent.width
        texto: estado.nombreMostrado.length > 0 ? estado.nombreMostrado : Idioma.traducir("NUEVO PERFIL", Idioma.codigo)
        traducir: false
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 18
        font.weight: Font.Black
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Text {
        texto: "NOMBRE"
        color: Theme.textMuted
        font.pixelSize: 13
        font.weight: Font.Black
        font.letterSpacing: 1.4
    }
    Rectangle {
        width: parent.width
        height: 54
        radius: 12
        color: campo.activeFocus ? "#161A21" : "#111419"
        border.width: campo.activeFocus ? 2 : 1
        border.color: campo.activeFocus ? Theme.accent : "#2C3139"
        TextField {
            id: campo
            objectName: "nameField"
            anchors.left: parent.left
            anchors.right: contador.left
            anchors.leftMargin: 8
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: estado.nombre
            color: Theme.text
            selectionColor: Theme.accent
            selectedTextColor: "#0B1220"
            selectByMouse: true
            maximumLength: estado.largoMaximo
            font.family: Theme.fontFamily
            font.pixelSize: 16
            placeholderText: Idioma.traducir("Nombre para el perfil", Idioma.codigo)
            placeholderTextColor: Theme.textMuted
            inputMethodHints: Qt.ImhNoPredictiveText
            background: null
            // Words start with a capital as they are typed.
            onTextEdited: {
                const formado = estado.formatearNombre(text)
                if (formado !== text) {
                    const cursor = cursorPosition
                    text = formado
                    cursorPosition = Math.min(cursor, text.length)
                }
                estado.nombre = text
            }
            onAccepted: root.guardar()
        }
        Text {
            id: contador
            objectName: "nameCounter"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            texto: campo.length + "/" + campo.maximumLength
            traducir: false
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }

    Text {
        topPadding: 6
        texto: "SELECCIONA UN AVATAR"
        color: Theme.textMuted
        font.pixelSize: 13
        font.weight: Font.Black
        font.letterSpacing: 1.4
    }
    Grid {
        id: rejilla
        objectName: "avatarGrid"
        width: parent.width
        columns: 5
        readonly property real lado: Math.floor((width - 4 * 14) / 5)
        spacing: 14
        Repeater {
            id: avatares
            model: 36
            delegate: Item {
                id: celda
                objectName: "avatarCell-" + index
                width: rejilla.lado
                height: rejilla.lado
                activeFocusOnTab: true
                readonly property bool elegido: estado.avatarIndex === index
                function mover(paso) {
                    const destino = index + paso
                    if (destino >= 0 && destino < 36)
                        avatares.itemAt(destino).forceActiveFocus(Qt.TabFocusReason)
                }
                Keys.onReturnPressed: estado.avatarIndex = index
                Keys.onEnterPressed: estado.avatarIndex = index
                Keys.onSpacePressed: estado.avatarIndex = index
                Keys.onUpPressed: (event) => { event.accepted = index >= 5; if (index >= 5) mover(-5) }
                Keys.onDownPressed: (event) => { event.accepted = index + 5 < 36; if (index + 5 < 36) mover(5) }
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: celda.elegido ? 3 : (celda.activeFocus ? 2 : 0)
                    border.color: celda.elegido ? Theme.accent : "white"
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: celda.elegido && celda.activeFocus
                    width: parent.width + 8
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: "white"
                }
                AvatarPerfilVexto {
                    anchors.centerIn: parent
                    diametro: parent.width - 10
                    tamanoIcono: diametro * 0.45
                    indice: index
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: estado.avatarIndex = index
                }
            }
        }
    }

    Item { width: 1; height: 6 }

    BotonPerfilVexto {
        objectName: "saveProfileButton"
        width: parent.width
        texto: estado.editando ? "GUARDAR CAMBIOS" : "CREAR PERFIL"
        ocupado: estado.guardando
        onActivado: root.guardar()
    }
    BotonPerfilVexto {
        objectName: "deleteProfileButton"
        visible: estado.editando
        width: parent.width
        relleno: false
        colorContorno: "#FF8A80"
        texto: "ELIMINAR PERFIL"
        icono: "trash"
        onActivado: root.pedirEliminar()
    }

    // ---- deletion -------------------------------------------------------------------------

    // Anything but ELIMINAR (CANCELAR, Escape, a click outside) keeps the profile.
    Dialog {
        id: dialogo
        objectName: "deleteProfileDialog"
        parent: Overlay.overlay
        modal: true
        focus: true
        width: Math.min(root.width - 48, 440)
        x: (parent.width - width) / 2
        y: Math.max(24, (parent.height - height) / 2)
        padding: 26
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }
        background: Rectangle {
            radius: 20
            color: Theme.dialog
            border.width: 1
            border.color: Theme.border
        }
        onOpened: cancelarEliminar.forceActiveFocus(Qt.TabFocusReason)
        onAccepted: estado.eliminar()
        onClosed: root.forceActiveFocus()

        contentItem: Column {
            spacing: 14
            Text {
                texto: "Eliminar perfil"
                font.pixelSize: 19
                font.weight: Font.Bold
            }
            Text {
                objectName: "deleteProfileQuestion"
                width: parent.width
                texto: estado.preguntaEliminar(root.perfil.nombre || "")
                color: Theme.textDim
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 6 }
            Item {
                width: parent.width
                height: 46
                BotonPerfilVexto {
                    id: cancelarEliminar
                    objectName: "cancelDeleteProfileButton"
                    width: (parent.width - 12) / 2
                    height: parent.height
                    relleno: false
                    colorContorno: Theme.textDim
                    texto: "CANCELAR"
                    KeyNavigation.right: confirmarEliminar
                    onActivado: dialogo.reject()
                }
                BotonPerfilVexto {
                    id: confirmarEliminar
                    objectName: "confirmDeleteProfileButton"
                    anchors.right: parent.right
                    width: (parent.width - 12) / 2
                    height: parent.height
                    texto: "ELIMINAR"
                    KeyNavigation.left: cancelarEliminar
                    onActivado: dialogo.accept()
                }
            }
        }
    }
}
