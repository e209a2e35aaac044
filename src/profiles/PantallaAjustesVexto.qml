import QtQuick
import QtQuick.Controls
import Vexto.Shell

// Frame of the profile tab and its settings screens: an optional title bar
// with a back arrow and the upper-cased, translated title on the page colour,
// and a centred, scrollable column. Tab and the arrow keys move through the
// page's controls (never out of the page), the page scrolls to keep the
// focused control in view, and Escape or Back leaves a screen that was pushed.
FocusScope {
    id: root

    property string titulo
    property bool mostrarBarra: true
    property real anchoMaximo: 720
    property bool conFondo: false
    default property alias contenido: columna.data
    // Controls that stay on screen below the scrolled column (a screen's
    // main button), centred like it.
    property alias pie: pieColumna.data
    readonly property bool conPie: pieColumna.children.length > 0
    // The controls below may spread wider than the column (two buttons side by side).
    property real anchoMaximoPie: anchoMaximo
    property alias columna: columna
    property alias desplazable: desplazable
    // Screens with something open over them (a dialog) answer Escape first.
    property var antesDeSalir: null

    function volver() {
        const pila = root.StackView.view
        if (pila && pila.depth > 1 && pila.currentItem === root) {
            pila.pop()
            return true
        }
        return false
    }

    function contiene(item) {
        for (let p = item; p; p = p.parent) {
            if (p === root)
                return true
        }
        return false
    }

    function enColumna(item) {
        for (let p = item; p; p = p.parent) {
            if (p === columna)
                return true
        }
        return false
    }

    // Moves to the next (or previous) control of this page in the tab order.
    function moverFoco(adelante) {
        const actual = root.Window.activeFocusItem
        let siguiente = actual && root.contiene(actual) && actual !== root
            ? actual.nextItemInFocusChain(adelante)
            : root.nextItemInFocusChain(adelante)
        if (siguiente && root.contiene(siguiente) && siguiente !== root) {
            siguiente.forceActiveFocus(adelante ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            return true
        }
        return false
    }

    function atras() {
        if (typeof root.antesDeSalir === "function" && root.antesDeSalir())
            return true
        return root.mostrarBarra && root.volver()
    }

    Keys.onEscapePressed: (event) => { event.accepted = root.atras() }
    Keys.onBackPressed: (event) => { event.accepted = root.atras() }
    Keys.onUpPressed: (event) => { event.accepted = root.moverFoco(false) }
    Keys.onDownPressed: (event) => { event.accepted = root.moverFoco(true) }
    Keys.onLeftPressed: (event) => { event.accepted = root.moverFoco(false) }
    Keys.onRightPressed: (event) => { event.accepted = root.moverFoco(true) }

    StackView.onActivated: root.forceActiveFocus()

    // Scrolls the column so that item is whole on screen.
    function mostrar(item) {
        if (!item || !root.enColumna(item))
            return
        const arriba = item.mapToItem(desplazable.contentItem, 0, 0).y
        const abajo = arriba + item.height
        if (arriba < desplazable.contentY + 12)
            desplazable.contentY = Math.max(0, arriba - 24)
        else if (abajo > desplazable.contentY + desplazable.height - 12)
            desplazable.contentY = Math.min(Math.max(0, desplazable.contentHeight - desplazable.height),
                                            abajo - desplazable.height + 24)
    }

    // Keeps the focused control of the column in view; a control larger
    // than the page (the avatar grid) names the part to show in `parteEnVista`.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.activeFocusItem
            if (!item || !root.contiene(item) || item === root)
                return
            root.mostrar(item.parteEnVista !== undefined && item.parteEnVista ? item.parteEnVista : item)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.page
        visible: !root.conFondo
    }
    VextoBackdrop {
        anchors.fill: parent
        visible: root.conFondo
    }

    Rectangle {
        id: barra
        objectName: "titleBar"
        visible: root.mostrarBarra
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: root.mostrarBarra ? 72 : 0
        color: Theme.page

        ToolButton {
            id: atrasBoton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: true
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            contentItem: Item {
                VextoIcon {
                    anchors.centerIn: parent
                    name: "back"
                    size: 22
                    color: Theme.text
                }
            }
            background: Rectangle {
                radius: 12
                color: atrasBoton.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                border.width: atrasBoton.visualFocus ? 2 : 0
                border.color: Theme.accent
            }
            onClicked: root.volver()
        }
        Text {
            objectName: "screenTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 160)
            texto: Idioma.traducir(root.titulo, Idioma.codigo).toUpperCase()
            traducir: false
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 19
            font.weight: Font.Black
            font.letterSpacing: 1.2
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.06)
        }
    }

    Flickable {
        id: desplazable
        anchors.top: barra.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: root.conPie ? barraPie.top : parent.bottom
        contentWidth: width
        contentHeight: columna.y + columna.height + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: columna
            y: 26
            x: (desplazable.width - width) / 2
            width: Math.min(desplazable.width - 48, root.anchoMaximo)
            spacing: 16
        }
    }

    Rectangle {
        id: barraPie
        objectName: "footerBar"
        visible: root.conPie
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.conPie ? pieColumna.height + 32 : 0
        color: Theme.page
        Rectangle {
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.06)
        }
        Column {
            id: pieColumna
            y: 16
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 48, root.anchoMaximoPie)
            spacing: 12
        }
    }
}
