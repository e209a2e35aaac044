import QtQuick
import QtQuick.Controls
import QtTest
import Vexto.Shell
import Vexto.Sources

// The sources screen without a session or a backend: the empty state, the
// editor and the refusals that need no answer from the service.
Item {
    id: top
    width: 1366
    height: 820

    Component { id: pantallaComp; MisFuentesVextoScreen { width: 1366; height: 820 } }
    Component { id: pilaComp; StackView { width: 1366; height: 820; initialItem: paginaSimple } }
    Component { id: paginaSimple; Rectangle { color: "#222" } }
    Component { id: navComp; MainNavigationScreen {} }

    function buscar(item, nombre) {
        if (!item)
            return null
        if (item.objectName === nombre)
            return item
        const hijos = item.children ? item.children : []
        for (let i = 0; i < hijos.length; ++i) {
            const r = buscar(hijos[i], nombre)
            if (r)
                return r
        }
        return null
    }
    // The label a button shows (its translated Text).
    function etiqueta(boton) {
        let hallado = ""
        function recorrer(item) {
            if (item.texto !== undefined && item.text !== undefined && item.visible)
                hallado = item.text
            for (let i = 0; i < item.children.length; ++i)
                recorrer(item.children[i])
        }
        recorrer(boton)
        return hallado
    }

    TestCase {
        name: "MisFuentes"
        when: windowShown

        function init() { Idioma.establecerCodigo("es") }
        function cleanupTestCase() { Idioma.establecerCodigo("en") }

        function abrirPantalla() {
            const p = createTemporaryObject(pantallaComp, top)
            tryCompare(p.estado, "cargando", false)
            return p
        }

        function test_emptyStateAndEditor() {
            const p = abrirPantalla()
            verify(buscar(p, "emptySources").visible)
            verify(!buscar(p, "sourceCard").visible)
            verify(!buscar(p, "sourceEditor").visible)
            const anadir = buscar(p, "addSourceButton")
            compare(etiqueta(anadir), "AÑADIR FUENTE")
            verify(anadir.enabled)

            mouseClick(anadir)
            verify(buscar(p, "sourceEditor").visible)
            verify(!anadir.enabled)
            compare(buscar(p, "editorTitle").text, "Añadir fuente")
            compare(buscar(p, "editorHint").text, "Pega la dirección de la fuente.")

            // The address is typed hidden, straight into the focused field.
            const campo = buscar(p, "sourceAddressField")
            verify(campo.activeFocus)
            compare(campo.echoMode, TextInput.Password)
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_T)
            compare(p.estado.direccion, "ht")

            const ojo = buscar(p, "toggleAddressVisibility")
            compare(ojo.ToolTip.text, "Mostrar dirección")
            mouseClick(ojo)
            compare(campo.echoMode, TextInput.Normal)
            compare(ojo.ToolTip.text, "Ocultar dirección")
            mouseClick(ojo)
            compare(campo.echoMode, TextInput.Password)

            // Cancelling closes the editor and keeps what was typed.
            mouseClick(buscar(p, "cancelEditorButton"))
            verify(!buscar(p, "sourceEditor").visible)
            verify(anadir.enabled)
            compare(p.estado.direccion, "ht")
            compare(campo.text, "ht")
        }

        // By keys alone: from the page onto its action and the back button,
        // and Enter opens the editor with the keys in the address field.
        function test_keysReachTheActions() {
            const p = abrirPantalla()
            verify(p.activeFocus)
            const anadir = buscar(p, "addSourceButton")
            const atras = buscar(p, "backButton")
            keyClick(Qt.Key_Down)
            verify(anadir.activeFocus)
            keyClick(Qt.Key_Up)
            verify(atras.activeFocus)
            keyClick(Qt.Key_Down)
            verify(anadir.activeFocus)
            keyClick(Qt.Key_Return)
            verify(buscar(p, "sourceEditor").visible)
            const campo = buscar(p, "sourceAddressField")
            verify(campo.activeFocus)
            // Arrows inside the field stay there.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Up)
            verify(campo.activeFocus)
            keyClick(Qt.Key_Escape)
            verify(!p.estado.editorAbierto)
            verify(p.activeFocus)
            // Tab keeps the reading order: back, then the action.
            keyClick(Qt.Key_Tab)
            verify(atras.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(anadir.activeFocus)
        }

        function test_saveRefusals_data() {
            const propia = "http://127.0.0.1:9/wp-json/vexto/v1/source/x/manifest.json"
            return [
                { tag: "empty", direccion: "", conEnter: false, mensaje: "Pega la dirección de la fuente." },
                { tag: "blank, Enter", direccion: "   ", conEnter: true, mensaje: "Pega la dirección de la fuente." },
                { tag: "not http", direccion: "ftp://127.0.0.1/wp-json/vexto/v1/source/x/manifest.json", conEnter: false,
                  mensaje: "Escribe una dirección http o https válida." },
                { tag: "foreign host, Enter", direccion: "https://example.com/wp-json/vexto/v1/source/x/manifest.json", conEnter: true,
                  mensaje: "Esta dirección no es compatible con VEXTO." },
                { tag: "own address without a session", direccion: propia, conEnter: false,
                  mensaje: "Tu sesión no es válida. Inicia sesión nuevamente." },
            ]
        }

        function test_saveRefusals(fila) {
            const p = abrirPantalla()
            mouseClick(buscar(p, "addSourceButton"))
            const campo = buscar(p, "sourceAddressField")
            campo.text = fila.direccion
            const guardar = buscar(p, "saveSourceButton")
            compare(etiqueta(guardar), "GUARDAR")

            const antes = Alerta.serie
            if (fila.conEnter)
                keyClick(Qt.Key_Return)
            else
                mouseClick(guardar)
            tryVerify(() => Alerta.serie > antes)
            compare(Alerta.texto, fila.mensaje)

            // The editor stays open with the address, ready for another try.
            tryCompare(p.estado, "validando", false)
            verify(buscar(p, "sourceEditor").visible)
            compare(campo.text, fila.direccion)
            verify(guardar.enabled)
            verify(buscar(p, "cancelEditorButton").enabled)
            compare(etiqueta(guardar), "GUARDAR")
            verify(buscar(p, "emptySources").visible)
        }

        function test_escapeClosesTheEditorThenGoesBack() {
            const pila = createTemporaryObject(pilaComp, top)
            pila.push(pantallaComp, {}, StackView.Immediate)
            const p = pila.currentItem
            tryCompare(p.estado, "cargando", false)
            mouseClick(buscar(p, "addSourceButton"))
            verify(buscar(p, "sourceAddressField").activeFocus)

            keyClick(Qt.Key_Escape)
            verify(!p.estado.editorAbierto)
            compare(pila.depth, 2)

            // The removal dialog answers Escape itself: closed, nothing else.
            const dialogo = p.dialogoEliminar
            p.pedirEliminar()
            tryCompare(dialogo, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(dialogo, "visible", false)
            compare(pila.depth, 2)

            keyClick(Qt.Key_Escape)
            tryCompare(pila, "depth", 1)
            tryCompare(pila, "busy", false)

            pila.push(pantallaComp, {}, StackView.Immediate)
            tryCompare(pila.currentItem.estado, "cargando", false)
            mouseClick(buscar(pila.currentItem, "backButton"))
            tryCompare(pila, "depth", 1)
        }

        function test_profileTabOpensTheScreen() {
            const nav = createTemporaryObject(navComp, top, { width: 1366, height: 820 })
            mouseClick(buscar(nav, "nav-PROFILE"))
            const pestana = buscar(nav, "tabProfile")
            tryVerify(function () { return pestana.item !== null })
            const entrada = buscar(pestana.item, "tileMisFuentes")
            Idioma.establecerCodigo("en")
            compare(buscar(entrada, "tileTitle").text, "My Sources")
            mouseClick(entrada)
            compare(nav.contentStack.depth, 2)
            compare(nav.contentStack.currentItem.objectName, "misFuentesScreen")
        }
    }
}
