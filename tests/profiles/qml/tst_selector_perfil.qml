import QtQuick
import QtQuick.Controls
import QtTest
import Vexto.Shell
import Vexto.Profiles

// "Who is watching?" over the whole window: the profiles with their
// avatars, the active one holding the keyboard first; the arrows move,
// Enter or a click makes a profile active and closes the page, Escape keeps
// the active one.
Item {
    id: top
    width: 900
    height: 600

    StackView {
        id: pila
        anchors.fill: parent
        initialItem: Item {}
    }

    function buscar(item, nombre) {
        if (!item)
            return null
        if (item.objectName === nombre)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const r = buscar(item.children[i], nombre)
            if (r)
                return r
        }
        return null
    }
    function foco() { return top.Window.activeFocusItem }

    TestCase {
        name: "ProfilePicker"
        when: windowShown

        function init() {
            Idioma.establecerCodigo("de")
            for (let i = 0; i < 3; ++i) {
                Perfiles.guardar("", "Perfil " + i, 2 * i + 1)
                tryCompare(Perfiles, "ocupado", false)
            }
            compare(Perfiles.cantidad, 3)
        }
        function cleanup() {
            tryCompare(pila, "busy", false)
            pila.pop(null, StackView.Immediate)
            const ids = Perfiles.perfiles.map(function (p) { return p.id })
            for (let i = 0; i < ids.length; ++i) {
                Perfiles.eliminar(ids[i])
                tryCompare(Perfiles, "cantidad", ids.length - i - 1)
            }
            Idioma.establecerCodigo("en")
        }

        function abrir() {
            pila.push("qrc:/qt/qml/Vexto/Profiles/SelectorPerfilVextoScreen.qml")
            tryCompare(pila, "busy", false)
            compare(pila.depth, 2)
            return pila.currentItem
        }
        function item(pagina, i) { return buscar(pagina, "pickProfile-" + Perfiles.perfiles[i].id) }

        function test_keysPickAProfile() {
            const lista = Perfiles.perfiles
            const pagina = abrir()
            compare(buscar(pagina, "selectorTitle").text, "Wer schaut gerade?")
            // Every profile with its avatar; the active one has the keyboard.
            for (let i = 0; i < 3; ++i)
                compare(buscar(item(pagina, i), "avatarPerfil").indice, 2 * i + 1)
            compare(Perfiles.activoId, lista[0].id)
            tryCompare(item(pagina, 0), "activeFocus", true)
            keyClick(Qt.Key_Right)
            compare(foco(), item(pagina, 1))
            keyClick(Qt.Key_Right)
            compare(foco(), item(pagina, 2))
            keyClick(Qt.Key_Right)
            compare(foco(), item(pagina, 2), "the last one stays")
            keyClick(Qt.Key_Left)
            compare(foco(), item(pagina, 1))
            keyClick(Qt.Key_Tab)
            compare(foco(), item(pagina, 2))
            keyClick(Qt.Key_Return)
            tryCompare(Perfiles, "activoId", lista[2].id)
            tryCompare(pila, "depth", 1)
        }

        function test_clickPicksAndEscapeKeeps() {
            const lista = Perfiles.perfiles
            let pagina = abrir()
            mouseClick(item(pagina, 1))
            tryCompare(Perfiles, "activoId", lista[1].id)
            tryCompare(pila, "depth", 1)

            // Escape: the active profile stays, the page goes.
            pagina = abrir()
            tryCompare(item(pagina, 1), "activeFocus", true)
            keyClick(Qt.Key_Escape)
            tryCompare(pila, "depth", 1)
            compare(Perfiles.activoId, lista[1].id)
        }
    }
}
