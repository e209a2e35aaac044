import QtQuick
import Vexto.Shell

// A small icon tile and the translated, upper-cased title on one line.
Row {
    id: root
    property string titulo
    property string icon

    spacing: 12
    Rectangle {
        width: 34
        height: 34
        radius: 10
        color: Theme.accentSoft
        anchors.verticalCenter: parent.verticalCenter
        VextoIcon {
            anchors.centerIn: parent
            name: root.icon
            size: 18
            color: Theme.accent
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - 46)
        texto: Idioma.traducir(root.titulo, Idioma.codigo).toUpperCase()
        traducir: false
        font.pixelSize: 18
        font.weight: Font.ExtraBold
        font.letterSpacing: 1.2
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
