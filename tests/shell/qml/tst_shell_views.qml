import QtQuick
import QtQuick.Controls
import QtTest
import Vexto.Shell

Item {
    id: top
    width: 1366
    height: 820

    Component { id: textoComp; Text {} }
    Component { id: navComp; MainNavigationScreen {} }
    Component { id: vacioComp; VextoEmptyState {} }
    Component { id: appComp; VextoCineApp { paginaInicial: paginaSimple } }
    Component { id: paginaSimple; Rectangle { color: "#222" } }
    Component { id: alertComp; VextoAlertOverlay {} }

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

    TestCase {
        name: "Shell"
        when: windowShown

        function init() { Idioma.establecerCodigo("en") }
        function cleanupTestCase() { Idioma.establecerCodigo("en") }

        function test_textFollowsTheLanguage() {
            const t = createTemporaryObject(textoComp, top, { texto: "INICIO" })
            compare(t.text, "HOME")
            Idioma.establecerCodigo("fr")
            compare(t.text, "ACCUEIL")
            Idioma.establecerCodigo("es")
            compare(t.text, "INICIO")
            const dato = createTemporaryObject(textoComp, top, { texto: "INICIO", traducir: false })
            Idioma.establecerCodigo("de")
            compare(dato.text, "INICIO")
            compare(t.text, "START")
        }

        function test_brandWordmark() {
            const t = createTemporaryObject(textoComp, top, { texto: " vexto dazir " })
            compare(t.text, "VEXTO DAZIR")
            verify(Qt.colorEqual(t.color, "#F6F8FC"))
        }

        function test_sidebarCollapsesBelow1120() {
            const nav = createTemporaryObject(navComp, top, { width: 1000, height: 700 })
            const barra = buscar(nav, "sidebar")
            tryCompare(barra, "width", 84)
            nav.width = 1300
            tryCompare(barra, "width", 220)
            nav.width = 1119
            tryCompare(barra, "width", 84)
        }

        function test_entriesSelectTabsAndCloseDetailPages() {
            const nav = createTemporaryObject(navComp, top, { width: 1366, height: 820 })
            waitForRendering(nav)
            const estado = nav.estado
            mouseClick(buscar(nav, "nav-SEARCH"))
            compare(estado.tabIndex, 2)
            compare(estado.selectedLabel, "SEARCH")

            mouseClick(buscar(nav, "nav-HOME"))
            nav.contentStack.push(paginaSimple)
            compare(nav.contentStack.depth, 2)
            mouseClick(buscar(nav, "nav-SEARCH"))
            compare(nav.contentStack.depth, 1)
            compare(estado.tabIndex, 2)

            mouseClick(buscar(nav, "nav-MY LIST"))
            compare(estado.tabIndex, 0)
            tryCompare(buscar(nav, "tabCatalogo"), "seccion", "MI LISTA")
            mouseClick(buscar(nav, "nav-HOME"))
            tryCompare(buscar(nav, "tabCatalogo"), "seccion", "INICIO")
            // Labels stay in English whatever the language.
            Idioma.establecerCodigo("de")
            mouseClick(buscar(nav, "nav-LIVE TV"))
            compare(estado.selectedLabel, "LIVE TV")
            compare(estado.tabIndex, 1)
        }

        // A pointer user sees the selected entry and the hovered one lit,
        // never the entry the keyboard was on before the click.
        function test_sidebarLightsNoOldKeyboardEntry() {
            const nav = createTemporaryObject(navComp, top, { width: 1366, height: 820 })
            waitForRendering(nav)
            const inicio = buscar(nav, "nav-HOME")
            const peliculas = buscar(nav, "nav-MOVIES")
            inicio.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Up)
            verify(inicio.activeFocus && Navegacion.teclado)
            mouseClick(peliculas)
            compare(nav.estado.selectedLabel, "MOVIES")
            mouseMove(nav, nav.width - 10, nav.height - 10)
            tryVerify(() => Qt.colorEqual(inicio.color, "transparent"), 1000, "HOME is " + inicio.color)
            // The keyboard goes on from the entry clicked.
            verify(peliculas.activeFocus)
            keyClick(Qt.Key_Down)
            verify(buscar(nav, "nav-SERIES").activeFocus)
        }

        function test_languageSwitchChangesTheShellAtOnce() {
            const nav = createTemporaryObject(navComp, top, { width: 1366, height: 820 })
            mouseClick(buscar(nav, "nav-SEARCH"))
            const tab = buscar(nav, "tabSearch")
            const textos = []
            function recoger(item) {
                if (item.texto !== undefined && item.text !== undefined)
                    textos.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    recoger(item.children[i])
            }
            recoger(tab)
            verify(textos.some(t => t.text === "FIND YOUR NEXT STORY"))
            Idioma.establecerCodigo("pt")
            verify(textos.some(t => t.text === "ENCONTRE SUA PRÓXIMA HISTÓRIA"))
            verify(!textos.some(t => t.text === "FIND YOUR NEXT STORY"))
            Idioma.establecerCodigo("es")
            verify(textos.some(t => t.text === "ENCUENTRA TU PRÓXIMA HISTORIA"))
        }

        function test_emptyStateButtonNeedsLabelAndAction() {
            const sinEtiqueta = createTemporaryObject(vacioComp, top, { width: 600, height: 400, titulo: "Buscar", accion: function() {} })
            verify(!buscar(sinEtiqueta, "emptyStateAction").visible)
            let corrida = false
            const completo = createTemporaryObject(vacioComp, top, { width: 600, height: 400, titulo: "Buscar", etiquetaAccion: "REINTENTAR", accion: function() { corrida = true } })
            const boton = buscar(completo, "emptyStateAction")
            verify(boton.visible)
            mouseClick(boton)
            verify(corrida)
        }

        function test_alertShowsTranslatedHeading() {
            const overlay = createTemporaryObject(alertComp, top)
            Alerta.mostrar("Añadido a Mi Lista")
            const card = buscar(overlay, "alertCard")
            verify(card.visible)
            compare(buscar(overlay, "alertHeading").text, "Done")
            Alerta.mostrar("No se pudo guardar el perfil.")
            compare(buscar(overlay, "alertHeading").text, "Attention")
        }

        function test_leftEdgeSwipeGoesBack() {
            const app = createTemporaryObject(appComp, top, { width: 1366, height: 820 })
            waitForRendering(app)
            app.rootStack.push(paginaSimple, {}, StackView.Immediate)
            compare(app.rootStack.depth, 2)
            // Starting too far right does nothing.
            mousePress(app, 200, 300)
            mouseMove(app, 300, 305)
            mouseRelease(app, 300, 305)
            compare(app.rootStack.depth, 2)
            // Steeper than allowed does nothing.
            mousePress(app, 20, 300)
            mouseMove(app, 70, 360)
            mouseRelease(app, 70, 360)
            compare(app.rootStack.depth, 2)
            mousePress(app, 20, 300)
            mouseMove(app, 45, 302)
            mouseMove(app, 80, 305)
            mouseMove(app, 200, 305)
            mouseRelease(app, 200, 305)
            tryCompare(app.rootStack, "depth", 1)
        }
    }
}
