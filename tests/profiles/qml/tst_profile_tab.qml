import QtQuick
import QtQuick.Controls
import QtTest
import Vexto.Shell
import Vexto.Profiles

// The profile tab as a user sees it: tiles that follow the stores, the limit
// of five profiles, the editor opened over the whole window, and the keys.
Item {
    id: top
    width: 1366
    height: 820

    StackView {
        id: pilaRaiz
        anchors.fill: parent
    }
    Component { id: tabComp; ProfileScreenTab {} }
    Component { id: editorComp; EditarPerfilVextoScreen {} }
    Component { id: avatarComp; AvatarPerfilVexto {} }
    Component { id: espiaComp; SignalSpy {} }

    function buscar(item, nombre) {
        if (!item)
            return null
        if (item.objectName === nombre)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const r = buscar(item.children[i], nombre)
            if (r)
                return r
        }
        return null
    }
    function subtitulo(tab, tile) { return buscar(buscar(tab, tile), "tileSubtitle").text }

    TestCase {
        name: "ProfileTab"
        when: windowShown

        property var anterior: null

        function init() {
            anterior = Navegacion.vextoRootNavigatorKey
            Navegacion.vextoRootNavigatorKey = pilaRaiz
            Idioma.establecerCodigo("en")
        }

        function cleanup() {
            // Clearing in the middle of a transition would leave the view busy.
            tryCompare(pilaRaiz, "busy", false)
            pilaRaiz.clear(StackView.Immediate)
            Navegacion.vextoRootNavigatorKey = anterior
            // A copy: the property's list is read again on every access.
            const ids = Perfiles.perfiles.map(function (p) { return p.id })
            for (let i = 0; i < ids.length; ++i) {
                Perfiles.eliminar(ids[i])
                tryCompare(Perfiles, "cantidad", ids.length - i - 1)
            }
            const guardados = MiLista.elementos.slice()
            for (let k = 0; k < guardados.length; ++k)
                MiLista.alternar(guardados[k])
            tryCompare(MiLista, "cantidad", 0)
            Preferencias.guardarNotificaciones(false)
        }

        function crearPerfiles(n) {
            for (let i = 0; i < n; ++i) {
                Perfiles.guardar("", "Perfil " + i, i)
                tryCompare(Perfiles, "ocupado", false)
            }
            compare(Perfiles.cantidad, n)
        }

        function test_subtitlesFollowTheStores() {
            const tab = createTemporaryObject(tabComp, top, { width: 1000, height: 800 })
            compare(subtitulo(tab, "tileNotificaciones"), "Disabled")
            Preferencias.guardarNotificaciones(true)
            tryCompare(buscar(buscar(tab, "tileNotificaciones"), "tileSubtitle"), "text", "Enabled")

            compare(subtitulo(tab, "tileMiLista"), Idioma.traducir("No tienes títulos guardados", "en"))
            MiLista.alternar({ id: 550, title: "Fight Club", media_type: "movie" })
            tryCompare(buscar(buscar(tab, "tileMiLista"), "tileSubtitle"), "text", "1 saved title")
            MiLista.alternar({ id: 1399, name: "Dark", media_type: "tv" })
            tryCompare(buscar(buscar(tab, "tileMiLista"), "tileSubtitle"), "text", "2 saved titles")

            compare(subtitulo(tab, "tileIdioma"), "English")
            Idioma.establecerCodigo("fr")
            compare(subtitulo(tab, "tileIdioma"), "Français")
            compare(subtitulo(tab, "tileMiLista"), "2 titres enregistrés")
            compare(subtitulo(tab, "tileNotificaciones"), Idioma.traducir("Activadas", "fr"))

            compare(subtitulo(tab, "tileMisFuentes"), Idioma.traducir("Añade una fuente", "fr"))
        }

        function test_activeProfileIsRingedAndTappingSwitches() {
            crearPerfiles(2)
            const tab = createTemporaryObject(tabComp, top, { width: 1000, height: 800 })
            const lista = Perfiles.perfiles
            const primero = buscar(tab, "profileItem-" + lista[0].id)
            const segundo = buscar(tab, "profileItem-" + lista[1].id)
            compare(Perfiles.activoId, lista[0].id)
            compare(buscar(primero, "profileRing").border.width, 2.4)
            compare(buscar(segundo, "profileRing").border.width, 1)

            mouseClick(segundo)
            tryCompare(Perfiles, "activoId", lista[1].id)
            tryCompare(tab.estado, "ocupado", false)
            compare(buscar(segundo, "profileRing").border.width, 2.4)
            compare(buscar(primero, "profileRing").border.width, 1)

            // The keyboard reaches the items: Space on the first one switches back.
            primero.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryCompare(Perfiles, "activoId", lista[0].id)
        }

        function test_fiveProfilesShowTheLimitInsteadOfTheEditor() {
            crearPerfiles(4)
            pilaRaiz.push(tabComp, {}, StackView.Immediate)
            const tab = pilaRaiz.currentItem
            const crear = buscar(tab, "createProfileItem")
            compare(buscar(crear, "createProfileLabel").text, "Create profile")
            compare(crear.opacity, 1)

            // Four profiles: the editor opens over everything, in creation mode.
            mouseClick(crear)
            tryCompare(pilaRaiz, "depth", 2)
            const editor = pilaRaiz.currentItem
            compare(editor.objectName, "editarPerfilScreen")
            compare(buscar(editor, "screenTitle").text, "CREATE PROFILE")
            tryCompare(pilaRaiz, "busy", false)
            keyClick(Qt.Key_Escape)
            tryCompare(pilaRaiz, "depth", 1)
            tryCompare(pilaRaiz, "busy", false)

            Perfiles.guardar("", "Quinto", 4)
            tryCompare(Perfiles, "cantidad", 5)
            compare(buscar(crear, "createProfileLabel").text, Idioma.traducir("Límite 5", "en"))
            compare(crear.opacity, 0.48)
            mouseClick(crear)
            compare(pilaRaiz.depth, 1)
            compare(Alerta.visible, true)
            compare(Alerta.texto, "You can create up to 5 profiles.")
        }

        function test_editorKeysAndDeleteDialog() {
            crearPerfiles(2)
            const perfil = Perfiles.perfiles[1]
            pilaRaiz.push(tabComp, {}, StackView.Immediate)
            pilaRaiz.push(editorComp, { perfil: perfil }, StackView.Immediate)
            const editor = pilaRaiz.currentItem
            compare(buscar(editor, "screenTitle").text, "EDIT PROFILE")
            compare(buscar(editor, "liveName").text, "Perfil 1")
            compare(editor.campoNombre.text, "Perfil 1")

            // Typing: words capitalised, the live name follows, the counter counts.
            editor.campoNombre.forceActiveFocus()
            editor.campoNombre.selectAll()
            keyClick(Qt.Key_Delete)
            compare(buscar(editor, "liveName").text, "NEW PROFILE")
            keyClick(Qt.Key_A); keyClick(Qt.Key_N); keyClick(Qt.Key_A); keyClick(Qt.Key_Space); keyClick(Qt.Key_B)
            compare(editor.campoNombre.text, "Ana B")
            compare(buscar(editor, "liveName").text, "Ana B")
            compare(buscar(editor, "nameCounter").text, "5/24")

            // Cancelling the dialog keeps the profile and the editor; Escape
            // closes the dialog only.
            editor.pedirEliminar()
            const dialogo = editor.dialogoEliminar
            tryCompare(dialogo, "opened", true)
            verify(Idioma.traducir(editor.estado.preguntaEliminar("Perfil 1"), "en") === "Do you want to delete the Perfil 1 profile?")
            keyClick(Qt.Key_Escape)
            tryCompare(dialogo, "visible", false)
            compare(pilaRaiz.depth, 2)
            compare(Perfiles.cantidad, 2)

            editor.pedirEliminar()
            tryCompare(dialogo, "opened", true)
            verify(Qt.colorEqual(dialogo.botonConfirmar.colorRelleno, Theme.dangerStrong))
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)   // ELIMINAR
            tryCompare(Perfiles, "cantidad", 1)
            tryCompare(pilaRaiz, "depth", 1)
            compare(editor.resultado, true)
        }

        // At the smallest window the main button stays on screen whatever
        // avatar is chosen; the grid is one stop of Tab, the arrows pick.
        function test_editorAvatarGridOneStopAndSaveOnScreen() {
            crearPerfiles(2)
            pilaRaiz.push(editorComp, { perfil: ({}) }, StackView.Immediate)
            const editor = pilaRaiz.currentItem
            editor.width = 900
            editor.height = 600
            // The first avatar no profile uses (they have 0 and 1).
            compare(editor.estado.avatarIndex, 2)
            const guardar = buscar(editor, "saveProfileButton")
            const enPantalla = function (item) {
                const r = item.mapToItem(editor, 0, 0)
                return item.visible && r.y >= 0 && r.y + item.height <= editor.height
            }
            verify(enPantalla(guardar))

            editor.campoNombre.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            const rejilla = buscar(editor, "avatarGrid")
            verify(rejilla.activeFocus, "the grid, not its first avatar: " + top.Window.activeFocusItem.objectName)
            const pasos = [[Qt.Key_Right, 3], [Qt.Key_Down, 8], [Qt.Key_Down, 13], [Qt.Key_Left, 12], [Qt.Key_Up, 7]]
            for (const [tecla, indice] of pasos) {
                keyClick(tecla)
                compare(editor.estado.avatarIndex, indice, "key " + tecla)
                verify(rejilla.activeFocus)
            }
            editor.estado.avatarIndex = 34
            keyClick(Qt.Key_Right)
            compare(editor.estado.avatarIndex, 35)
            verify(enPantalla(guardar), "the last avatar shown, and the button with it")
            // The chosen avatar is scrolled into view.
            const celda = buscar(editor, "avatarCell-35")
            tryVerify(function () {
                const r = celda.mapToItem(editor, 0, 0)
                return r.y >= 0 && r.y + celda.height <= guardar.mapToItem(editor, 0, 0).y
            })
            // Past the last avatar, and Tab, leave the grid for the next control.
            keyClick(Qt.Key_Tab)
            compare(top.Window.activeFocusItem, guardar)
            mouseClick(buscar(editor, "avatarCell-30"))
            compare(editor.estado.avatarIndex, 30)
            verify(rejilla.activeFocus)
        }

        // Signing out asks first, in a modal question that keeps the keys;
        // deleting the account asks too, in the danger colour, from the
        // least prominent button of the page.
        function test_signOutAndAccountDeletionAsk() {
            pilaRaiz.push(tabComp, {}, StackView.Immediate)
            const tab = pilaRaiz.currentItem
            const salir = buscar(tab, "signOutButton")
            const eliminar = buscar(tab, "deleteAccountButton")
            verify(!eliminar.relleno && eliminar.sinBorde)
            verify(eliminar.height < salir.height)
            verify(eliminar.width < salir.width)

            const sesion = createTemporaryObject(espiaComp, top, { target: tab.estado, signalName: "sesionCerrada" })
            tab.mostrar(eliminar)
            mouseClick(salir)
            const dialogo = tab.dialogoCerrarSesion
            tryCompare(dialogo, "opened", true)
            verify(dialogo.botonCancelar.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(dialogo.botonConfirmar.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(dialogo.botonCancelar.activeFocus, "the keys stay in the question")
            keyClick(Qt.Key_Escape)
            tryCompare(dialogo, "visible", false)
            compare(sesion.count, 0)

            mouseClick(eliminar)
            const cuenta = tab.dialogoEliminarCuenta
            tryCompare(cuenta, "opened", true)
            verify(cuenta.peligro)
            verify(Qt.colorEqual(cuenta.botonConfirmar.colorRelleno, Theme.dangerStrong))
            keyClick(Qt.Key_Escape)
            tryCompare(cuenta, "visible", false)
            verify(Alerta.texto !== Idioma.traducir("No se pudo abrir la página para eliminar la cuenta.", "en"),
                   "no page was asked for")

            mouseClick(salir)
            tryCompare(dialogo, "opened", true)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            tryCompare(sesion, "count", 1)
        }

        // The questions' buttons show their whole labels in every language,
        // at the smallest window.
        function test_questionButtonsFitInEveryLanguage_data() {
            return ["es", "en", "pt", "fr", "it", "de"].map(function (c) { return { tag: c, codigo: c } })
        }
        function test_questionButtonsFitInEveryLanguage(data) {
            Idioma.establecerCodigo(data.codigo)
            pilaRaiz.push(tabComp, { width: 816, height: 600 }, StackView.Immediate)
            const tab = pilaRaiz.currentItem
            for (const dialogo of [tab.dialogoCerrarSesion, tab.dialogoEliminarCuenta]) {
                dialogo.open()
                tryCompare(dialogo, "opened", true)
                for (const boton of [dialogo.botonCancelar, dialogo.botonConfirmar]) {
                    const textos = []
                    const juntar = function (item) {
                        if (item.truncated !== undefined)
                            textos.push(item)
                        for (let i = 0; i < item.children.length; ++i)
                            juntar(item.children[i])
                    }
                    juntar(boton.contentItem)
                    verify(textos.length > 0)
                    for (const t of textos)
                        verify(!t.truncated, data.codigo + ": " + t.text)
                }
                dialogo.close()
                tryCompare(dialogo, "visible", false)
            }
        }

        // Back from a settings screen the tab is where it was, whatever had
        // the keyboard in it before.
        function test_scrollKeptAfterASettingsScreen() {
            const anteriorContenido = Navegacion.vextoContentNavigatorKey
            Navegacion.vextoContentNavigatorKey = pilaRaiz
            pilaRaiz.push(tabComp, {}, StackView.Immediate)
            const tab = pilaRaiz.currentItem
            buscar(tab, "tileNotificaciones").forceActiveFocus(Qt.TabFocusReason)
            const desplazable = tab.desplazable
            desplazable.contentY = desplazable.contentHeight - desplazable.height
            const y = desplazable.contentY
            verify(y > 100)
            mouseClick(buscar(tab, "tileAyuda"))
            tryCompare(pilaRaiz, "depth", 2)
            tryCompare(pilaRaiz, "busy", false)
            keyClick(Qt.Key_Escape)
            tryCompare(pilaRaiz, "depth", 1)
            tryCompare(pilaRaiz, "busy", false)
            compare(desplazable.contentY, y)
            Navegacion.vextoContentNavigatorKey = anteriorContenido
        }

        function test_avatarIndexClampedAndMissingPicture() {
            const avatar = createTemporaryObject(avatarComp, top, { indice: 40, diametro: 68 })
            compare(avatar.archivo, "avatars/avatar_36.png")
            avatar.indice = -3
            compare(avatar.archivo, "avatars/avatar_01.png")
            avatar.indice = 8
            compare(avatar.archivo, "avatars/avatar_09.png")

            const perdido = createTemporaryObject(avatarComp, top, { indice: 2, carpeta: "file:///no/such/folder" })
            tryVerify(function () { return buscar(perdido, "avatarFallback").visible })
            compare(buscar(perdido, "avatarFallback").color, Qt.color("#2E2E2E"))
        }
    }
}
