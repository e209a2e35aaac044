import QtQuick
import QtQuick.Controls
import Vexto.Core
import Vexto.Shell

// The channel list over the TV player's picture (ZappingTv.canales): a
// search box and the channels the player changes between, the one playing
// marked. It is modal while shown: it has the keyboard, Escape closes it
// (so does a click beside the panel), and no key reaches the player.
// Keyboard: Down from the search box into the list, Up from its first row
// back to the box; Enter or Return plays the current row (from the box, the
// first); typing in the list goes on in the box.
FocusScope {
    id: lista
    objectName: "listaCanalesTv"

    // A model with the nombre and logo roles.
    property var canales: null
    property int filaActual: -1
    property string busqueda
    // Now and next of a row: an object with ahoraYSiguiente(fila) ->
    // {ahora: {titulo, ...}, siguiente: {inicio, titulo, ...}} and a
    // revision to follow, as the guide gives the grid's cards; null: none.
    property var guia: null
    property alias campo: buscador.campo
    property alias vista: vista

    signal buscar(string texto)
    signal elegir(int fila)
    signal cerrar()

    // Shown: the box holds the search, the channel playing is current.
    function abrir() {
        buscador.text = lista.busqueda
        vista.currentIndex = lista.filaActual >= 0 ? lista.filaActual : 0
        vista.positionViewAtIndex(vista.currentIndex, ListView.Center)
        if (vista.count > 0)
            vista.forceActiveFocus()
        else
            buscador.campo.forceActiveFocus()
    }

    Keys.onPressed: (evento) => {
        if (evento.key === Qt.Key_Escape || evento.key === Qt.Key_Back)
            lista.cerrar()
        evento.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    MouseArea {
        anchors.fill: parent
        onClicked: lista.cerrar()
    }

    Rectangle {
        id: panel
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 20
        width: Math.min(440, parent.width - 40)
        radius: Theme.radius
        color: Qt.rgba(0.06, 0.07, 0.09, 0.97)
        border.color: Theme.border

        // Clicks on the panel stay in it.
        MouseArea { anchors.fill: parent }

        Text {
            id: titulo
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 18
            texto: "Lista de canales"
            font.pixelSize: 18
            font.bold: true
        }
        VextoSearchField {
            id: buscador
            objectName: "buscadorListaCanales"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titulo.bottom
            anchors.margins: 14
            height: 48
            hint: "Buscar un canal..."
            campo.inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: if (text !== lista.busqueda) lista.buscar(text)
            onLimpiar: text = ""
            campo.Keys.onDownPressed: if (vista.count > 0) vista.forceActiveFocus()
            campo.Keys.onReturnPressed: if (vista.count > 0) lista.elegir(0)
            campo.Keys.onEnterPressed: if (vista.count > 0) lista.elegir(0)
        }
        Text {
            objectName: "sinCanalesLista"
            anchors.top: buscador.bottom
            anchors.topMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            visible: vista.count === 0
            texto: "No encontramos canales con ese nombre."
            color: Theme.textDim
            font.pixelSize: 14
        }
        ListView {
            id: vista
            objectName: "vistaListaCanales"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: buscador.bottom
            anchors.bottom: parent.bottom
            anchors.margins: 10
            anchors.topMargin: 12
            clip: true
            model: lista.canales
            keyNavigationEnabled: true
            highlightFollowsCurrentItem: false
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Keys.onUpPressed: {
                if (currentIndex <= 0)
                    buscador.campo.forceActiveFocus()
                else
                    decrementCurrentIndex()
            }
            Keys.onReturnPressed: lista.elegir(currentIndex)
            Keys.onEnterPressed: lista.elegir(currentIndex)
            // Typing in the list goes on in the search box.
            Keys.onPressed: (evento) => {
                if (evento.text.length > 0 && evento.text.charCodeAt(0) > 32 && !(evento.modifiers & Qt.ControlModifier)) {
                    buscador.text = buscador.text + evento.text
                    buscador.campo.forceActiveFocus()
                    evento.accepted = true
                }
            }

            delegate: Rectangle {
                id: fila
                required property int index
                required property string nombre
                required property string logo
                readonly property bool actual: index === lista.filaActual
                readonly property var programa: lista.guia ? (lista.guia.revision, lista.guia.ahoraYSiguiente(index)) : null
                width: ListView.view.width
                height: 64
                radius: 10
                color: ListView.isCurrentItem && vista.activeFocus ? Theme.cardRaised
                     : areaFila.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                border.width: ListView.isCurrentItem && vista.activeFocus ? 2 : 0
                border.color: Theme.accent

                Rectangle {
                    id: miniatura
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    height: 44
                    radius: 8
                    color: Theme.card
                    Image {
                        id: logoFila
                        anchors.fill: parent
                        anchors.margins: 5
                        visible: status === Image.Ready
                        source: fila.logo.length > 0 ? ImageCacheInfo.sourceFor(fila.logo) : ""
                        sourceSize.width: 54
                        sourceSize.height: 34
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                    VextoIcon {
                        anchors.centerIn: parent
                        visible: !logoFila.visible
                        name: "tv"
                        size: 20
                        color: Theme.textMuted
                    }
                }
                Column {
                    anchors.left: miniatura.right
                    anchors.right: enVivo.left
                    anchors.leftMargin: 12
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        texto: fila.nombre
                        traducir: false
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: fila.actual ? Theme.accent : Theme.text
                    }
                    Text {
                        objectName: "ahoraListaCanales"
                        width: parent.width
                        visible: text.length > 0
                        texto: fila.programa && fila.programa.ahora ? fila.programa.ahora.titulo : ""
                        traducir: false
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: Theme.textDim
                    }
                    Text {
                        width: parent.width
                        visible: text.length > 0
                        texto: fila.programa && fila.programa.siguiente
                               ? fila.programa.siguiente.inicio + "  " + fila.programa.siguiente.titulo : ""
                        traducir: false
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 11
                        color: Theme.textMuted
                    }
                }
                Rectangle {
                    id: enVivo
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    visible: fila.actual
                    color: "#E53935"
                }
                MouseArea {
                    id: areaFila
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: lista.elegir(fila.index)
                }
            }
        }
    }
}
