import QtQuick
import QtQuick.Shapes
import Vexto.Shell

// The program's "working" sign: a short arc turning over a faint ring. It
// turns only while visible (a running animation keeps the window redrawing).
Item {
    id: root
    property real size: 22
    property color color: Theme.accent
    property real grosor: Math.max(2, size / 9)
    // > 0: the arc jumps in that many steps a turn, ten a second, instead of
    // turning smoothly: the window then redraws ten times a second, not at
    // every frame (for waits whose end must be drawn at once).
    property int pasos: 0

    implicitWidth: size
    implicitHeight: size

    Shape {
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
            running: root.visible && root.pasos <= 0
        }
        Timer {
            interval: 100
            repeat: true
            running: root.visible && root.pasos > 0
            onTriggered: parent.rotation = (parent.rotation + 360 / root.pasos) % 360
        }
    }
}
