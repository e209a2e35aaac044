import QtQuick
import QtTest
import Vexto.Shell
import Vexto.LiveTv
import Vexto.Pruebas

// The guide page with the keyboard and the mouse: the arrows move the focus
// through channels and programmes, PageDown/PageUp a page of rows, Ctrl+arrows
// a day, Home back to now; Enter or a click on what is on air asks the tab to
// play its channel, on what is not yet it does nothing.
Item {
    id: raiz
    width: 1280
    height: 800

    EscenarioTv { id: escenario }
    TvScreenState { id: tv }

    Component {
        id: paginaComp
        GuiaTvScreen { anchors.fill: parent; estado: tv }
    }
    SignalSpy { id: abiertos; signalName: "abrirCanal" }

    TestCase {
        name: "GuiaTv"
        when: windowShown

        function initTestCase() {
            escenario.instalar(60)
            tv.iniciar()
            tryVerify(() => !tv.cargando && tv.guia.disponible, 10000)
        }
        function cleanupTestCase() { escenario.quitar() }
        function init() { abiertos.clear() }

        function abrir(fila) {
            const pagina = createTemporaryObject(paginaComp, raiz, { filaInicial: fila })
            abiertos.target = pagina
            tryVerify(() => pagina.activeFocus)
            return pagina
        }
        function texto(pagina, nombre) { return findChild(pagina, nombre).text }

        function test_teclas() {
            const pagina = abrir(2)
            const modelo = tv.guia
            compare(modelo.filaActual, 2)
            verify(modelo.focoEnEmision)
            const ahora = modelo.focoInicioMs
            compare(texto(pagina, "tituloEnfocado"), modelo.programaEnfocado.titulo)
            verify(findChild(pagina, "lineaAhora").visible)

            keyClick(Qt.Key_Down)
            compare(modelo.filaActual, 3)
            compare(modelo.focoInicioMs, ahora)
            keyClick(Qt.Key_Right)
            compare(modelo.focoInicioMs, ahora + 1800000)
            verify(!modelo.focoEnEmision)
            keyClick(Qt.Key_Return)
            compare(abiertos.count, 0)
            keyClick(Qt.Key_Left)
            verify(modelo.focoEnEmision)
            keyClick(Qt.Key_Return)
            compare(abiertos.count, 1)
            compare(abiertos.signalArguments[0][0], 3)

            // A page of rows, and the list follows the focus.
            const filas = findChild(pagina, "filasGuia")
            keyClick(Qt.Key_PageDown)
            compare(modelo.filaActual, 3 + modelo.filasPorPagina)
            verify(modelo.filasPorPagina >= 3)
            tryVerify(() => filas.contentY > 0)
            const fila = filas.itemAtIndex(modelo.filaActual)
            verify(fila !== null && fila.y + fila.height <= filas.contentY + filas.height + 1)
            keyClick(Qt.Key_PageUp)
            compare(modelo.filaActual, 3)

            // Days, shown in the interface language.
            keyClick(Qt.Key_Right, Qt.ControlModifier)
            compare(modelo.dia, "Mañana")
            compare(texto(pagina, "diaGuia"), Idioma.traducir("Mañana", Idioma.codigo))
            compare(modelo.focoInicioMs, ahora + 24 * 3600000)
            keyClick(Qt.Key_Home)
            compare(modelo.dia, "Hoy")
            compare(modelo.focoInicioMs, ahora)
        }

        function test_clicEnLoQueEstaEnEmision() {
            const pagina = abrir(0)
            const modelo = tv.guia
            const filas = findChild(pagina, "filasGuia")
            tryVerify(() => filas.itemAtIndex(4) !== null)
            const fila = filas.itemAtIndex(4)
            const x = pagina.anchoCanales + (modelo.ahoraMs - modelo.inicioVentanaMs) * pagina.escala
            // Half an hour later: focused, not played.
            mouseClick(fila, x + 1800000 * pagina.escala, fila.height / 2)
            compare(modelo.filaActual, 4)
            verify(!modelo.focoEnEmision)
            compare(abiertos.count, 0)
            mouseClick(fila, x, fila.height / 2)
            compare(abiertos.count, 1)
            compare(abiertos.signalArguments[0][0], 4)
        }
    }
}
