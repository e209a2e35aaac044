import QtQuick
import QtQuick.Shapes
import Vexto.Shell

// Icons of the sign-in screen, drawn on a 24 × 24 grid and scaled to `size`.
Item {
    id: root

    property string name
    property color color: Theme.text
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    readonly property var paths: ({
        "mail": "M2 5 L22 5 L22 19 L2 19 Z M4 7.4 L4 17 L20 17 L20 7.4 L12 13 Z M5.6 7 L12 11.5 L18.4 7 Z",
        "lock": "M5 10 L19 10 L19 21 L5 21 Z M11 13.8 L13 13.8 L13 17.6 L11 17.6 Z M7.5 10 L7.5 7.5 A4.5 4.5 0 0 1 16.5 7.5 L16.5 10 L14.5 10 L14.5 7.5 A2.5 2.5 0 0 0 9.5 7.5 L9.5 10 Z",
        "eye": "M12 5 C6.5 5 2.7 9 1.5 12 C2.7 15 6.5 19 12 19 C17.5 19 21.3 15 22.5 12 C21.3 9 17.5 5 12 5 Z M12 7.5 A4.5 4.5 0 1 0 12 16.5 A4.5 4.5 0 1 0 12 7.5 Z M12 10 A2 2 0 1 1 12 14 A2 2 0 1 1 12 10 Z",
        "eyeOff": "M12 5 C6.5 5 2.7 9 1.5 12 C2.7 15 6.5 19 12 19 C17.5 19 21.3 15 22.5 12 C21.3 9 17.5 5 12 5 Z M12 7.5 A4.5 4.5 0 1 0 12 16.5 A4.5 4.5 0 1 0 12 7.5 Z M12 10 A2 2 0 1 1 12 14 A2 2 0 1 1 12 10 Z M3.4 2 L22 20.6 L20.6 22 L2 3.4 Z",
        "arrow": "M4 11 L16.2 11 L11.6 6.4 L13 5 L20 12 L13 19 L11.6 17.6 L16.2 13 L4 13 Z",
        "qr": "M3 3 L10 3 L10 10 L3 10 Z M5 5 L5 8 L8 8 L8 5 Z M14 3 L21 3 L21 10 L14 10 Z M16 5 L16 8 L19 8 L19 5 Z M3 14 L10 14 L10 21 L3 21 Z M5 16 L5 19 L8 19 L8 16 Z M14 14 L16.5 14 L16.5 16.5 L14 16.5 Z M18.5 14 L21 14 L21 16.5 L18.5 16.5 Z M16.5 16.5 L18.5 16.5 L18.5 18.5 L16.5 18.5 Z M14 18.5 L16.5 18.5 L16.5 21 L14 21 Z M18.5 18.5 L21 18.5 L21 21 L18.5 21 Z",
        "refresh": "M12 4 A8 8 0 1 0 19.7 14 L17.6 14 A6 6 0 1 1 12 6 L12 9 L16.5 5 L12 1 Z",
        "phone": "M7 2 L17 2 Q19 2 19 4 L19 20 Q19 22 17 22 L7 22 Q5 22 5 20 L5 4 Q5 2 7 2 Z M7 5 L7 18 L17 18 L17 5 Z M11 19.2 L13 19.2 L13 20.8 L11 20.8 Z"
    })

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: root.size / 24
        antialiasing: true
        ShapePath {
            fillColor: root.color
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            PathSvg { path: root.paths[root.name] || "" }
        }
    }
}
