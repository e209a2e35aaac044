import QtQuick
import Vexto.Shell
import Vexto.Catalog

// A grid of posters under a section header: `celdas` [{registro, imagen}] in
// their order, `columnas` across with 14-pixel gaps, each poster 0.66 as wide
// as it is high. A click comes out as `activada(celda)`. Place it with its
// right edge 14 pixels past the last column's: each cell carries its gap.
// The arrows move the current cell (Left from the first column, and Up from
// the first row, are left to the parents), Enter opens it.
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
    keyNavigationEnabled: false
    Keys.onLeftPressed: (evento) => { evento.accepted = mover(currentIndex % columnas > 0, -1) }
    Keys.onRightPressed: (evento) => { evento.accepted = mover(currentIndex % columnas < columnas - 1, 1) }
    Keys.onUpPressed: (evento) => { evento.accepted = mover(true, -columnas) }
    Keys.onDownPressed: (evento) => { evento.accepted = mover(true, columnas) }
    Keys.onReturnPressed: if (currentIndex >= 0 && currentIndex < count) rejilla.activada(celdas[currentIndex])
    Keys.onEnterPressed: if (currentIndex >= 0 && currentIndex < count) rejilla.activada(celdas[currentIndex])
    function mover(permitido, paso) {
        const i = currentIndex + paso
        if (!permitido || i < 0 || i >= count)
            return false
        currentIndex = i
        return true
    }
    // A cell clicked: current, with the focus, and the grid left where it is.
    function elegir(indice) {
        const y = contentY
        currentIndex = indice
        contentY = y
        if (currentItem)
            currentItem.forceActiveFocus(Qt.MouseFocusReason)
    }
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
        required property int index
        width: rejilla.cellWidth
        height: rejilla.cellHeight
        anchoPoster: rejilla.anchoPoster
        altoPoster: rejilla.cellHeight - 14
        imagen: modelData.imagen
        titulo: modelData.registro.title || modelData.registro.name || ""
        resaltada: GridView.isCurrentItem && rejilla.activeFocus && Navegacion.teclado
        onActivada: {
            rejilla.elegir(index)
            rejilla.activada(modelData)
        }
    }
}
