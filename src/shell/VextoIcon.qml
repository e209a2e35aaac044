import QtQuick
import QtQuick.Shapes
import Vexto.Shell

// Vector icons of the interface, drawn on a 24 × 24 grid and scaled to `size`.
Item {
    id: root

    property string name
    property color color: Theme.text
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    readonly property var paths: ({
        "house": "M3 11 L12 3 L21 11 L21 21 L14.5 21 L14.5 15 L9.5 15 L9.5 21 L3 21 Z",
        "film": "M4 3 L20 3 L20 21 L4 21 Z M6 5 L6 7.5 L8 7.5 L8 5 Z M6 10.75 L6 13.25 L8 13.25 L8 10.75 Z M6 16.5 L6 19 L8 19 L8 16.5 Z M16 5 L16 7.5 L18 7.5 L18 5 Z M16 10.75 L16 13.25 L18 13.25 L18 10.75 Z M16 16.5 L16 19 L18 19 L18 16.5 Z M9.5 5 L9.5 19 L14.5 19 L14.5 5 Z",
        "collection": "M2 6 L4 6 L4 20 L18 20 L18 22 L2 22 Z M6 2 L22 2 L22 18 L6 18 Z M12 6 L12 14 L18 10 Z",
        "bookmark": "M6 3 L18 3 L18 21 L12 17 L6 21 Z",
        "tv": "M2 6 L22 6 L22 19 L2 19 Z M4 8 L4 17 L20 17 L20 8 Z M7.2 2.4 L8.4 1.4 L12 4.6 L15.6 1.4 L16.8 2.4 L13.4 6 L10.6 6 Z M8 20 L16 20 L16 22 L8 22 Z",
        "search": "M10 2 A8 8 0 1 0 10 18 A8 8 0 1 0 10 2 Z M10 4.2 A5.8 5.8 0 1 1 10 15.8 A5.8 5.8 0 1 1 10 4.2 Z M15.2 16.6 L16.6 15.2 L22 20.6 L20.6 22 Z",
        "person": "M12 3 A4.2 4.2 0 1 0 12 11.4 A4.2 4.2 0 1 0 12 3 Z M4 21 C4 16.2 7.8 13.2 12 13.2 C16.2 13.2 20 16.2 20 21 Z",
        "play": "M8 5 L8 19 L19 12 Z",
        "check": "M9 16.2 L4.8 12 L3.4 13.4 L9 19 L21 7 L19.6 5.6 Z",
        "alert": "M12 2 A10 10 0 1 0 12 22 A10 10 0 1 0 12 2 Z M11 6 L13 6 L13 14 L11 14 Z M11 16 L13 16 L13 18 L11 18 Z",
        "bell": "M12 22 C13.1 22 14 21.1 14 20 L10 20 C10 21.1 10.9 22 12 22 Z M18 16 L18 11 C18 7.9 16.4 5.4 13.5 4.7 L13.5 4 C13.5 3.2 12.8 2.5 12 2.5 C11.2 2.5 10.5 3.2 10.5 4 L10.5 4.7 C7.6 5.4 6 7.9 6 11 L6 16 L4 18 L4 19 L20 19 L20 18 Z",
        "chevron": "M9 6 L10.4 4.6 L17.8 12 L10.4 19.4 L9 18 L15 12 Z",
        "close": "M6 4.6 L12 10.6 L18 4.6 L19.4 6 L13.4 12 L19.4 18 L18 19.4 L12 13.4 L6 19.4 L4.6 18 L10.6 12 L4.6 6 Z",
        "inbox": "M3 4 L21 4 L21 20 L3 20 Z M5 6 L5 13 L9 13 C9 14.7 10.3 16 12 16 C13.7 16 15 14.7 15 13 L19 13 L19 6 Z",
        "back": "M20 11 L7.8 11 L12.4 6.4 L11 5 L4 12 L11 19 L12.4 17.6 L7.8 13 L20 13 Z",
        "plus": "M11 5 L13 5 L13 11 L19 11 L19 13 L13 13 L13 19 L11 19 L11 13 L5 13 L5 11 L11 11 Z",
        "link": "M11 7 L7 7 A5 5 0 0 0 7 17 L11 17 L11 15 L7 15 A3 3 0 0 1 7 9 L11 9 Z M13 7 L17 7 A5 5 0 0 1 17 17 L13 17 L13 15 L17 15 A3 3 0 0 0 17 9 L13 9 Z M8 11 L16 11 L16 13 L8 13 Z",
        "add-link": "M9.5 3 L6 3 A4 4 0 0 0 6 11 L9.5 11 L9.5 9.3 L6 9.3 A2.3 2.3 0 0 1 6 4.7 L9.5 4.7 Z M11.5 3 L15 3 A4 4 0 0 1 15 11 L11.5 11 L11.5 9.3 L15 9.3 A2.3 2.3 0 0 0 15 4.7 L11.5 4.7 Z M7 6.2 L14 6.2 L14 7.8 L7 7.8 Z M17 13 L19 13 L19 16 L22 16 L22 18 L19 18 L19 21 L17 21 L17 18 L14 18 L14 16 L17 16 Z",
        "swap": "M4 7 L16.2 7 L13.6 4.4 L15 3 L20 8 L15 13 L13.6 11.6 L16.2 9 L4 9 Z M20 15 L7.8 15 L10.4 12.4 L9 11 L4 16 L9 21 L10.4 19.6 L7.8 17 L20 17 Z",
        "trash": "M9 2.5 L15 2.5 L15 4 L20 4 L20 6 L4 6 L4 4 L9 4 Z M5.5 7.5 L18.5 7.5 L17.4 21 L6.6 21 Z M9 10 L10.6 10 L10.6 18.5 L9 18.5 Z M13.4 10 L15 10 L15 18.5 L13.4 18.5 Z",
        "eye": "M12 5 C6.5 5 2.7 9 1.5 12 C2.7 15 6.5 19 12 19 C17.5 19 21.3 15 22.5 12 C21.3 9 17.5 5 12 5 Z M12 7.5 A4.5 4.5 0 1 0 12 16.5 A4.5 4.5 0 1 0 12 7.5 Z M12 10 A2 2 0 1 1 12 14 A2 2 0 1 1 12 10 Z",
        "eye-off": "M12 5 C6.5 5 2.7 9 1.5 12 C2.7 15 6.5 19 12 19 C17.5 19 21.3 15 22.5 12 C21.3 9 17.5 5 12 5 Z M12 7.5 A4.5 4.5 0 1 0 12 16.5 A4.5 4.5 0 1 0 12 7.5 Z M12 10 A2 2 0 1 1 12 14 A2 2 0 1 1 12 10 Z M3.4 2 L22 20.6 L20.6 22 L2 3.4 Z",
        "save": "M3 3 L17 3 L21 7 L21 21 L3 21 Z M6 5 L6 9.5 L15 9.5 L15 5 Z M12 12.5 A3 3 0 1 0 12 18.5 A3 3 0 1 0 12 12.5 Z"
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
            PathSvg { path: root.paths[root.name] || root.paths["inbox"] }
        }
    }
}
