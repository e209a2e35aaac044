import QtQuick
import QtQuick.Controls
import Vexto.Shell
import Vexto.Profiles

// The profile tab: the profiles with the active one ringed, creating and
// editing profiles, a tile per setting with its current value, help, signing
// out and deleting the account. Behaviour lives in ProfileScreenState; the
// tiles read the stores, so they show the new values as soon as a screen
// opened from here closes.
PantallaAjustesVexto {
    id: root
    objectName: "profileScreenTab"
    mostrarBarra: false
    conFondo: true
    anchoMaximo: 980

    property alias estado: estado
    // Popups live outside the item tree; tests reach the questions through these.
    property alias dialogoCerrarSesion: dialogoCerrarSesion
    property alias dialogoEliminarCuenta: dialogoEliminarCuenta
    readonly property var perfiles: Perfiles.perfiles
    // The active profile, else the first one, else none.
    readonly property var perfilActivo: {
        const lista = root.perfiles
        for (let i = 0; i < lista.length; ++i) {
            if (lista[i].id === Perfiles.activoId)
                return lista[i]
        }
        return lista.length > 0 ? lista[0] : null
    }
    readonly property bool enLimite: Perfiles.cantidad >= Perfiles.maximo

    ProfileScreenState {
        id: estado
        onSesionCerrada: root.irAlInicioDeSesion()
    }
    Component.onCompleted: estado.refrescarFuentes()

    // ---- actions ------------------------------------------------------------------------

    function seleccionarPerfil(perfil) {
        if (!estado.ocupado && perfil)
            estado.seleccionarPerfil(perfil.id)
    }

    // perfil: the profile to edit, or null to create one.
    function abrirEditor(perfil) {
        if (estado.ocupado || !estado.puedeAbrirEditor(!perfil))
            return
        const pila = Navegacion.vextoRootNavigatorKey
        if (!pila)
            return
        pila.push("qrc:/qt/qml/Vexto/Profiles/EditarPerfilVextoScreen.qml", { perfil: perfil ? perfil : ({}) })
    }

    function editarPerfilActivo() { abrirEditor(root.perfilActivo) }

    // Pushes a settings screen beside the sidebar; onClosed runs when it is gone.
    function abrirPantalla(direccion, alCerrar) {
        const pila = Navegacion.vextoContentNavigatorKey
        if (!pila || estado.ocupado)
            return
        const pagina = pila.push(direccion)
        if (!pagina)
            return
        const profundidad = pila.depth
        const vigilar = function () {
            if (pila.depth < profundidad) {
                pila.depthChanged.disconnect(vigilar)
                if (alCerrar)
                    alCerrar()
                root.forceActiveFocus()
            }
        }
        pila.depthChanged.connect(vigilar)
    }

    function abrirNotificaciones() { abrirPantalla("qrc:/qt/qml/Vexto/Profiles/NotificacionesVextoScreen.qml") }
    function abrirMiLista() { abrirPantalla("qrc:/qt/qml/Vexto/Profiles/MiListaVextoScreen.qml") }
    function abrirIdioma() { abrirPantalla("qrc:/qt/qml/Vexto/Profiles/IdiomaVextoScreen.qml") }
    function abrirMisFuentes() {
        abrirPantalla("qrc:/qt/qml/Vexto/Sources/MisFuentesVextoScreen.qml", function () { estado.refrescarFuentes() })
    }
    function abrirReproduccion() { abrirPantalla("qrc:/qt/qml/Vexto/Profiles/ReproduccionVextoScreen.qml") }
    function abrirAlmacenamiento() { abrirPantalla("qrc:/qt/qml/Vexto/Profiles/AlmacenamientoVextoScreen.qml") }
    function abrirAyudaInformacion() { abrirPantalla("qrc:/qt/qml/Vexto/Profiles/AyudaInformacionVextoScreen.qml") }

    // Both ask first; the account's page opens only after a yes.
    function pedirCerrarSesion() {
        if (!estado.ocupado)
            dialogoCerrarSesion.open()
    }
    function pedirEliminarCuenta() {
        if (!estado.ocupado)
            dialogoEliminarCuenta.open()
    }

    function cerrarSesion() {
        if (!estado.ocupado)
            estado.cerrarSesion()
    }

    // The whole root stack gives way to the sign-in screen.
    function irAlInicioDeSesion() {
        const pila = Navegacion.vextoRootNavigatorKey
        if (pila)
            pila.replace(null, Navegacion.paginaLogin)
    }

    // ---- building blocks ----------------------------------------------------------------

    component Seccion: Text {
        width: parent ? parent.width : 0
        topPadding: 10
        color: Theme.textMuted
        font.pixelSize: 13
        font.weight: Font.Black
        font.letterSpacing: 1.4
    }

    // One profile of the row: its avatar in a ring and its name.
    component ItemPerfil: Item {
        id: item
        property var perfil
        readonly property bool activo: root.perfilActivo !== null && perfil.id === root.perfilActivo.id
        width: 88
        height: 112
        activeFocusOnTab: true
        objectName: "profileItem-" + perfil.id
        Keys.onReturnPressed: root.seleccionarPerfil(perfil)
        Keys.onEnterPressed: root.seleccionarPerfil(perfil)
        Keys.onSpacePressed: root.seleccionarPerfil(perfil)
        // Any profile can be edited, not only the active one: F2 or the menu key.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_F2 || event.key === Qt.Key_Menu) {
                event.accepted = true
                root.abrirEditor(perfil)
            }
        }

        Rectangle {
            // the soft glow of the active ring
            anchors.centerIn: anillo
            width: anillo.width + 14
            height: width
            radius: width / 2
            visible: item.activo
            color: "transparent"
            border.width: 7
            border.color: Qt.rgba(0x54 / 255, 0xA5 / 255, 0xEE / 255, 0.18)
        }
        Rectangle {
            id: anillo
            objectName: "profileRing"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 68 + 2 * 4
            height: width
            radius: width / 2
            color: item.activo ? "#884A4A4A" : "transparent"
            border.width: item.activo ? 2.4 : 1
            border.color: item.activo ? Theme.accent : Qt.rgba(0x6A / 255, 0x6A / 255, 0x6A / 255, 0.85)
            AvatarPerfilVexto {
                anchors.centerIn: parent
                indice: item.perfil.avatarIndex
                diametro: 68
                tamanoIcono: 30
            }
        }
        Rectangle {
            // keyboard focus
            anchors.centerIn: anillo
            width: anillo.width + 8
            height: width
            radius: width / 2
            visible: item.activeFocus
            color: "transparent"
            border.width: 2
            border.color: "white"
        }
        Text {
            anchors.top: anillo.bottom
            anchors.topMargin: 6
            width: parent.width
            texto: item.perfil.nombre
            traducir: false
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            font.weight: item.activo ? Font.Black : Font.Bold
            color: item.activo ? Theme.text : Theme.textDim
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        HoverHandler { id: encima }
        MouseArea {
            id: zonaPerfil
            anchors.fill: parent
            enabled: !estado.ocupado
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton)
                    root.abrirEditor(item.perfil)
                else
                    root.seleccionarPerfil(item.perfil)
            }
        }
        // Every profile's pencil opens its editor: a click, or Tab to it and
        // Enter. Brighter while the pointer or the keyboard is on the profile.
        Rectangle {
            id: lapiz
            objectName: "editProfileBadge"
            x: anillo.x + anillo.width - width + 2
            y: anillo.y + anillo.height - height + 2
            width: 28
            height: 28
            radius: 14
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: Idioma.traducir("EDITAR PERFIL", Idioma.codigo) + " " + item.perfil.nombre
            Keys.onReturnPressed: root.abrirEditor(item.perfil)
            Keys.onEnterPressed: root.abrirEditor(item.perfil)
            Keys.onSpacePressed: root.abrirEditor(item.perfil)
            color: zonaLapiz.containsMouse || lapiz.activeFocus ? Qt.lighter(Theme.accent, 1.1) : Theme.accent
            opacity: encima.hovered || item.activeFocus || lapiz.activeFocus ? 1 : 0.78
            border.width: 2
            border.color: "#0C0C0C"
            VextoIcon { anchors.centerIn: parent; name: "edit"; size: 14; color: "#0B1220" }
            VextoAnilloFoco { separacion: 3 }
            MouseArea {
                id: zonaLapiz
                anchors.fill: parent
                enabled: !estado.ocupado
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.abrirEditor(item.perfil)
            }
        }
    }

    // ---- page ---------------------------------------------------------------------------

    Item {
        objectName: "profileHeader"
        width: parent.width
        height: 64
        Column {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                texto: "Perfil"
                font.pixelSize: 28
                font.weight: Font.Black
            }
            Text {
                texto: "VEXTO DAZIR"
                traducir: false
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 2
            }
        }
        VextoIcon {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "person"
            size: 30
            color: Theme.accent
        }
    }

    VextoGlassPanel {
        objectName: "profilesCard"
        width: parent.width
        padding: 20
        spacing: 14

        Text {
            texto: "Perfiles"
            color: Theme.textMuted
            font.pixelSize: 13
            font.weight: Font.Black
            font.letterSpacing: 1.4
        }
        Flickable {
            objectName: "profilesRow"
            width: parent.width
            height: 112
            contentWidth: filaPerfiles.width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalFlick
            Row {
                id: filaPerfiles
                spacing: 14
                Repeater {
                    model: root.perfiles
                    delegate: ItemPerfil { perfil: modelData }
                }
                Item {
                    id: crear
                    objectName: "createProfileItem"
                    width: 92
                    height: 112
                    activeFocusOnTab: true
                    opacity: root.enLimite ? 0.48 : 1
                    Keys.onReturnPressed: root.abrirEditor(null)
                    Keys.onEnterPressed: root.abrirEditor(null)
                    Keys.onSpacePressed: root.abrirEditor(null)
                    Rectangle {
                        id: circuloCrear
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 5
                        width: 74
                        height: 74
                        radius: 37
                        color: Qt.rgba(1, 1, 1, 0.05)
                        border.width: crear.activeFocus ? 2 : 1
                        border.color: crear.activeFocus ? "white" : "#6A6A6A"
                        VextoIcon {
                            anchors.centerIn: parent
                            name: "plus"
                            size: 30
                            color: Theme.text
                        }
                    }
                    Text {
                        objectName: "createProfileLabel"
                        anchors.top: circuloCrear.bottom
                        anchors.topMargin: 7
                        // A little wider than the item, for longer translations.
                        x: -12
                        width: parent.width + 24
                        texto: root.enLimite ? "Límite 5" : "Crear perfil"
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: Theme.textDim
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !estado.ocupado
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.abrirEditor(null)
                    }
                }
            }
        }
        BotonPerfilVexto {
            objectName: "editProfileButton"
            width: parent.width
            texto: "EDITAR PERFIL"
            icono: "edit"
            onActivado: root.editarPerfilActivo()
        }
        TarjetaOpcionVexto {
            objectName: "tilePreguntarPerfil"
            width: parent.width
            icon: "person"
            titulo: "Preguntar quién está viendo"
            subtitulo: "Al abrir VEXTO DAZIR, con dos o más perfiles."
            subtituloLargo: true
            trailing: Component {
                InterruptorVexto {
                    objectName: "askProfileSwitch"
                    focusPolicy: Qt.NoFocus
                    checked: Preferencias.preguntarPerfil
                }
            }
            onTapped: Preferencias.guardarPreguntarPerfil(!Preferencias.preguntarPerfil)
        }
    }

    Seccion { texto: "Preferencias" }

    TarjetaOpcionVexto {
        objectName: "tileNotificaciones"
        width: parent.width
        icon: Preferencias.notificaciones ? "bell-ring" : "bell"
        titulo: "Notificaciones"
        subtitulo: Preferencias.notificaciones ? "Activadas" : "Desactivadas"
        onTapped: root.abrirNotificaciones()
    }
    TarjetaOpcionVexto {
        objectName: "tileMiLista"
        width: parent.width
        icon: "bookmark"
        titulo: "Mi Lista"
        subtitulo: MiLista.cantidad > 0 ? MiLista.cantidad + " títulos guardados" : "No tienes títulos guardados"
        onTapped: root.abrirMiLista()
    }
    TarjetaOpcionVexto {
        objectName: "tileIdioma"
        width: parent.width
        icon: "translate"
        titulo: "Idioma"
        subtitulo: Idioma.nombreIdioma(Idioma.codigo)
        traducirSubtitulo: false
        onTapped: root.abrirIdioma()
    }
    TarjetaOpcionVexto {
        objectName: "tileMisFuentes"
        width: parent.width
        icon: "link"
        titulo: "Mis Fuentes"
        subtitulo: estado.cantidadFuentes === 1 ? "Fuente añadida" : "Añade una fuente"
        onTapped: root.abrirMisFuentes()
    }
    TarjetaOpcionVexto {
        objectName: "tileReproduccion"
        width: parent.width
        icon: "play-circle"
        titulo: "Reproducción"
        subtitulo: "Siguiente episodio y continuidad"
        onTapped: root.abrirReproduccion()
    }
    TarjetaOpcionVexto {
        objectName: "tileAlmacenamiento"
        width: parent.width
        icon: "memory"
        titulo: "Almacenamiento"
        subtitulo: "Caché temporal y limpieza"
        onTapped: root.abrirAlmacenamiento()
    }

    Seccion { texto: "Cuenta y soporte" }

    TarjetaOpcionVexto {
        objectName: "tileAyuda"
        width: parent.width
        icon: "help"
        titulo: "Ayuda e información"
        subtitulo: "Soporte, privacidad, términos y versión"
        onTapped: root.abrirAyudaInformacion()
    }

    Item { width: 1; height: 6 }

    BotonPerfilVexto {
        objectName: "signOutButton"
        width: parent.width
        relleno: false
        texto: "CERRAR SESIÓN"
        icono: "logout"
        onActivado: root.pedirCerrarSesion()
    }
    // The least prominent of the page: a plain line in the danger colour.
    BotonPerfilVexto {
        objectName: "deleteAccountButton"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, implicitWidth + 40)
        implicitHeight: 40
        relleno: false
        sinBorde: true
        colorContorno: Theme.danger
        texto: "ELIMINAR CUENTA"
        icono: "trash"
        onActivado: root.pedirEliminarCuenta()
    }

    // ---- questions --------------------------------------------------------------------------

    DialogoConfirmacionVexto {
        id: dialogoCerrarSesion
        objectName: "signOutDialog"
        titulo: "Cerrar sesión"
        mensaje: "¿Quieres cerrar sesión en este dispositivo? Tus perfiles seguirán en él."
        textoConfirmar: "CERRAR SESIÓN"
        devolverFocoA: root
        onAccepted: root.cerrarSesion()
    }
    DialogoConfirmacionVexto {
        id: dialogoEliminarCuenta
        objectName: "deleteAccountDialog"
        peligro: true
        titulo: "Eliminar cuenta"
        mensaje: "Se abrirá el sitio web de VEXTO DAZIR para eliminar tu cuenta. Una cuenta eliminada no se puede recuperar."
        textoConfirmar: "ELIMINAR"
        devolverFocoA: root
        onAccepted: estado.abrirEliminarCuenta()
    }
}
