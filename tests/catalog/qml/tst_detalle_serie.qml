import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Catalog

// A series' page whose details cannot be loaded (an id TMDB does not know,
// or no TMDB at all): the spinner gives way to the error view, and its retry
// goes back to the spinner. The next episode known late reaches the player
// the page opened, while it is open.
Item {
    id: top
    width: 1146
    height: 820

    Component { id: paginaComp; DetalleSerieScreen {} }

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
    function textos(item, lista) {
        if (item.texto !== undefined && item.text !== undefined && item.visible)
            lista.push(item.text)
        for (let i = 0; i < item.children.length; ++i)
            textos(item.children[i], lista)
        return lista
    }

    TestCase {
        name: "DetalleSerie"
        when: windowShown

        function init() { Idioma.establecerCodigo("es") }

        function test_elSiguienteEpisodioLlegaAlReproductorAbierto() {
            const pagina = createTemporaryObject(paginaComp, top, { serie: { id: 987654321, name: "Desconocida" } })
            const reproductor = createTemporaryQmlObject(
                "import QtQuick; QtObject { property var siguienteEpisodio: ({}) }", top)
            pagina.reproductorAbierto = reproductor
            pagina.estado.siguienteEpisodioConocido({ temporada: 2, episodio: 1, nombre: "El regreso", imagen: "" })
            compare(reproductor.siguienteEpisodio.temporada, 2)
            compare(reproductor.siguienteEpisodio.nombre, "El regreso")
            pagina.reproductorTerminado(false)
            pagina.estado.siguienteEpisodioConocido({ temporada: 3, episodio: 1, nombre: "", imagen: "" })
            compare(reproductor.siguienteEpisodio.temporada, 2)
        }

        function test_errorYReintento() {
            const pagina = createTemporaryObject(paginaComp, top, {
                width: 1146, height: 820,
                serie: { id: 987654321, name: "Desconocida" },
                temporadaInicial: undefined,
                episodioInicial: undefined,
                reproducirDirecto: false
            })
            verify(pagina)
            compare(pagina.estado.temporadaSeleccionada, -1)
            const spinner = buscar(pagina, "cargandoSerie")
            const error = buscar(pagina, "errorSerie")
            verify(spinner.visible)
            tryVerify(() => error.visible, 15000)
            verify(!spinner.visible)
            verify(!buscar(pagina, "contenidoSerie").visible)
            verify(textos(error, []).indexOf("No se pudo cargar esta serie.") >= 0)
            const boton = buscar(error, "reintentarSerie")
            compare(boton.contentItem.text, "REINTENTAR")
            mouseClick(boton)
            verify(spinner.visible)
            tryVerify(() => error.visible, 15000)
        }
    }
}
