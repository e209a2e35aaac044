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
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)   // ELIMINAR
            tryCompare(Perfiles, "cantidad", 1)
            tryCompare(pilaRaiz, "depth", 1)
            compare(editor.resultado, true)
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
