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
    // Room for both buttons' labels side by side, in every language.
    anchoMaximoPie: 760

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
    // One stop of Tab: the arrows pick the avatar (Left and Right one by
    // one, Up and Down a row), a click picks the one under it. What the
    // arrows cannot move (past the first or the last avatar) goes on to the
    // page, which moves to the control before or after.
    Grid {
        id: rejilla
        objectName: "avatarGrid"
        width: parent.width
        columns: 5
        readonly property real lado: Math.floor((width - 4 * 14) / 5)
        spacing: 14
        activeFocusOnTab: true
        // The page keeps the chosen avatar in view, not the whole grid.
        readonly property Item parteEnVista: avatares.count > estado.avatarIndex ? avatares.itemAt(estado.avatarIndex) : null
        onParteEnVistaChanged: if (activeFocus) root.mostrar(parteEnVista)
        Accessible.role: Accessible.List
        Accessible.name: Idioma.traducir("SELECCIONA UN AVATAR", Idioma.codigo)

        function mover(paso) {
            const destino = estado.avatarIndex + paso
            if (destino < 0 || destino >= avatares.count)
                return false
            estado.avatarIndex = destino
            return true
        }
        Keys.onLeftPressed: (event) => { event.accepted = mover(-1) }
        Keys.onRightPressed: (event) => { event.accepted = mover(1) }
        Keys.onUpPressed: (event) => { event.accepted = mover(-columns) }
        Keys.onDownPressed: (event) => { event.accepted = mover(columns) }

        Repeater {
            id: avatares
            model: 36
            delegate: Item {
                id: celda
                objectName: "avatarCell-" + index
                width: rejilla.lado
                height: rejilla.lado
                readonly property bool elegido: estado.avatarIndex === index
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: celda.elegido ? 3 : 0
                    border.color: Theme.accent
                }
                // The keyboard's ring, on the chosen avatar.
                Rectangle {
                    objectName: "avatarFocusRing"
                    anchors.centerIn: parent
                    visible: celda.elegido && rejilla.activeFocus && Navegacion.teclado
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
                    onClicked: {
                        rejilla.forceActiveFocus(Qt.MouseFocusReason)
                        estado.avatarIndex = index
                    }
                }
            }
        }
    }

    // The main button (and the deletion) stay on screen below the avatars.
    pie: Item {
        width: parent ? parent.width : 0
        height: 50
        BotonPerfilVexto {
            objectName: "saveProfileButton"
            width: estado.editando ? (parent.width - 12) / 2 : parent.width
            height: parent.height
            texto: estado.editando ? "GUARDAR CAMBIOS" : "CREAR PERFIL"
            ocupado: estado.guardando
            onActivado: root.guardar()
        }
        BotonPerfilVexto {
            objectName: "deleteProfileButton"
            visible: estado.editando
            anchors.right: parent.right
            width: (parent.width - 12) / 2
            height: parent.height
            relleno: false
            colorContorno: Theme.danger
            texto: "ELIMINAR PERFIL"
            icono: "trash"
            onActivado: root.pedirEliminar()
        }
    }

    // ---- deletion -------------------------------------------------------------------------

    // Anything but ELIMINAR (CANCELAR, Escape, a click outside) keeps the profile.
    DialogoConfirmacionVexto {
        id: dialogo
        objectName: "deleteProfileDialog"
        peligro: true
        titulo: "Eliminar perfil"
        mensaje: estado.preguntaEliminar(root.perfil.nombre || "")
        textoConfirmar: "ELIMINAR"
        devolverFocoA: root
        onAccepted: estado.eliminar()
    }
}
