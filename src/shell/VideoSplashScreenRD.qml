import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Vexto.Core
import Vexto.Shell

// The splash: the intro's first picture at once, then the intro itself; a
// key or a click skips it. The page it leads to is made behind it while it
// plays, and replaces it the moment it ends.
Rectangle {
    id: pagina
    objectName: "splash"
    // The window's black shows through until the video plays (nothing to
    // draw for the first frame); from then on the page hides the one made
    // behind it.
    color: estado.videoReady ? "black" : "transparent"

    // Where pages made ahead wait, out of sight; it outlives the splash.
    // Without one, the next page is made when the splash leaves.
    property Item reserva: null

    VideoSplashScreenState {
        id: estado
        onDestinoConocido: (destino, saludo) => pagina.preparar(destino, saludo)
        onRouteRequested: (destino, saludo) => pagina.irA(destino, saludo)
    }

    // The video item is made with the player: it brings up its render
    // context then, which the player waits for before opening the file.
    Loader {
        anchors.fill: parent
        active: estado.engine !== null
        sourceComponent: VextoVideoOutput { engine: estado.engine }
    }
    // The intro's first picture covers the video until it is ready, so the
    // splash shows the logo from its first frame, without a black gap.
    Image {
        id: still
        objectName: "splashStill"
        anchors.fill: parent
        visible: !estado.videoReady
        source: AppInfo.assetUrl("logo_tv_inicio.jpg")
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(1280, 720)
        // Decoded off the interface thread: the window does not wait for it.
        asynchronous: true
    }

    // A key or a click skips the intro.
    focus: true
    Keys.onPressed: (evento) => {
        evento.accepted = true
        estado.saltar()
    }
    // It also keeps the pointer (clicks and hovering) from the page made
    // ahead under the splash.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: estado.saltar()
    }

    Component.onCompleted: {
        pagina.forceActiveFocus()
        estado.iniciar()
    }
    Component.onDestruction: {
        // A page made ahead and never shown goes with the splash.
        if (pagina.reserva)
            pagina.reserva.descartar()
    }
    // A page taking the keyboard as it is made gives it back: until the
    // intro ends, keys skip it.
    Connections {
        target: pagina.reserva
        ignoreUnknownSignals: true
        function onPreparada() {
            if (!estado.left)
                pagina.forceActiveFocus()
        }
    }

    // The intro starts after the first frame is on screen.
    Connections {
        target: pagina.Window.window
        ignoreUnknownSignals: true
        function onFrameSwapped() { estado.iniciarIntro() }
    }
    // Start-up is also measured on the logo's first frame: the still's, or
    // the video's when it is ready first.
    Connections {
        target: (still.status === Image.Ready || estado.videoReady) ? pagina.Window.window : null
        ignoreUnknownSignals: true
        function onFrameSwapped() { AppInfo.logoEnPantalla() }
    }
    Timer {
        // Windows that never swap a frame (offscreen tests) still start the intro.
        interval: 50
        running: pagina.Window.window === null || pagina.Window.window.visibility === Window.Hidden
        onTriggered: estado.iniciarIntro()
    }

    function urlDe(destino) {
        return destino === "main" ? Qt.resolvedUrl("MainNavigationScreen.qml") : Navegacion.paginaLogin
    }

    // The next page is made once the intro plays: before that the
    // interface thread is bringing the player up, and the intro would start
    // later.
    property var destinoPendiente: null
    function preparar(destino, saludo) {
        pagina.destinoPendiente = { destino: destino, saludo: saludo }
        pagina.prepararSiToca()
    }
    function prepararSiToca() {
        const d = pagina.destinoPendiente
        if (!d || !estado.videoReady || !pagina.reserva || estado.left)
            return
        pagina.destinoPendiente = null
        pagina.reserva.preparar(urlDe(d.destino), d.destino === "main" ? { saludo: d.saludo } : {})
    }
    Connections {
        target: estado
        function onVideoReadyChanged() { pagina.prepararSiToca() }
    }

    function irA(destino, saludo) {
        const pila = Navegacion.vextoRootNavigatorKey ? Navegacion.vextoRootNavigatorKey : pagina.StackView.view
        if (!pila)
            return
        const hecha = pagina.reserva ? pagina.reserva.tomar() : null
        if (hecha) {
            pila.replace(pagina, hecha)
            hecha.forceActiveFocus()
        } else if (destino === "main") {
            pila.replace(pagina, urlDe(destino), { saludo: saludo })
        } else {
            pila.replace(pagina, urlDe(destino))
        }
    }
}
