import QtQuick
import QtQuick.Shapes
import Vexto.Shell
import Vexto.Catalog

// Four corner pieces filled with the backdrop's radial gradient, shifted to
// where this item is over the backdrop (`fondo`), so rounded corners blend
// into it; `vista` is the list it scrolls with, if any.
Item {
    id: esquinas
    property real radio: 22
    property Flickable vista
    property Item fondo
    readonly property real fondoAncho: fondo ? fondo.width : 0
    readonly property real fondoAlto: fondo ? fondo.height : 0
    // Position over the backdrop; follows the list's scrolling.
    readonly property point origen: {
        const v = vista
        if (v)
            void (v.contentY)
        return fondo ? esquinas.mapToItem(fondo, 0, 0) : Qt.point(0, 0)
    }
    readonly property real r: radio
    readonly property real w: width
    readonly property real h: height

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: esquinas.fondoAncho * 0.1 - esquinas.origen.x
                centerY: esquinas.fondoAlto * 0.05 - esquinas.origen.y
                centerRadius: Math.max(esquinas.fondoAncho, esquinas.fondoAlto) * 1.1
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0.0; color: "#1A2230" }
                GradientStop { position: 0.45; color: "#11151B" }
                GradientStop { position: 1.0; color: Theme.page }
            }
            // top left
            startX: 0; startY: 0
            PathLine { x: esquinas.r; y: 0 }
            PathArc { x: 0; y: esquinas.r; radiusX: esquinas.r; radiusY: esquinas.r; direction: PathArc.Counterclockwise }
            PathLine { x: 0; y: 0 }
            // top right
            PathMove { x: esquinas.w; y: 0 }
            PathLine { x: esquinas.w; y: esquinas.r }
            PathArc { x: esquinas.w - esquinas.r; y: 0; radiusX: esquinas.r; radiusY: esquinas.r; direction: PathArc.Counterclockwise }
            PathLine { x: esquinas.w; y: 0 }
            // bottom right
            PathMove { x: esquinas.w; y: esquinas.h }
            PathLine { x: esquinas.w - esquinas.r; y: esquinas.h }
            PathArc { x: esquinas.w; y: esquinas.h - esquinas.r; radiusX: esquinas.r; radiusY: esquinas.r; direction: PathArc.Counterclockwise }
            PathLine { x: esquinas.w; y: esquinas.h }
            // bottom left
            PathMove { x: 0; y: esquinas.h }
            PathLine { x: 0; y: esquinas.h - esquinas.r }
            PathArc { x: esquinas.r; y: esquinas.h; radiusX: esquinas.r; radiusY: esquinas.r; direction: PathArc.Counterclockwise }
            PathLine { x: 0; y: esquinas.h }
        }
    }
}
