import QtQuick
import QtQuick.Shapes
import Vexto.Shell

// A small turning arc that says "working".
Item {
    id: root
    property real size: 22
    property color color: Theme.accent
    property real grosor: Math.max(2, size / 9)

    implicitWidth: size
    implicitHeight: size

    Shape {
        id: arco
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.2)
            fillColor: "transparent"
            strokeWidth: root.grosor
            PathAngleArc {
                centerX: root.size / 2; centerY: root.size / 2
                radiusX: (root.size - root.grosor) / 2; radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: root.color
            fillColor: "transparent"
            strokeWidth: root.grosor
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.size / 2; centerY: root.size / 2
                radiusX: (root.size - root.grosor) / 2; radiusY: radiusX
                startAngle: -90; sweepAngle: 100
            }
        }
        RotationAnimator on rotation {
            from: 0; to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
