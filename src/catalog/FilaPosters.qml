import QtQuick
import Vexto.Shell
import Vexto.Catalog

// A section's row of poster cards. Cards: [{registro, imagen, calificacion,
// titulo, esSerie}]; a click or Enter comes out as `abrir(card)`.
FilaHorizontal {
    id: filaPosters
    tipo: "fila"
    height: 296
    centroFlechas: 123

    readonly property string textoSerie: Idioma.traducir("SERIE", Idioma.codigo)
    readonly property string textoPelicula: Idioma.traducir("PELÍCULA", Idioma.codigo)

    delegate: TarjetaPoster {
        required property var modelData
        required property int index
        imagen: modelData.imagen
        titulo: modelData.titulo
        calificacion: modelData.calificacion
        esSerie: modelData.esSerie
        textoTipo: esSerie ? filaPosters.textoSerie : filaPosters.textoPelicula
        resaltada: filaPosters.resaltada(ListView.isCurrentItem)
        onActivada: {
            filaPosters.elegir(index)
            filaPosters.abrir(modelData)
        }
    }
}
