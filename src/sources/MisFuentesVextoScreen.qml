import QtQuick
import QtQuick.Controls
import Vexto.Shell
import Vexto.Sources

// The account's stream source: add it, replace it or remove it. The saved
// address is a secret: the card only shows a fixed mask, and the editor hides
// what is typed unless the user reveals it. All behaviour lives in
// MisFuentesState; this file lays it out.
FocusScope {
    id: root
    objectName: "misFuentesScreen"

    property alias estado: estado
    // Popups live outside the item tree; tests reach the dialog through this.
    property alias dialogoEliminar: dialogo

    readonly property string fuenteMonoespaciada: "DejaVu Sans Mono"
    // What the source offers; "Live TV" is a name and stays as written.
    readonly property string ofertas: {
        const partes = []
        if (estado.ofrecePeliculasSeries)
            partes.push(Idioma.traducir("Películas y series", Idioma.codigo))
        if (estado.ofreceLiveTv)
            partes.push("Live TV")
        return partes.join("  •  ")
    }

    MisFuentesState { id: estado }

    Connections {
        target: estado
        // The state owns the address; the field follows it when it is set from there.
        function onDireccionCambiada() {
            if (campo.text !== estado.direccion)
                campo.text = estado.direccion
        }
        // The editor closed under the field: keep the keys on the page.
        function onGuardada() { root.forceActiveFocus() }
    }

    Component.onCompleted: {
        estado.recargar(true)
        root.forceActiveFocus()
    }
    StackView.onActivated: root.forceActiveFocus()

    Keys.onEscapePressed: (event) => { event.accepted = root.atras() }
    Keys.onBackPressed: (event) => { event.accepted = root.atras() }
    // With the keys on the page itself (nothing inside focused yet), the
    // arrows step onto its buttons: the page's action first. Tab follows
    // the reading order (back, then the action).
    Keys.onPressed: (event) => {
        if (root.Window.activeFocusItem !== root)
            return
        if (event.key === Qt.Key_Down || event.key === Qt.Key_Right) {
            const accion = root.accionPrincipal()
            if (accion) {
                accion.forceActiveFocus(Qt.TabFocusReason)
                event.accepted = true
            }
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Left) {
            botonAtras.forceActiveFocus(Qt.TabFocusReason)
            event.accepted = true
        }
    }

    // The button that acts on the source: add one, or change the one there is.
    function accionPrincipal() {
        if (botonAnadir.visible && botonAnadir.enabled)
            return botonAnadir
        if (botonCambiar.visible && botonCambiar.enabled)
            return botonCambiar
        return null
    }

    function volver() {
        const pila = root.StackView.view
        if (pila && pila.depth > 1)
            pila.pop()
    }

    // Escape closes what is open over the page before leaving it. While an
    // address is being validated it does nothing: the editor keeps the
    // address until the answer comes.
    function atras() {
        if (dialogo.opened) {
            dialogo.reject()
            return true
        }
        if (estado.validando)
            return true
        if (estado.editorAbierto) {
            cerrarEditor()
            return true
        }
        const pila = root.StackView.view
        if (pila && pila.depth > 1) {
            pila.pop()
            return true
        }
        return false
    }

    function abrirEditor(conFuenteActual) {
        estado.abrirEditor(conFuenteActual)
        campo.forceActiveFocus()
        Qt.callLater(root.mostrarEditor)
    }

    function cerrarEditor() {
        estado.cerrarEditor()
        root.forceActiveFocus()
    }

    function guardar() {
        if (!estado.validando)
            estado.guardar()
    }

    function pedirEliminar() {
        if (!estado.eliminando)
            dialogo.open()
    }

    // Scrolls the editor into view on short windows.
    function mostrarEditor() {
        const fondo = editor.y + columna.y + editor.height + 24
        if (fondo > desplazable.contentY + desplazable.height)
            desplazable.contentY = Math.max(0, fondo - desplazable.height)
    }

    // ---- building blocks ------------------------------------------------------

    // A button of the theme with an icon before its translated label; while
    // `ocupado` a small spinner takes the icon's place.
    component BotonFuente: Button {
        id: boton
        property string texto
        property string icono
        property bool primario: true
        property bool ocupado: false
        readonly property color tinta: primario ? "#0B1220" : Theme.text

        implicitHeight: 48
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        contentItem: Item {
            implicitWidth: fila.implicitWidth
            implicitHeight: fila.implicitHeight
            Row {
                id: fila
                anchors.centerIn: parent
                spacing: 10
                Item {
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: boton.icono.length > 0 || boton.ocupado
                    VextoIcon {
                        anchors.centerIn: parent
                        visible: !boton.ocupado
                        name: boton.icono
                        size: 20
                        color: boton.tinta
                    }
                    VextoSpinner {
                        anchors.centerIn: parent
                        visible: boton.ocupado
                        size: 18
                        color: boton.tinta
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, boton.availableWidth - 30))
                    texto: boton.texto
                    color: boton.tinta
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    font.letterSpacing: 0.8
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
        background: Rectangle {
            radius: 12
            color: boton.primario
                   ? (boton.down ? Qt.darker(Theme.accent, 1.15) : (boton.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent))
                   : (boton.down ? Theme.card : (boton.hovered ? "#2B2F35" : Theme.cardRaised))
            border.width: boton.visualFocus ? 2 : (boton.primario ? 0 : 1)
            border.color: boton.visualFocus ? "white" : Theme.border
            opacity: boton.enabled ? 1 : 0.55
        }
    }

    // A square icon button with a translated tooltip.
    component BotonIcono: ToolButton {
        id: botonIcono
        property string icono
        property string consejo
        property real lado: 48
        property color colorIcono: Theme.text

        width: lado
        height: lado
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        ToolTip.visible: hovered && consejo.length > 0
        ToolTip.delay: 400
        ToolTip.text: Idioma.traducir(consejo, Idioma.codigo)
        contentItem: Item {
            opacity: botonIcono.enabled ? 1 : 0.45
            VextoIcon {
                anchors.centerIn: parent
                name: botonIcono.icono
                size: 20
                color: botonIcono.colorIcono
            }
        }
        background: Rectangle {
            radius: 12
            color: botonIcono.down ? Theme.card : (botonIcono.hovered ? "#2B2F35" : Theme.cardRaised)
            border.width: botonIcono.visualFocus ? 2 : 1
            border.color: botonIcono.visualFocus ? Theme.accent : Theme.border
            opacity: botonIcono.enabled ? 1 : 0.5
        }
    }

    // ---- page -----------------------------------------------------------------

    VextoBackdrop { anchors.fill: parent }

    Item {
        id: barra
        objectName: "titleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 76

        BotonIcono {
            id: botonAtras
            objectName: "backButton"
            KeyNavigation.down: root.accionPrincipal()
            KeyNavigation.right: root.accionPrincipal()
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            lado: 44
            icono: "back"
            onClicked: root.volver()
        }
        Text {
            objectName: "screenTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 160)
            texto: "Mis Fuentes"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 22
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.06)
        }
    }

    Flickable {
        id: desplazable
        anchors.top: barra.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: columna.y + columna.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: columna
            y: 28
            x: (desplazable.width - width) / 2
            width: Math.min(desplazable.width - 48, 620)
            spacing: 20

            // 1. The first load.
            Item {
                objectName: "loadingIndicator"
                width: parent.width
                height: 180
                visible: estado.cargando
                VextoSpinner {
                    anchors.centerIn: parent
                    size: 40
                }
            }

            // 2. No source yet.
            VextoGlassPanel {
                objectName: "emptySources"
                width: parent.width
                visible: !estado.cargando && !estado.tieneFuente
                spacing: 16

                VextoIconBadge {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: "add-link"
                    iconSize: 26
                    baseColor: Theme.accentSoft
                }
                Text {
                    width: parent.width
                    texto: "No hay fuentes configuradas. Añade una fuente para reproducir contenido."
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.textDim
                    font.pixelSize: 15
                    lineHeight: 1.15
                }
            }
            BotonFuente {
                id: botonAnadir
                objectName: "addSourceButton"
                KeyNavigation.up: botonAtras
                width: parent.width
                visible: !estado.cargando && !estado.tieneFuente
                enabled: !estado.editorAbierto
                texto: "AÑADIR FUENTE"
                icono: "plus"
                onClicked: root.abrirEditor(false)
            }

            // 3. The source card: never the address itself, only a fixed mask.
            VextoGlassPanel {
                objectName: "sourceCard"
                width: parent.width
                visible: !estado.cargando && estado.tieneFuente
                spacing: 16

                Item {
                    width: parent.width
                    height: 48
                    VextoIconBadge {
                        id: azulejo
                        icon: "link"
                        baseColor: Theme.accentSoft
                    }
                    Column {
                        anchors.left: azulejo.right
                        anchors.leftMargin: 14
                        anchors.right: insignia.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            width: parent.width
                            texto: "Fuente añadida"
                            font.pixelSize: 17
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            width: parent.width
                            texto: "Dirección oculta"
                            color: Theme.textMuted
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    Rectangle {
                        id: insignia
                        objectName: "activeBadge"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: etiquetaActiva.implicitWidth + 22
                        height: 26
                        radius: 8
                        color: Theme.accentSoft
                        border.width: 1
                        border.color: Theme.accentBorder
                        Text {
                            id: etiquetaActiva
                            anchors.centerIn: parent
                            texto: "ACTIVA"
                            color: Theme.accent
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            font.letterSpacing: 1.2
                        }
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 48
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.35)
                    border.width: 1
                    border.color: Theme.border
                    Text {
                        objectName: "maskedAddress"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        texto: estado.direccionEnmascarada
                        traducir: false
                        color: Theme.textDim
                        font.family: root.fuenteMonoespaciada
                        font.pixelSize: 15
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Text {
                    objectName: "sourceOffers"
                    width: parent.width
                    visible: root.ofertas.length > 0
                    texto: root.ofertas
                    traducir: false
                    color: Theme.textDim
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
                Item {
                    width: parent.width
                    height: 48
                    BotonFuente {
                        id: botonCambiar
                        objectName: "changeSourceButton"
                        KeyNavigation.up: botonAtras
                        KeyNavigation.right: botonEliminar
                        anchors.left: parent.left
                        anchors.right: botonEliminar.left
                        anchors.rightMargin: 12
                        height: parent.height
                        enabled: !estado.eliminando
                        texto: "CAMBIAR FUENTE"
                        icono: "swap"
                        onClicked: root.abrirEditor(true)
                    }
                    BotonIcono {
                        id: botonEliminar
                        objectName: "deleteSourceButton"
                        KeyNavigation.up: botonAtras
                        KeyNavigation.left: botonCambiar
                        anchors.right: parent.right
                        enabled: !estado.eliminando
                        icono: "trash"
                        consejo: "Eliminar fuente"
                        colorIcono: "#FF8A80"
                        onClicked: root.pedirEliminar()
                    }
                }
            }

            // 4. The inline editor.
            VextoGlassPanel {
                id: editor
                objectName: "sourceEditor"
                width: parent.width
                visible: estado.editorAbierto
                spacing: 12

                Text {
                    objectName: "editorTitle"
                    width: parent.width
                    texto: estado.tieneFuente ? "Cambiar la fuente actual" : "Añadir fuente"
                    font.pixelSize: 19
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "editorHint"
                    width: parent.width
                    texto: estado.tieneFuente ? "Pega la nueva dirección y pulsa GUARDAR." : "Pega la dirección de la fuente."
                    color: Theme.textDim
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
                Item { width: 1; height: 2 }
                Text {
                    width: parent.width
                    texto: "Dirección de la fuente"
                    color: campo.activeFocus ? Theme.accent : Theme.textMuted
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    width: parent.width
                    height: 54
                    radius: 12
                    color: campo.activeFocus ? "#161A21" : "#111419"
                    border.width: campo.activeFocus ? 2 : 1
                    border.color: campo.activeFocus ? Theme.accent : (zonaCampo.containsMouse ? "#4A505A" : "#2C3139")
                    Behavior on border.color { ColorAnimation { duration: 120 } }

                    MouseArea {
                        id: zonaCampo
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.IBeamCursor
                        onPressed: (e) => { campo.forceActiveFocus(); e.accepted = false }
                    }
                    TextField {
                        id: campo
                        objectName: "sourceAddressField"
                        anchors.left: parent.left
                        anchors.right: ojo.left
                        anchors.leftMargin: 8
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        color: Theme.text
                        selectionColor: Theme.accent
                        selectedTextColor: "#0B1220"
                        selectByMouse: true
                        font.family: root.fuenteMonoespaciada
                        font.pixelSize: 15
                        echoMode: estado.ocultarDireccion ? TextInput.Password : TextInput.Normal
                        passwordCharacter: "•"
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        background: null
                        onTextChanged: {
                            if (estado.direccion !== text)
                                estado.direccion = text
                        }
                        onAccepted: root.guardar()
                    }
                    BotonIcono {
                        id: ojo
                        objectName: "toggleAddressVisibility"
                        anchors.right: parent.right
                        anchors.rightMargin: 5
                        anchors.verticalCenter: parent.verticalCenter
                        lado: 44
                        // A click keeps the focus in the field; Tab still reaches it.
                        focusPolicy: Qt.TabFocus
                        icono: estado.ocultarDireccion ? "eye" : "eye-off"
                        colorIcono: hovered ? Theme.text : Theme.textMuted
                        consejo: estado.ocultarDireccion ? "Mostrar dirección" : "Ocultar dirección"
                        background: Rectangle {
                            radius: 10
                            color: ojo.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                            border.width: ojo.visualFocus ? 2 : 0
                            border.color: Theme.accent
                        }
                        onClicked: estado.ocultarDireccion = !estado.ocultarDireccion
                    }
                }
                Item { width: 1; height: 2 }
                Item {
                    width: parent.width
                    height: 48
                    BotonFuente {
                        objectName: "cancelEditorButton"
                        width: (parent.width - 12) / 2
                        height: parent.height
                        primario: false
                        enabled: !estado.validando
                        texto: "CANCELAR"
                        onClicked: root.cerrarEditor()
                    }
                    BotonFuente {
                        objectName: "saveSourceButton"
                        anchors.right: parent.right
                        width: (parent.width - 12) / 2
                        height: parent.height
                        enabled: !estado.validando
                        ocupado: estado.validando
                        texto: estado.validando ? "VALIDANDO..." : "GUARDAR"
                        icono: "save"
                        onClicked: root.guardar()
                    }
                }
            }
        }
    }

    // ---- removal ----------------------------------------------------------------

    // Anything but ELIMINAR (CANCELAR, Escape, a click outside) keeps the source.
    Dialog {
        id: dialogo
        objectName: "removeDialog"
        modal: true
        focus: true
        width: Math.min(root.width - 48, 440)
        x: (root.width - width) / 2
        y: Math.max(24, (root.height - height) / 2)
        padding: 26
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }
        background: Rectangle {
            radius: 20
            color: Theme.dialog
            border.width: 1
            border.color: Theme.border
        }
        onOpened: cancelarEliminar.forceActiveFocus()
        onAccepted: estado.eliminar()
        onClosed: root.forceActiveFocus()

        contentItem: Column {
            spacing: 14
            Row {
                spacing: 14
                Rectangle {
                    width: 40
                    height: 40
                    radius: 12
                    color: Qt.rgba(1, 0.54, 0.5, 0.14)
                    anchors.verticalCenter: parent.verticalCenter
                    VextoIcon {
                        anchors.centerIn: parent
                        name: "trash"
                        size: 20
                        color: "#FF8A80"
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    texto: "Eliminar fuente"
                    font.pixelSize: 19
                    font.weight: Font.Bold
                }
            }
            Text {
                width: parent.width
                texto: "La fuente se eliminará de toda la cuenta y dejará de aparecer en tus otros dispositivos."
                color: Theme.textDim
                font.pixelSize: 14
                wrapMode: Text.WordWrap
                lineHeight: 1.15
            }
            Item { width: 1; height: 6 }
            Item {
                width: parent.width
                height: 46
                BotonFuente {
                    id: cancelarEliminar
                    objectName: "cancelRemoveButton"
                    width: (parent.width - 12) / 2
                    height: parent.height
                    primario: false
                    texto: "CANCELAR"
                    onClicked: dialogo.reject()
                }
                BotonFuente {
                    objectName: "confirmRemoveButton"
                    anchors.right: parent.right
                    width: (parent.width - 12) / 2
                    height: parent.height
                    texto: "ELIMINAR"
                    onClicked: dialogo.accept()
                }
            }
        }
    }
}
