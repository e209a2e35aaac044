import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Playback

// The player screen with nothing to play: controls at once, the time labels,
// a tap that hides and shows the controls, and keys handed to the state.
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

        function test_controlesSinFuentes() {
            const p = createTemporaryObject(pantallaComp, top)
            tryCompare(p.estado, "listo", true)
            const controles = buscar(p, "controlesReproductor")
            verify(controles.visible)
            compare(buscar(p, "etiquetaPosicion").text, "00:00")
            compare(buscar(p, "etiquetaDuracion").text, "00:00")
            compare(buscar(p, "deslizadorBusqueda").to, 1)
            verify(!buscar(p, "selectorPistas").visible)

            // A tap on the picture hides the controls; the next one brings them back.
            mouseClick(p, 200, 360)
            tryCompare(controles, "visible", false)
            mouseClick(p, 200, 360)
            tryCompare(controles, "visible", true)

            p.forceActiveFocus()
            keyClick(Qt.Key_M)
            compare(p.estado.volumen, 0)
            keyClick(Qt.Key_Up)
            compare(p.estado.volumen, 5)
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
