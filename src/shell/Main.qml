import QtQuick
import QtQuick.Controls
import Vexto.Shell

// The program's window. Its size, place, minimum size and title are applied
// from C++ before it is first shown.
ApplicationWindow {
    id: ventana
    title: "Vexto Dazir"
    color: "black"
    visible: false
    width: 1366
    height: 820
    minimumWidth: 900
    minimumHeight: 600

    palette.window: Theme.page
    palette.base: Theme.card
    palette.text: Theme.text
    palette.windowText: Theme.text
    palette.buttonText: Theme.text
    palette.button: Theme.cardRaised
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.toolTipBase: Theme.dialog
    palette.toolTipText: Theme.text
    font.family: Theme.fontFamily

    // Every channel but "store" starts behind the update gate, which shows the
    // app once the installed build is known to be supported.
    Loader {
        id: raiz
        anchors.fill: parent
        Component.onCompleted: {
            if (AppInfo.updateGate && Navegacion.puertaActualizacion.toString() !== "")
                raiz.setSource(Navegacion.puertaActualizacion, { contenido: aplicacion })
            else
                raiz.sourceComponent = aplicacion
        }
    }
    Component {
        id: aplicacion
        VextoCineApp {}
    }
}
