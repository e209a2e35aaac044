import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Catalog

// The home rows with an ordinary mouse: arrows at a row's ends while the
// pointer is over it, a page of whole cards per click; Shift+wheel and a
// sideways wheel (a touchpad) move the row, the plain wheel the page around
// it; a clicked card becomes the row's current card with the focus, the row
// staying where it was.
Item {
    id: raiz
    width: 900
    height: 700

    readonly property var tarjetas: Array.from({ length: 30 }, (_, i) => ({
        registro: { id: i, title: "T" + i }, imagen: "", calificacion: "7.0", titulo: "T" + i, esSerie: false
    }))

    Component {
        id: filaComp
        FilaPosters {
            width: 900
            clave: "FILA"
            tipoSeccion: "fila"
            posiciones: ({})
            tarjetas: raiz.tarjetas
        }
    }
    // A page of rows, as the home page lays them out.
    Component {
        id: paginaComp
        ListView {
            id: pagina
            width: 900
            height: 700
            model: 6
            spacing: 34
            boundsBehavior: Flickable.StopAtBounds
            delegate: FilaPosters {
                required property int index
                objectName: "fila" + index
                width: pagina.width
                clave: "FILA" + index
                tipoSeccion: "fila"
                posiciones: ({})
                tarjetas: raiz.tarjetas
            }
        }
    }
    SignalSpy { id: abiertas; signalName: "abrir" }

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
    // Width of a card and its gap.
    function paso(fila) { return fila.itemAtIndex(0).width + fila.spacing }

    TestCase {
        name: "RatonCatalogo"
        when: windowShown

        function init() { abiertas.clear() }

        function test_flechasPasanUnaPaginaDeTarjetas() {
            const fila = createTemporaryObject(filaComp, raiz)
            waitForRendering(fila)
            const atras = buscar(fila, "flechaAtras")
            const adelante = buscar(fila, "flechaAdelante")
            // No arrows until the pointer is over the row.
            verify(!atras.visible && !adelante.visible)
            mouseMove(fila, 450, 100)
            tryVerify(() => adelante.visible)
            verify(!atras.visible, "nothing before the first card")

            // 900 wide less the margins holds 4 whole cards of 164 + 12.
            const p = paso(fila)
            const porPagina = Math.floor((fila.width - fila.leftMargin - fila.rightMargin + fila.spacing) / p)
            compare(porPagina, 4)
            mouseClick(adelante)
            tryCompare(fila, "contentX", fila.inicioX + porPagina * p)
            // A card's start at the row's left edge: the first card of the new page.
            compare(fila.indexAt(fila.contentX + fila.leftMargin + 1, 10), porPagina)
            tryVerify(() => atras.visible)
            mouseClick(adelante)
            tryCompare(fila, "contentX", fila.inicioX + 2 * porPagina * p)
            mouseClick(atras)
            tryCompare(fila, "contentX", fila.inicioX + porPagina * p)
            compare(abiertas.count, 0, "an arrow opens nothing")

            // At the end the forward arrow goes away, and the row stops at its end.
            for (let i = 0; i < 10 && adelante.visible; ++i) {
                mouseClick(adelante)
                wait(220)
            }
            tryCompare(fila, "contentX", fila.finX)
            tryVerify(() => !adelante.visible)
            verify(atras.visible)
        }

        function test_ruedaVerticalParaLaPaginaYLateralParaLaFila() {
            const pagina = createTemporaryObject(paginaComp, raiz)
            waitForRendering(pagina)
            const fila = pagina.itemAtIndex(0)
            const x0 = fila.contentX

            // Shift+wheel moves the row, not the page.
            mouseWheel(fila, 400, 100, 0, -120, Qt.NoButton, Qt.ShiftModifier)
            tryVerify(() => fila.contentX > x0 + 100)
            compare(pagina.contentY, 0)
            // A sideways wheel or touchpad too, either way.
            const x1 = fila.contentX
            mouseWheel(fila, 400, 100, -120, 0)
            tryVerify(() => fila.contentX > x1 + 100)
            mouseWheel(fila, 400, 100, 120, 0)
            tryCompare(fila, "contentX", x1)
            compare(pagina.contentY, 0)

            // The plain wheel over a row scrolls the page; the row stays,
            // also for a touchpad's vertical swipe that drifts a little sideways.
            mouseWheel(fila, 400, 100, 0, -120)
            tryVerify(() => pagina.contentY > 0)
            compare(fila.contentX, x1)
            const y1 = pagina.contentY
            mouseWheel(fila, 400, 100, -3, -40)
            tryVerify(() => pagina.contentY > y1)
            compare(fila.contentX, x1)
        }

        function test_tarjetaPulsadaEsLaActual() {
            const fila = createTemporaryObject(filaComp, raiz)
            waitForRendering(fila)
            abiertas.target = fila
            fila.contentX = fila.inicioX + 3 * paso(fila) + 40
            const x = fila.contentX
            tryVerify(() => fila.itemAtIndex(5) !== null)
            const tarjeta = fila.itemAtIndex(5)
            mouseClick(tarjeta, 20, 20)
            compare(abiertas.count, 1)
            compare(abiertas.signalArguments[0][0].titulo, "T5")
            compare(fila.currentIndex, 5)
            verify(tarjeta.activeFocus, "the keyboard goes on from the clicked card")
            compare(fila.contentX, x, "the row stays where it was")
        }
    }
}
