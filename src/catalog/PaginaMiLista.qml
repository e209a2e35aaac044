import QtQuick
import Vexto.Shell
import Vexto.Catalog

// The My List page of the home catalogue: the saved titles as a poster grid,
// or the empty state. A click on a poster, or Enter, comes out as `abrir(celda)`.
FocusScope {
    id: pagina
    required property CatalogoGridStateRD estado

    signal abrir(var datos)

    function entrar(desdeElInicio) {
        if (!rejilla.visible || rejilla.count === 0)
            return false
        if (desdeElInicio || rejilla.currentIndex < 0)
            rejilla.currentIndex = 0
        rejilla.forceActiveFocus()
        return true
    }

    VextoEmptyState {
        objectName: "miListaVacia"
        anchors.fill: parent
        visible: rejilla.celdas.length === 0
        icon: "bookmark"
        titulo: "Tu lista está vacía"
        mensaje: "Guarda películas y series para encontrarlas aquí rápidamente."
    }

    RejillaPosters {
        id: rejilla
        objectName: "rejillaMiLista"
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32 - 14
        visible: celdas.length > 0
        focus: true
        celdas: pagina.estado ? pagina.estado.miLista : []
        columnas: pagina.estado ? pagina.estado.columnasMiLista(width - 14) : 4
        titulo: "MI LISTA"
        icono: "bookmark"
        onActivada: (celda) => pagina.abrir(celda)
    }
}
