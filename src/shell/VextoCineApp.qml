import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Vexto.Shell

// Root of the interface: the root navigation stack opening on the splash, the
// left-edge back gesture over every page, and the top alert above everything.
Item {
    id: app
    property alias rootStack: stack
    // Test seam: the page the root stack opens on.
    property Component paginaInicial: splashComponent

    Component.onCompleted: Navegacion.vextoRootNavigatorKey = stack

    // A session that ended on its own (the backend refused it): every page
    // gives way to the sign-in screen, which says why.
    Connections {
        target: Navegacion
        function onInicioDeSesionPedido(mensaje) {
            const actual = stack.currentItem
            if (actual && actual.objectName === "loginScreen")
                actual.aviso = mensaje
            else
                stack.replace(null, Navegacion.paginaLogin, { aviso: mensaje })
        }
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: app.paginaInicial

        // Pages replacing the splash fade in over 220 ms.
        replaceEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
        }
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 1; duration: 220 }
        }

        // The first page after the splash is usable once it has faded in and
        // a frame of it is on screen.
        onBusyChanged: app.avisarSiUtilizable()
        onCurrentItemChanged: app.avisarSiUtilizable()
    }

    property bool utilizable: false
    function avisarSiUtilizable() {
        const pagina = stack.currentItem
        if (app.utilizable || stack.busy || !pagina || pagina.objectName === "splash")
            return
        app.utilizable = true
        app.paginaUtilizable = pagina.objectName === "mainNavigationScreen" ? "inicio" : "login"
    }
    property string paginaUtilizable
    Connections {
        target: app.paginaUtilizable !== "" ? app.Window.window : null
        ignoreUnknownSignals: true
        function onFrameSwapped() {
            AppInfo.pantallaUtilizable(app.paginaUtilizable)
            app.paginaUtilizable = ""
        }
    }

    Component {
        id: splashComponent
        VideoSplashScreenRD { reserva: preparadas }
    }

    // The page the splash leads to is made here ahead, a little at a time
    // between the intro's frames, and waits under the splash, which hides it:
    // drawn there once, its glyphs, pictures and shaders are ready when it
    // fades in. The stack hands a page it did not make back to where it came
    // from when the page leaves it; one that comes back after having been
    // shown is done with.
    Item {
        id: preparadas
        objectName: "paginasPreparadas"
        anchors.fill: parent
        z: -1
        property var incubadora: null
        property bool cerrada: false
        property var entregadas: []
        signal preparada()

        function preparar(url, propiedades) {
            if (preparadas.cerrada || preparadas.incubadora)
                return
            const componente = Qt.createComponent(url, Component.Asynchronous)
            const incubar = function () {
                if (componente.status === Component.Error)
                    console.warn(componente.errorString())
                if (componente.status !== Component.Ready || preparadas.cerrada || preparadas.incubadora)
                    return
                // Laid out at the window's size from the start, and kept at it.
                propiedades.width = Qt.binding(function () { return preparadas.width })
                propiedades.height = Qt.binding(function () { return preparadas.height })
                preparadas.incubadora = componente.incubateObject(preparadas, propiedades, Qt.Asynchronous)
                if (!preparadas.incubadora)
                    return
                if (preparadas.incubadora.status === Component.Ready)
                    preparadas.preparada()
                else
                    preparadas.incubadora.onStatusChanged = function (estado) {
                        if (estado === Component.Ready)
                            preparadas.preparada()
                    }
            }
            if (componente.status === Component.Loading)
                componente.statusChanged.connect(incubar)
            else
                incubar()
        }
        // The page made ahead, finished now if it was not yet; null when
        // there is none. Nothing more is made afterwards.
        function tomar() {
            preparadas.cerrada = true
            const incubadora = preparadas.incubadora
            preparadas.incubadora = null
            if (!incubadora)
                return null
            if (incubadora.status === Component.Loading)
                incubadora.forceCompletion()
            if (incubadora.status !== Component.Ready || !incubadora.object)
                return null
            preparadas.entregadas.push(incubadora.object)
            return incubadora.object
        }
        function descartar() {
            const pagina = preparadas.tomar()
            if (pagina) {
                preparadas.entregadas.splice(preparadas.entregadas.indexOf(pagina), 1)
                pagina.destroy()
            }
        }
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i) {
                const j = preparadas.entregadas.indexOf(children[i])
                if (j >= 0) {
                    preparadas.entregadas.splice(j, 1)
                    children[i].destroy()
                }
            }
        }
    }

    VextoLeftEdgeBackGesture { id: gesto }

    // Watches the pointer without taking it from the elements below.
    PointHandler {
        id: puntero
        target: null
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onActiveChanged: {
            if (active)
                gesto.pointerDown(point.id, point.position.x, point.position.y, app.width)
            else
                gesto.pointerUp(point.id)
        }
        onPointChanged: {
            if (active && gesto.pointerMove(point.id, point.position.x, point.position.y))
                app.volver()
        }
    }

    function volver() {
        const raiz = Navegacion.vextoRootNavigatorKey
        if (raiz && raiz.depth > 1) {
            // A page may refuse to be left (polite pop).
            if (raiz.currentItem && typeof raiz.currentItem.puedeSalir === "function" && !raiz.currentItem.puedeSalir())
                return
            raiz.pop()
            return
        }
        const contenido = Navegacion.vextoContentNavigatorKey
        if (contenido && contenido.depth > 1)
            contenido.pop()
    }

    VextoAlertOverlay {}
}
