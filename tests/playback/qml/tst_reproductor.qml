import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Playback

// The player screen with nothing to play: the failure card at once, with the
// keyboard on REINTENTAR, the arrows and Tab between its two buttons, Enter
// and Space pressing them, Escape going back, and no key reaching the film.
Item {
    id: top
    width: 1280
    height: 720

    // The key map on its own, over an item that would hear any key it let through.
    Component {
        id: mapaComp
        FocusScope {
            id: fondo
            required property MapaTeclas mapa
            property int teclasPerdidas: 0
            focus: true
            Keys.onPressed: fondo.teclasPerdidas++
            MapaTeclasReproductor { objectName: "mapaSolo"; anchors.fill: parent; mapa: fondo.mapa }
        }
    }

    Component {
        id: pantallaComp
        ReproductorProScreen { width: 1280; height: 720; titulo: "El Faro de Cristal"; contenidoId: 101 }
    }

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
        name: "Reproductor"
        when: windowShown

        function init() { Idioma.establecerCodigo("es") }
        function cleanup() { Idioma.establecerCodigo("es") }

        function test_sinFuentesLaTarjetaTieneElTeclado() {
            const p = createTemporaryObject(pantallaComp, top)
            tryVerify(() => buscar(p, "falloReproductor") && buscar(p, "falloReproductor").visible)
            verify(p.estado.listo)
            verify(!buscar(p, "controlesReproductor").visible)
            verify(!buscar(p, "selectorPistas").visible)
            let reintentar = buscar(p, "botonReintentar")
            let volver = buscar(p, "botonVolverFallo")
            tryCompare(reintentar, "activeFocus", true)
            compare(buscar(p, "motivoFallo").text, "No hay fuentes disponibles para este contenido.")

            // Arrows and Tab go from one button to the other and back.
            for (const tecla of [Qt.Key_Right, Qt.Key_Left, Qt.Key_Down, Qt.Key_Up, Qt.Key_Tab, Qt.Key_Backtab]) {
                const antes = reintentar.activeFocus
                keyClick(tecla)
                compare(reintentar.activeFocus, !antes, "key " + tecla)
                compare(volver.activeFocus, antes, "key " + tecla)
            }
            verify(reintentar.activeFocus)

            // The film under the card hears nothing.
            const volumen = p.estado.volumen
            keyClick(Qt.Key_M)
            keyClick(Qt.Key_F)
            compare(p.estado.volumen, volumen)
            verify(!p.estado.pantallaCompleta)

            // Enter and Space press REINTENTAR: a new search, which with no
            // stream ends on the card again, the keyboard on REINTENTAR.
            const cambios = createTemporaryQmlObject("import QtTest; SignalSpy {}", top)
            cambios.target = p.estado.fallo
            cambios.signalName = "cambiado"
            keyClick(Qt.Key_Return)
            compare(cambios.count, 2)
            tryVerify(() => buscar(p, "botonReintentar") && buscar(p, "botonReintentar").activeFocus)
            keyClick(Qt.Key_Space)
            compare(cambios.count, 4)
            verify(p.estado.fallo.visible)
            tryVerify(() => buscar(p, "botonReintentar") && buscar(p, "botonReintentar").activeFocus)

            // Space on VOLVER closes the player without a result.
            const cerrado = createTemporaryQmlObject("import QtTest; SignalSpy {}", top)
            cerrado.target = p
            cerrado.signalName = "cerrado"
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Space)
            compare(cerrado.count, 1)
            compare(cerrado.signalArguments[0][0], false)
        }

        function test_laTarjetaHablaElIdiomaDeLaInterfaz() {
            Idioma.establecerCodigo("en")
            const p = createTemporaryObject(pantallaComp, top)
            tryVerify(() => buscar(p, "falloReproductor") && buscar(p, "falloReproductor").visible)
            compare(buscar(p, "motivoFallo").text, "No sources available for this content.")
            compare(buscar(p, "botonReintentar").contentItem.text, "RETRY")
            compare(buscar(p, "botonVolverFallo").contentItem.text, "BACK")
            Idioma.establecerCodigo("de")
            compare(buscar(p, "botonVolverFallo").contentItem.text, "ZURÜCK")

            // The pointer presses the buttons too.
            const cerrado = createTemporaryQmlObject("import QtTest; SignalSpy {}", top)
            cerrado.target = p
            cerrado.signalName = "cerrado"
            mouseClick(buscar(p, "botonVolverFallo"))
            compare(cerrado.count, 1)
        }

        // Shown, the map takes the keyboard and keeps every key; "?" and
        // Escape close it; Down and Up scroll a list that does not fit.
        function test_elMapaDeTeclasTieneElTeclado() {
            const p = createTemporaryObject(pantallaComp, top)
            tryVerify(() => buscar(p, "botonReintentar") && buscar(p, "botonReintentar").activeFocus)
            const m = createTemporaryObject(mapaComp, top, { width: 640, height: 220, mapa: p.estado.mapaTeclas })
            m.forceActiveFocus()
            verify(!buscar(m, "mapaSolo").visible)
            keyClick(Qt.Key_A)
            compare(m.teclasPerdidas, 1)

            p.estado.mapaTeclas.mostrar()
            const vista = buscar(m, "mapaSolo")
            tryVerify(() => vista.visible && vista.activeFocus)
            const lista = buscar(m, "listaMapaTeclas")
            tryVerify(() => lista.contentHeight > lista.height)
            for (const tecla of [Qt.Key_Space, Qt.Key_M, Qt.Key_Left, Qt.Key_Tab, Qt.Key_Return, Qt.Key_F])
                keyClick(tecla)
            compare(m.teclasPerdidas, 1)
            verify(p.estado.mapaTeclas.visible)
            const arriba = lista.contentY
            keyClick(Qt.Key_Down)
            verify(lista.contentY > arriba)
            keyClick(Qt.Key_Up)
            compare(lista.contentY, arriba)
            keyClick(Qt.Key_Up) // at the top already
            compare(lista.contentY, arriba)

            keyClick(Qt.Key_Question)
            verify(!p.estado.mapaTeclas.visible)
            verify(!vista.visible)
            p.estado.mapaTeclas.mostrar()
            tryVerify(() => vista.activeFocus)
            keyClick(Qt.Key_Escape)
            verify(!p.estado.mapaTeclas.visible)
            compare(m.teclasPerdidas, 1)
        }

        // The rows read in the interface language.
        function test_elMapaDeTeclasHablaElIdiomaDeLaInterfaz() {
            Idioma.establecerCodigo("fr")
            const p = createTemporaryObject(pantallaComp, top)
            const m = createTemporaryObject(mapaComp, top, { width: 900, height: 700, mapa: p.estado.mapaTeclas })
            p.estado.mapaTeclas.mostrar()
            tryVerify(() => buscar(m, "mapaSolo").visible)
            compare(buscar(m, "teclasMapa").text, "Espace")
            compare(buscar(m, "accionMapa").text, "Lire ou mettre en pause")
            Idioma.establecerCodigo("it")
            compare(buscar(m, "accionMapa").text, "Riproduci o metti in pausa")
        }

        function test_escapeCierraSinResultado() {
            const p = createTemporaryObject(pantallaComp, top)
            tryCompare(p.estado, "listo", true)
            const cerrado = createTemporaryQmlObject("import QtTest; SignalSpy {}", top)
            cerrado.target = p
            cerrado.signalName = "cerrado"
            p.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(cerrado.count, 1)
            compare(cerrado.signalArguments[0][0], false)
        }
    }
}
