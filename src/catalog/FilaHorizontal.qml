import QtQuick
import Vexto.Catalog

// A horizontal row of a catalogue page whose scroll position outlives its
// delegate: positions are kept by section key in `posiciones` (the page's),
// and new cards for the same section leave the row where it was (and its
// current card). The page's model hands over new cards only when they really
// changed.
FilaTeclado {
    id: fila
    // The section shown, and its kind: a reused section may hand over the
    // other kind for a moment, before its loader switches rows.
    property string clave
    property string tipoSeccion
    // The kind this row draws ("fila" or "top10").
    property string tipo
    property var tarjetas: []
    property var posiciones: null
    // The key whose position contentX holds; empty while the model is swapped.
    property string claveMostrada

    function posicionGuardada() {
        return posiciones && posiciones[clave] !== undefined ? posiciones[clave] : -leftMargin
    }
    function actualizar() {
        if (tipoSeccion !== tipo || !tarjetas || tarjetas.length === undefined)
            return
        const mismaFila = claveMostrada === clave
        const destino = mismaFila ? contentX : posicionGuardada()
        const actual = mismaFila ? currentIndex : 0
        // Swapping the model resets the position: not to be remembered.
        claveMostrada = ""
        model = tarjetas
        if (actual > 0)
            currentIndex = Math.min(actual, count - 1)
        contentX = destino
        claveMostrada = clave
    }
    onTarjetasChanged: actualizar()
    // Reused for another section whose cards came first: its own position.
    onClaveChanged: {
        if (claveMostrada.length === 0)
            return
        claveMostrada = ""
        contentX = posicionGuardada()
        claveMostrada = clave
    }
    onContentXChanged: if (claveMostrada.length > 0 && posiciones) posiciones[claveMostrada] = contentX
    Component.onCompleted: actualizar()

    flechas: true
    // The row moves only when asked (the keys, the arrows, the wheel): a
    // card clicked stays where it was when the page comes back.
    highlightFollowsCurrentItem: false
    spacing: 12
    leftMargin: 32
    rightMargin: 32
    cacheBuffer: 360
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.HorizontalFlick
}
