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
