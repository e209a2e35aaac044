import QtQuick
import Vexto.Shell
import Vexto.Catalog

// A grid of posters under a section header: `celdas` [{registro, imagen}] in
// their order, `columnas` across with 14-pixel gaps, each poster 0.66 as wide
// as it is high. A click comes out as `activada(celda)`. Place it with its
// right edge 14 pixels past the last column's: each cell carries its gap.
GridView {
    id: rejilla
    property var celdas: []
    property int columnas: 4
    property string titulo
    property string icono: "bookmark"

    signal activada(var celda)

    readonly property real anchoPoster: Math.floor((width - columnas * 14) / columnas)
    cellWidth: anchoPoster + 14
    cellHeight: Math.round(anchoPoster / 0.66) + 14
    model: celdas
    reuseItems: true
    cacheBuffer: 400
    boundsBehavior: Flickable.StopAtBounds
    topMargin: 28
    bottomMargin: 26
    header: Item {
        width: rejilla.width - 14
        height: 34 + 20
        VextoSectionHeader {
            width: parent.width
            titulo: rejilla.titulo
            icon: rejilla.icono
        }
    }
    delegate: CeldaPoster {
        required property var modelData
        width: rejilla.cellWidth
        height: rejilla.cellHeight
        anchoPoster: rejilla.anchoPoster
        altoPoster: rejilla.cellHeight - 14
        imagen: modelData.imagen
        titulo: modelData.registro.title || modelData.registro.name || ""
        onActivada: rejilla.activada(modelData)
    }
}
