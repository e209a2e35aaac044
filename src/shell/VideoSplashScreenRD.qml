import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Vexto.Core
import Vexto.Shell

// The splash: a black page that plays the intro, then replaces itself by the
// main navigation or the sign-in screen.
Rectangle {
    id: pagina
    objectName: "splash"
    color: "black"

    VideoSplashScreenState {
        id: estado
        onRouteRequested: (destino, saludo) => pagina.irA(destino, saludo)
    }

    // The video item exists from the start (the engine needs its render
    // context before it can open the file); black covers it until it is ready.
    VextoVideoOutput {
        id: video
        anchors.fill: parent
        engine: estado.engine
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: !estado.videoReady
    }

    Component.onCompleted: estado.iniciar()

    // The intro starts after the first frame is on screen.
    Connections {
        target: pagina.Window.window
        ignoreUnknownSignals: true
        function onFrameSwapped() { estado.iniciarIntro() }
    }
    Timer {
        // Windows that never swap a frame (offscreen tests) still start the intro.
        interval: 50
        running: pagina.Window.window === null || pagina.Window.window.visibility === Window.Hidden
        onTriggered: estado.iniciarIntro()
    }

    function irA(destino, saludo) {
        const pila = Navegacion.vextoRootNavigatorKey ? Navegacion.vextoRootNavigatorKey : pagina.StackView.view
        if (!pila)
            return
        if (destino === "main")
            pila.replace(pagina, Qt.resolvedUrl("MainNavigationScreen.qml"), { saludo: saludo })
        else
            pila.replace(pagina, Navegacion.paginaLogin)
    }
}
