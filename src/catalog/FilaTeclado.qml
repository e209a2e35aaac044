import QtQuick
import Vexto.Shell

// A horizontal list of cards that the keyboard drives too: Left and Right
// move the current card and the list glides to keep it on screen, Enter
// opens it as a click does (`abrir(card)`, the delegate's modelData). Left
// on the first card is left to the parents. Coming in from elsewhere, the
// current card stays when it is on screen, else the first card on screen
// becomes current. Delegates draw their ring from
// `resaltada(ListView.isCurrentItem)`.
//
// Mouse: Shift+wheel, a sideways wheel and a touchpad scroll the row; the
// plain vertical wheel is left to the page around it. With `flechas`,
// arrows at the row's ends while the pointer is over it move it a page of
// cards per click. A clicked card becomes the current one (`elegir`), so the
// keyboard goes on from there.
ListView {
    id: lista

    signal abrir(var datos)

    property bool flechas: false
    // Height of the arrows' centre: the middle of the cards' pictures.
    property real centroFlechas: height / 2
    // Where the row starts and ends, as contentX.
    readonly property real inicioX: originX - leftMargin
    readonly property real finX: Math.max(inicioX, originX + contentWidth + rightMargin - width)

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
    // A card chosen by the pointer: current, with the focus when the row
    // may take it, and the row left where it is.
    function elegir(indice) {
        if (indice < 0 || indice >= count)
            return
        const desde = contentX
        if (currentIndex !== indice)
            currentIndex = indice
        if (!deslizar.running)
            contentX = desde
        if (currentItem)
            currentItem.forceActiveFocus(Qt.MouseFocusReason)
    }
    // Glides to x, kept inside the row.
    function deslizarA(x) {
        const hasta = Math.max(inicioX, Math.min(finX, x))
        deslizar.stop()
        if (Math.abs(hasta - contentX) < 0.5)
            return
        deslizar.to = hasta
        deslizar.start()
    }
    // A page of whole cards back (-1) or on (1), a card's start at the row's
    // left edge afterwards.
    function pasarPagina(sentido) {
        let muestra = currentItem
        if (!muestra) {
            const i = indexAt(contentX + width / 2, 1)
            muestra = i >= 0 ? itemAtIndex(i) : null
        }
        const visible = width - leftMargin - rightMargin
        if (!muestra || muestra.width <= 0) {
            deslizarA(contentX + sentido * visible)
            return
        }
        const paso = muestra.width + spacing
        const porPagina = Math.max(1, Math.floor((visible + spacing) / paso))
        const base = deslizar.running ? deslizar.to : contentX
        const k = Math.round((base - inicioX) / paso) + sentido * porPagina
        deslizarA(inicioX + k * paso)
    }
    // A wheel step of d pixels (a touchpad's own, a notch of a wheel 160).
    function moverConRueda(d) {
        deslizar.stop()
        contentX = Math.max(inicioX, Math.min(finX, contentX - d))
    }

    function abrirActual() {
        if (currentItem && currentItem.modelData !== undefined)
            abrir(currentItem.modelData)
    }

    orientation: ListView.Horizontal
    // The arrows are handled here: what is not taken goes on to the parents.
    keyNavigationEnabled: false

    // Over the row, not moving with it: the sideways wheel, the hover that
    // shows the arrows, and the arrows.
    Item {
        parent: lista
        anchors.fill: parent
        z: 2
        // A wheel turned sideways (or a touchpad swiped mostly sideways) and
        // Shift+wheel move the row; the vertical wheel is declined, so it
        // goes on to the page. Takes no button and no hover from the cards.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (rueda) => {
                const dx = rueda.pixelDelta.x !== 0 ? rueda.pixelDelta.x : rueda.angleDelta.x / 120 * 160
                const dy = rueda.pixelDelta.y !== 0 ? rueda.pixelDelta.y : rueda.angleDelta.y / 120 * 160
                if (Math.abs(dx) > Math.abs(dy))
                    lista.moverConRueda(dx)
                else if (rueda.modifiers & Qt.ShiftModifier)
                    lista.moverConRueda(dy)
                else
                    rueda.accepted = false
            }
        }
        HoverHandler { id: encima; enabled: lista.flechas }
        FlechaFila {
            objectName: "flechaAtras"
            enabled: lista.flechas
            atras: true
            x: 8
            y: lista.centroFlechas - height / 2
            opacity: lista.flechas && encima.hovered && lista.contentX > lista.inicioX + 1 ? 1 : 0
            visible: opacity > 0
            onPulsada: lista.pasarPagina(-1)
        }
        FlechaFila {
            objectName: "flechaAdelante"
            enabled: lista.flechas
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: lista.centroFlechas - height / 2
            opacity: lista.flechas && encima.hovered && lista.contentX < lista.finX - 1 ? 1 : 0
            visible: opacity > 0
            onPulsada: lista.pasarPagina(1)
        }
    }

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
