import QtQuick
import Vexto.Shell
import Vexto.Catalog

// The continue-watching row: its header and the wide cards. Cards:
// [{registro, imagen, titulo, fraccion, idProgreso}]; nothing is drawn
// without any. A click or Enter comes out as `abrir(card)`.
Column {
    id: fila
    property var tarjetas: []

    signal abrir(var datos)

    // The height follows the cards, not `visible` (which a hidden page clears too).
    readonly property bool conTarjetas: !!tarjetas && tarjetas.length > 0
    visible: conTarjetas
    height: conTarjetas ? implicitHeight : 0
    spacing: 16

    VextoSectionHeader {
        x: 32
        width: parent.width - 64
        titulo: "CONTINUAR VIENDO"
        icon: "play-circle"
    }
    FilaTeclado {
        id: lista
        width: parent.width
        height: 206
        focus: true
        flechas: true
        highlightFollowsCurrentItem: false
        centroFlechas: 90
        spacing: 12
        leftMargin: 32
        rightMargin: 32
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: fila.tarjetas
        delegate: TarjetaContinuar {
            required property var modelData
            required property int index
            // A pooled card may briefly hold no record while the row shrinks.
            imagen: modelData?.imagen ?? ""
            titulo: modelData?.titulo ?? ""
            fraccion: modelData?.fraccion ?? 0
            resaltada: lista.resaltada(ListView.isCurrentItem)
            onActivada: {
                lista.elegir(index)
                fila.abrir(modelData)
            }
        }
        onAbrir: (datos) => fila.abrir(datos)
    }
}
