import QtQuick
import Vexto.Shell

// Dark radial backdrop, lighter towards the upper-left corner; children draw on top.
Item {
    id: root
    default property alias contenido: capa.data

    Rectangle {
        anchors.fill: parent
        color: Theme.page
    }
    Rectangle {
        // A large soft disc centred off the upper-left corner stands in for the radial light.
        width: Math.max(root.width, root.height) * 1.6
        height: width
        radius: width / 2
        x: -width * 0.45
        y: -height * 0.55
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#1B2330" }
            GradientStop { position: 0.55; color: "#11151B" }
            GradientStop { position: 1.0; color: Theme.page }
        }
        opacity: 0.9
    }
    Item {
        id: capa
        anchors.fill: parent
    }
}
