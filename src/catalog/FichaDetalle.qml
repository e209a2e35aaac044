import QtQuick
import Vexto.Shell

// The line under a detail page's title: the rating, then whichever of year,
// seasons, running time and genres are known, set apart by dots; it wraps
// on a narrow page.
Flow {
    id: ficha

    property string valoracion
    property string anio
    // Translated ("3 temporadas"); "" for a movie.
    property string temporadas
    property string duracion
    // As TMDB writes them, in the language asked for.
    property string generos

    readonly property var piezas: [
        { texto: ficha.anio, traducir: false, nombre: "anioDetalle" },
        { texto: ficha.temporadas, traducir: true, nombre: "numeroTemporadas" },
        { texto: ficha.duracion, traducir: false, nombre: "duracionDetalle" },
        { texto: ficha.generos, traducir: false, nombre: "generosDetalle" }
    ].filter(p => p.texto !== "")

    spacing: 10

    Row {
        spacing: 6
        height: 24
        VextoIcon { name: "star"; size: 18; color: "#F5C518"; anchors.verticalCenter: parent.verticalCenter }
        Text {
            texto: ficha.valoracion
            traducir: false
            font.pixelSize: 16
            color: Theme.textDim
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Repeater {
        model: ficha.piezas
        delegate: Row {
            required property var modelData
            spacing: 10
            height: 24
            Text { texto: "•"; traducir: false; font.pixelSize: 16; color: Theme.textMuted; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: modelData.nombre
                texto: modelData.texto
                traducir: modelData.traducir
                font.pixelSize: 16
                color: Theme.textDim
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
