import QtQuick
import Vexto.Shell

// A horizontal list of cards that the keyboard drives too: Left and Right
// move the current card and the list glides to keep it on screen, Enter
// opens it as a click does (`abrir(card)`, the delegate's modelData). Left
// on the first card is left to the parents. Coming in from elsewhere, the
// current card stays when it is on screen, else the first card on screen
// becomes current. Delegates draw their ring from
// `resaltada(ListView.isCurrentItem)`.
ListView {
    id: lista

    signal abrir(var datos)

    function resaltada(esActual) { return esActual && lista.activeFocus && Navegacion.teclado }

    function enVista(item) {
        return !!item && item.x >= contentX - 1 && item.x + item.width <= contentX + width + 1
    }
    function primeraEnVista() {
        for (let x = contentX + 1; x < contentX + width; x += spacing + 1) {
            const i = indexAt(x, 1)
            if (i >= 0 && enVista(itemAtIndex(i)))
                return i
        }
        return indexAt(contentX + width / 2, 1)
    }
    function mover(paso) {
        const i = currentIndex + paso
        if (i < 0 || i >= count)
            return false
        // Quick presses add up: the edge is checked against where the list is going.
        const base = deslizar.running ? deslizar.to : contentX
        const desde = contentX
        deslizar.stop()
        currentIndex = i
        // The list may jump to the new card itself; it glides there instead.
        contentX = desde
        const item = currentItem
        let hasta = base
        if (item && item.x - leftMargin < base)
            hasta = item.x - leftMargin
        else if (item && item.x + item.width + rightMargin > base + width)
            hasta = item.x + item.width + rightMargin - width
        if (hasta !== desde) {
            deslizar.to = hasta
            deslizar.start()
        }
        return true
    }
    function abrirActual() {
        if (currentItem && currentItem.modelData !== undefined)
            abrir(currentItem.modelData)
    }

    orientation: ListView.Horizontal
    // The arrows are handled here: what is not taken goes on to the parents.
    keyNavigationEnabled: false

    NumberAnimation {
        id: deslizar
        target: lista
        property: "contentX"
        duration: 180
        easing.type: Easing.OutCubic
    }

    // The current card holds the focus inside the list.
    onCurrentItemChanged: if (currentItem) currentItem.focus = true
    // The pointer takes over.
    onMovementStarted: deslizar.stop()
    onActiveFocusChanged: {
        if (activeFocus && count > 0 && !enVista(currentItem)) {
            const i = primeraEnVista()
            if (i >= 0)
                currentIndex = i
        }
    }
    Keys.onLeftPressed: (evento) => { evento.accepted = mover(-1) }
    Keys.onRightPressed: (evento) => { evento.accepted = mover(1) }
    Keys.onReturnPressed: abrirActual()
    Keys.onEnterPressed: abrirActual()
}
