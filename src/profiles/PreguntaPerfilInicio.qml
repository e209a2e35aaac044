import QtQuick
import Vexto.Shell
import Vexto.Profiles

// Loaded by the signed-in shell: when it should start by asking who is
// watching, the profile picker opens over the whole window. `shell` gets
// the keyboard back when the picker closes.
Item {
    id: root
    property Item shell

    PreguntaPerfilInicioState {
        id: estado
        onPreguntarChanged: Qt.callLater(root.abrirSiHaceFalta)
    }
    // Not while the shell itself is being put on the stack.
    Component.onCompleted: Qt.callLater(abrirSiHaceFalta)

    readonly property var pila: Navegacion.vextoRootNavigatorKey
    // The stack finishing a transition opens it then.
    Connections {
        target: root.pila
        ignoreUnknownSignals: true
        function onBusyChanged() { root.abrirSiHaceFalta() }
    }

    function abrirSiHaceFalta() {
        const pila = root.pila
        if (!estado.preguntar || !pila || typeof pila.push !== "function" || pila.busy)
            return
        // A shell made ahead behind the splash waits until it is the page shown.
        if (root.shell && pila.currentItem !== root.shell)
            return
        estado.hecho()
        const pagina = pila.push("qrc:/qt/qml/Vexto/Profiles/SelectorPerfilVextoScreen.qml")
        if (!pagina)
            return
        const profundidad = pila.depth
        const vigilar = function () {
            if (pila.depth < profundidad) {
                pila.depthChanged.disconnect(vigilar)
                if (root.shell)
                    root.shell.forceActiveFocus()
            }
        }
        pila.depthChanged.connect(vigilar)
    }
}
