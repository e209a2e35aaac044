import QtQuick
import Vexto.Shell
import Vexto.Catalog

// A top-10 carousel: pages a fifth-ish of the width wide; each item shows its
// rank behind a square picture and shrinks slightly with its distance from
// the current page. Items: [{registro, rango, imagen, margenImagen}]; a click
// or Enter comes out as `abrir(item)`.
FilaHorizontal {
    id: carrusel
    tipo: "top10"
    readonly property real anchoItem: Math.max(160, Math.round(width * 0.22))
    readonly property real ladoImagen: anchoItem - 84 - 10
    readonly property real posicionPagina: (contentX + leftMargin) / anchoItem
    height: ladoImagen + 14
    spacing: 0
    snapMode: ListView.SnapToItem

    delegate: Item {
        id: itemTop
        objectName: "itemTop"
        required property var modelData
        required property int index
        width: carrusel.anchoItem
        height: carrusel.height

        readonly property bool resaltado: carrusel.resaltada(ListView.isCurrentItem)
        Item {
            anchors.fill: parent
            scale: itemTop.resaltado ? 1.04 : 1 - 0.035 * Math.min(1, Math.abs(itemTop.index - carrusel.posicionPagina))

            Rectangle {
                id: cuadro
                x: itemTop.modelData.margenImagen
                y: parent.height - height - 6
                width: carrusel.ladoImagen
                height: carrusel.ladoImagen
                radius: 12
                color: Theme.card
                VextoIcon {
                    anchors.centerIn: parent
                    visible: imagen.fallo
                    name: "film"
                    size: 44
                    color: Theme.textMuted
                }
                ImagenRemota {
                    id: imagen
                    anchors.fill: parent
                    url: itemTop.modelData.imagen
                }
                Esquinas { radio: cuadro.radius }
                Rectangle {
                    anchors.fill: parent
                    radius: cuadro.radius
                    color: "transparent"
                    border.width: itemTop.resaltado ? 3 : 2
                    border.color: Theme.accent
                    visible: zona.containsMouse || itemTop.resaltado
                }
            }
            // In front of the picture's left edge, so the whole rank shows;
            // never taller than the row, whose heading sits right above it.
            NumeroTop {
                objectName: "numeroTop"
                x: 0
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                altoMaximo: carrusel.height - 2
                rango: itemTop.modelData.rango
            }
        }
        MouseArea {
            id: zona
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                carrusel.elegir(itemTop.index)
                carrusel.abrir(itemTop.modelData)
            }
        }
    }
}
