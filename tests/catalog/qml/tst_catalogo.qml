import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Catalog

// The home catalogue without a reachable TMDB: every request is refused at
// once, so the movie load ends empty and the screen must offer a retry.
Item {
    id: top
    width: 1146
    height: 820

    Component { id: pantallaComp; CatalogoGridScreenRD {} }
    Component { id: miListaComp; PaginaMiLista {} }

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
    function visibleDeVerdad(item) {
        for (let i = item; i; i = i.parent)
            if (!i.visible)
                return false
        return true
    }

    TestCase {
        name: "Catalogo"
        when: windowShown

        function init() { Idioma.establecerCodigo("es") }

        function test_sinServidorMuestraErrorYReintenta() {
            const pantalla = createTemporaryObject(pantallaComp, top, { width: 1146, height: 820 })
            const spinner = buscar(pantalla, "cargandoCatalogo")
            const error = buscar(pantalla, "errorConexion")
            verify(visibleDeVerdad(spinner))
            verify(!visibleDeVerdad(error))

            tryVerify(() => visibleDeVerdad(error), 15000)
            verify(!visibleDeVerdad(spinner))
            verify(textos(error, []).indexOf("Sin conexión al servidor.") >= 0)
            const boton = buscar(error, "emptyStateAction")
            verify(visibleDeVerdad(boton))
            compare(boton.contentItem.text, "REINTENTAR")

            mouseClick(boton)
            verify(visibleDeVerdad(spinner))
            verify(!visibleDeVerdad(error))
            tryVerify(() => visibleDeVerdad(error), 15000)

            // The connection error covers every page, My List included.
            pantalla.mostrarSeccion("  my list ")
            tryCompare(pantalla, "seccion", "MI LISTA")
            verify(visibleDeVerdad(error))
            pantalla.mostrarSeccion("cualquier cosa")
            tryCompare(pantalla, "seccion", "INICIO")
        }

        function test_miListaVaciaMuestraElEstadoVacio() {
            const pantalla = createTemporaryObject(pantallaComp, top, { width: 1146, height: 820 })
            const pagina = createTemporaryObject(miListaComp, top, { width: 1146, height: 820, estado: pantalla.estado })
            const vacio = buscar(pagina, "miListaVacia")
            verify(visibleDeVerdad(vacio))
            verify(!buscar(pagina, "rejillaMiLista").visible)
            const vistos = textos(vacio, [])
            verify(vistos.indexOf("Tu lista está vacía") >= 0, vistos)
            verify(vistos.indexOf("Guarda películas y series para encontrarlas aquí rápidamente.") >= 0, vistos)
            Idioma.establecerCodigo("en")
            verify(textos(vacio, []).indexOf("Tu lista está vacía") < 0)
        }
    }
}
