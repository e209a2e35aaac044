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
        VideoSplashScreenRD {}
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
