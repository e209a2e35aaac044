import QtQuick
import QtTest
import Vexto.Shell
import Vexto.LiveTv

// The keyboard of the live-TV tab's chips and of the TV player's channel
// list: the chips move along with Left and Right, choose with Enter, Return
// or Space, and leave Up, Down and the ends to the tab; the channel list is
// modal (every key stays in it, Escape closes it), moves between its search
// box and its rows, and plays the current row with Enter.
Item {
    id: raiz
    width: 1000
    height: 700

    // Keys that reached the parent.
    property var salidas: []

    Component {
        id: chipsComp
        FocusScope {
            property alias fila: fila
            width: 1000
            height: 60
            Keys.onPressed: (evento) => raiz.salidas.push(evento.key)
            FilaChipsTv {
                id: fila
                anchors.fill: parent
                focus: true
                elegido: 2
                model: [
                    { nombre: "Todos", traducir: true, icono: "" },
                    { nombre: "Favoritos", traducir: true, icono: "star" },
                    { nombre: "Noticias", traducir: false, icono: "" },
                    { nombre: "Deportes", traducir: false, icono: "" }
                ]
            }
        }
    }
    Component {
        id: listaComp
        FocusScope {
            property alias lista: lista
            width: 1000
            height: 700
            Keys.onPressed: (evento) => raiz.salidas.push(evento.key)
            ListModel {
                id: canales
                ListElement { nombre: "Cine Seis"; logo: "" }
                ListElement { nombre: "Noticias Tres"; logo: "" }
                ListElement { nombre: "Noticias Uno"; logo: "" }
                ListElement { nombre: "Deportes Dos"; logo: "" }
            }
            ListaCanalesReproductorTv {
                id: lista
                anchors.fill: parent
                canales: canales
                filaActual: 2
                busqueda: ""
            }
        }
    }
    SignalSpy { id: elegidas; signalName: "elegir" }
    SignalSpy { id: cierres; signalName: "cerrar" }
    SignalSpy { id: busquedas; signalName: "buscar" }

    TestCase {
        name: "ZappingYChips"
        when: windowShown

        function init() {
            raiz.salidas = []
            elegidas.clear()
            cierres.clear()
            busquedas.clear()
        }

        function test_chipsMuevenEligenYDejanElResto() {
            const scope = createTemporaryObject(chipsComp, raiz)
            const fila = scope.fila
            elegidas.target = fila
            fila.forceActiveFocus()
            // Coming in, the chosen chip is the current one.
            compare(fila.currentIndex, 2)
            keyClick(Qt.Key_Right)
            compare(fila.currentIndex, 3)
            keyClick(Qt.Key_Right)
            compare(fila.currentIndex, 3)
            compare(raiz.salidas, [Qt.Key_Right])
            keyClick(Qt.Key_Return)
            compare(elegidas.count, 1)
            compare(elegidas.signalArguments[0][0], 3)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Space)
            compare(elegidas.signalArguments[1][0], 1)
            keyClick(Qt.Key_Enter)
            compare(elegidas.count, 3)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(fila.currentIndex, 0)
            // Up and Down are the tab's.
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Down)
            compare(raiz.salidas, [Qt.Key_Right, Qt.Key_Left, Qt.Key_Up, Qt.Key_Down])
            // The favourites' chip is drawn with its star, the groups as they are.
            verify(fila.itemAtIndex(1).width > fila.itemAtIndex(0).width)
        }

        function test_chipPulsado() {
            const scope = createTemporaryObject(chipsComp, raiz)
            const fila = scope.fila
            elegidas.target = fila
            const chip = fila.itemAtIndex(3)
            mouseClick(chip)
            compare(elegidas.count, 1)
            compare(elegidas.signalArguments[0][0], 3)
        }

        function test_listaEsModalYSeMueve() {
            const scope = createTemporaryObject(listaComp, raiz)
            const lista = scope.lista
            elegidas.target = lista
            cierres.target = lista
            busquedas.target = lista
            lista.abrir()
            // The channel playing is the current row, and the list has the keyboard.
            verify(lista.vista.activeFocus)
            compare(lista.vista.currentIndex, 2)
            keyClick(Qt.Key_Down)
            compare(lista.vista.currentIndex, 3)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(lista.vista.currentIndex, 0)
            // From the first row up to the search box, and down again.
            keyClick(Qt.Key_Up)
            verify(lista.campo.activeFocus)
            keyClick(Qt.Key_Down)
            verify(lista.vista.activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(elegidas.count, 1)
            compare(elegidas.signalArguments[0][0], 1)
            // Nothing goes through to the player.
            for (const tecla of [Qt.Key_PageUp, Qt.Key_PageDown, Qt.Key_Space, Qt.Key_Backspace, Qt.Key_Left, Qt.Key_F5])
                keyClick(tecla)
            compare(raiz.salidas, [])
            compare(cierres.count, 0)
            keyClick(Qt.Key_Escape)
            compare(cierres.count, 1)
            compare(raiz.salidas, [])
        }

        function test_escribirEnLaListaBusca() {
            const scope = createTemporaryObject(listaComp, raiz)
            const lista = scope.lista
            elegidas.target = lista
            cierres.target = lista
            busquedas.target = lista
            lista.abrir()
            keyClick(Qt.Key_N)
            verify(lista.campo.activeFocus)
            compare(lista.campo.text, "n")
            compare(busquedas.count, 1)
            compare(busquedas.signalArguments[0][0], "n")
            keyClick(Qt.Key_O)
            compare(busquedas.signalArguments[1][0], "no")
            // Enter in the box plays the first row; Escape there closes too.
            keyClick(Qt.Key_Return)
            compare(elegidas.signalArguments[0][0], 0)
            keyClick(Qt.Key_Escape)
            compare(cierres.count, 1)
            compare(raiz.salidas, [])
        }

        function test_clicFueraCierraYEnUnaFilaElige() {
            const scope = createTemporaryObject(listaComp, raiz)
            const lista = scope.lista
            elegidas.target = lista
            cierres.target = lista
            lista.abrir()
            mouseClick(lista, 100, 300)
            compare(cierres.count, 1)
            tryVerify(() => lista.vista.itemAtIndex(3) !== null)
            mouseClick(lista.vista.itemAtIndex(3))
            compare(elegidas.count, 1)
            compare(elegidas.signalArguments[0][0], 3)
            compare(cierres.count, 1)
        }
    }
}
