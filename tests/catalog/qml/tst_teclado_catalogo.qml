import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Catalog

// The keyboard in a row of cards and in the My List grid: the arrows move the
// current card, what they cannot move goes on to the parents (the shell takes
// it back to the sidebar), Enter opens the current card.
Item {
    id: raiz
    width: 800
    height: 600

    // Keys that reached the parent of the row or the grid.
    property var salidas: []

    Component {
        id: filaComp
        FocusScope {
            property alias fila: fila
            width: 800
            height: 260
            Keys.onPressed: (evento) => raiz.salidas.push(evento.key)
            FilaTeclado {
                id: fila
                anchors.fill: parent
                focus: true
                spacing: 12
                leftMargin: 32
                rightMargin: 32
                model: Array.from({ length: 30 }, (_, i) => ({ n: i }))
                delegate: Rectangle {
                    required property var modelData
                    width: 150
                    height: 220
                }
            }
        }
    }
    Component {
        id: rejillaComp
        FocusScope {
            property alias rejilla: rejilla
            width: 800
            height: 600
            Keys.onPressed: (evento) => raiz.salidas.push(evento.key)
            RejillaPosters {
                id: rejilla
                anchors.fill: parent
                focus: true
                columnas: 4
                celdas: Array.from({ length: 10 }, (_, i) => ({ registro: { id: i, title: "T" + i }, imagen: "" }))
            }
        }
    }
    SignalSpy { id: abiertas; signalName: "abrir" }
    SignalSpy { id: activadas; signalName: "activada" }

    function enVista(fila) {
        const c = fila.currentItem
        return c.x >= fila.contentX - 1 && c.x + c.width <= fila.contentX + fila.width + 1
    }

    TestCase {
        name: "TecladoCatalogo"
        when: windowShown

        function init() {
            raiz.salidas = []
            abiertas.clear()
            activadas.clear()
        }

        function test_filaMueveAbreYDejaElBorde() {
            const scope = createTemporaryObject(filaComp, raiz)
            const fila = scope.fila
            abiertas.target = fila
            fila.forceActiveFocus()
            compare(fila.currentIndex, 0)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Up)
            compare(raiz.salidas, [Qt.Key_Left, Qt.Key_Up])
            for (let i = 0; i < 3; ++i)
                keyClick(Qt.Key_Right)
            compare(fila.currentIndex, 3)
            keyClick(Qt.Key_Left)
            compare(fila.currentIndex, 2)
            compare(raiz.salidas.length, 2)
            keyClick(Qt.Key_Return)
            compare(abiertas.count, 1)
            compare(abiertas.signalArguments[0][0].n, 2)
            // Quick presses add up: the row ends on the last one's card, whole on screen.
            for (let i = 0; i < 12; ++i)
                keyClick(Qt.Key_Right)
            compare(fila.currentIndex, 14)
            tryVerify(() => raiz.enVista(fila))
            // At the end, Right goes on to the parent.
            fila.currentIndex = 29
            keyClick(Qt.Key_Right)
            compare(fila.currentIndex, 29)
            compare(raiz.salidas[raiz.salidas.length - 1], Qt.Key_Right)
        }

        function test_entrarTrasDesplazarConElRaton() {
            const scope = createTemporaryObject(filaComp, raiz)
            const fila = scope.fila
            fila.forceActiveFocus()
            fila.focus = false
            verify(!fila.activeFocus)
            // The pointer scrolled the row away from its current card.
            fila.contentX = 1500
            fila.forceActiveFocus()
            verify(raiz.enVista(fila))
            verify(fila.currentItem.x >= 1500 && fila.currentItem.x < 1500 + 162, fila.currentItem.x)
            // A current card on screen stays current.
            const actual = fila.currentIndex
            fila.focus = false
            fila.forceActiveFocus()
            compare(fila.currentIndex, actual)
        }

        function test_rejillaMiLista() {
            const scope = createTemporaryObject(rejillaComp, raiz)
            const rejilla = scope.rejilla
            activadas.target = rejilla
            rejilla.forceActiveFocus()
            rejilla.currentIndex = 0
            const casos = [
                // key, index after, whether it went on to the parent
                [Qt.Key_Left, 0, true],
                [Qt.Key_Up, 0, true],
                [Qt.Key_Right, 1, false],
                [Qt.Key_Down, 5, false],
                [Qt.Key_Down, 9, false],
                [Qt.Key_Down, 9, true],
                [Qt.Key_Right, 9, true],
                [Qt.Key_Up, 5, false],
                [Qt.Key_Right, 6, false],
                [Qt.Key_Right, 7, false],
                [Qt.Key_Right, 7, true],
                [Qt.Key_Left, 6, false],
            ]
            for (const [tecla, indice, sale] of casos) {
                const antes = raiz.salidas.length
                keyClick(tecla)
                compare(rejilla.currentIndex, indice, "key " + tecla)
                compare(raiz.salidas.length - antes, sale ? 1 : 0, "key " + tecla)
            }
            keyClick(Qt.Key_Enter)
            compare(activadas.count, 1)
            compare(activadas.signalArguments[0][0].registro.id, 6)
        }
    }
}
