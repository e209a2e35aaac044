import QtQuick
import Vexto.Shell
import Vexto.Search

// A discovery row: a section header over a horizontal list of cards 126
// pixels wide, 12 apart, in a band 230 pixels high. Not shown without cards.
// Left and Right move through the cards when it has the focus, Enter opens
// the current one; Up and Down leave it (salirArriba, salirAbajo).
FocusScope {
    id: fila
    property string titulo
    property string icono
    property ModeloTarjetasBusqueda modelo
    property string textoSerie
    property string textoPelicula
    readonly property alias lista: lista

    signal abrir(var registro)
    signal salirArriba()
    signal salirAbajo()

    // The height follows the cards, not `visible`, which a hidden tab
    // clears too: the rows below would shift while the tab is away.
    readonly property bool conTarjetas: modelo !== null && modelo.count > 0
    visible: conTarjetas
    height: conTarjetas ? cabecera.height + 14 + 230 : 0
    width: parent ? parent.width : 0

    VextoSectionHeader {
        id: cabecera
        x: 32
        width: parent.width - 64
        titulo: fila.titulo
        icon: fila.icono
    }
    ListView {
        id: lista
        objectName: "filaDescubrimiento"
        y: cabecera.height + 14
        width: parent.width
        height: 230
        focus: true
        orientation: ListView.Horizontal
        spacing: 12
        leftMargin: 32
        rightMargin: 32
        cacheBuffer: 400
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 160
        highlightRangeMode: ListView.NoHighlightRange
        model: fila.modelo
        keyNavigationEnabled: true
        delegate: TarjetaBusqueda {
            required property var model
            width: 126
            height: 230
            imagen: model.imagen
            titulo: model.titulo
            calificacion: model.calificacion
            esSerie: model.esSerie
            textoTipo: esSerie ? fila.textoSerie : fila.textoPelicula
            resaltada: ListView.isCurrentItem && lista.activeFocus
            onActivada: fila.abrir(model.registro)
        }
        Keys.onUpPressed: fila.salirArriba()
        Keys.onDownPressed: fila.salirAbajo()
        Keys.onReturnPressed: if (currentIndex >= 0) fila.abrir(fila.modelo.registro(currentIndex))
        Keys.onEnterPressed: if (currentIndex >= 0) fila.abrir(fila.modelo.registro(currentIndex))
    }
}
