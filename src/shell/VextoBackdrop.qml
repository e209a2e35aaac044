import QtQuick
import QtQuick.Shapes
import Vexto.Shell

// Dark radial backdrop, lighter towards the upper-left corner; children draw on top.
Item {
    id: root
    default property alias contenido: capa.data

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: root.width * 0.1
                centerY: root.height * 0.05
                centerRadius: Math.max(root.width, root.height) * 1.1
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0.0; color: "#1A2230" }
                GradientStop { position: 0.45; color: "#11151B" }
                GradientStop { position: 1.0; color: Theme.page }
            }
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }
    Item {
        id: capa
        anchors.fill: parent
    }
}
