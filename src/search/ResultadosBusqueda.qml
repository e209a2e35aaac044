import QtQuick
import Vexto.Shell
import Vexto.Search

// What the search tab shows while the field holds a query: a spinner while
// searching, the results message when there is one, or the grid of cards
// (width / 190 columns, 3 to 8; cards 0.62 as wide as high; 18 pixels
// between rows, 14 between columns). Arrows move through the grid, Enter
// opens the current card, Up from the first row goes back to the field.
FocusScope {
    id: pagina
    required property SearchScreenState estado
    property string textoSerie
    property string textoPelicula

    signal abrir(var registro)
    signal salirArriba()
    // The grid is dragged: the field gives up the keyboard.
    signal arrastrada()

    readonly property alias rejilla: rejilla
    readonly property int columnas: estado.columnasResultados(rejilla.anchoUtil)
    readonly property bool muestraRejilla: !estado.buscando && estado.mensajeResultados.length === 0

    // Gives the keyboard to the grid (or to the retry of a failed search);
    // false when it shows nothing to press.
    function entrar() {
        if (mensaje.visible && mensaje.muestraBoton) {
            mensaje.boton.forceActiveFocus()
            return true
        }
        if (!muestraRejilla || rejilla.count === 0)
            return false
        rejilla.forceActiveFocus()
        if (rejilla.currentIndex < 0)
            rejilla.currentIndex = 0
        return true
    }

    VextoSpinner {
        objectName: "buscando"
        anchors.centerIn: parent
        size: 44
        // Stepped: no frame in flight holds back the one with the results.
        pasos: 12
        visible: pagina.estado.buscando
    }
    VextoEmptyState {
        id: mensaje
        objectName: "mensajeResultados"
        anchors.fill: parent
        visible: !pagina.estado.buscando && pagina.estado.mensajeResultados.length > 0
        icon: pagina.estado.busquedaFallida ? "refresh" : "search"
        titulo: pagina.estado.mensajeResultados
        etiquetaAccion: pagina.estado.busquedaFallida ? "REINTENTAR" : ""
        accion: function() { pagina.estado.reintentarBusqueda() }
    }

    GridView {
        id: rejilla
        objectName: "rejillaResultados"
        // Each cell carries its gaps, so the grid reaches past the last column by them.
        readonly property real anchoUtil: pagina.width - 64
        readonly property real anchoTarjeta: Math.floor((anchoUtil - (pagina.columnas - 1) * 14) / pagina.columnas)
        x: 32
        width: anchoUtil + 14
        height: parent.height
        visible: pagina.muestraRejilla
        model: pagina.estado.resultados
        cellWidth: anchoTarjeta + 14
        cellHeight: Math.round(anchoTarjeta / 0.62) + 18
        cacheBuffer: 600
        reuseItems: true
        topMargin: 8
        bottomMargin: 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        // No highlight of its own (the card draws the ring); the view still
        // scrolls to keep the current card in sight.
        highlightMoveDuration: 120
        onDraggingChanged: if (dragging) pagina.arrastrada()
        // A new search starts at the top, on its first card.
        Connections {
            target: pagina.estado.resultados
            function onModelReset() {
                rejilla.currentIndex = rejilla.count > 0 ? 0 : -1
                rejilla.positionViewAtBeginning()
            }
        }

        delegate: TarjetaBusqueda {
            required property int index
            required property var model
            width: rejilla.anchoTarjeta
            height: rejilla.cellHeight - 18
            imagen: model.imagen
            titulo: model.titulo
            calificacion: model.calificacion
            esSerie: model.esSerie
            textoTipo: esSerie ? pagina.textoSerie : pagina.textoPelicula
            resaltada: GridView.isCurrentItem && rejilla.activeFocus
            onActivada: pagina.abrir(model.registro)
        }

        Keys.onUpPressed: (evento) => {
            if (currentIndex < pagina.columnas)
                pagina.salirArriba()
            else
                moveCurrentIndexUp()
        }
        Keys.onReturnPressed: if (currentIndex >= 0) pagina.abrir(pagina.estado.resultados.registro(currentIndex))
        Keys.onEnterPressed: if (currentIndex >= 0) pagina.abrir(pagina.estado.resultados.registro(currentIndex))
    }
}
