import QtQuick
import Vexto.Shell

// Tappable settings card: accent icon tile, title over a dimmed subtitle, and a
// trailing element (a chevron when none is given).
Rectangle {
    id: root
    property string icon
    property string titulo
    property string subtitulo
    // Off for subtitles that are data or already in their own language.
    property bool traducirSubtitulo: true
    property Component trailing: null
    signal tapped()

    implicitHeight: 76
    radius: 16
    color: area.containsMouse || activeFocus ? Theme.cardRaised : Theme.card
    border.width: activeFocus ? 1 : 0
    border.color: Theme.accentBorder
    activeFocusOnTab: true
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()

    Row {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 14
        Rectangle {
            width: 46
            height: 46
            radius: 12
            color: Theme.accentSoft
            anchors.verticalCenter: parent.verticalCenter
            VextoIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 22
                color: Theme.accent
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 46 - 14 - 14 - trailingLoader.width
            spacing: 3
            Text {
                objectName: "tileTitle"
                width: parent.width
                texto: root.titulo
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            Text {
                objectName: "tileSubtitle"
                width: parent.width
                texto: root.subtitulo
                traducir: root.traducirSubtitulo
                color: Theme.textMuted
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        Loader {
            id: trailingLoader
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: root.trailing ? root.trailing : chevron
        }
    }
    Component {
        id: chevron
        VextoIcon { name: "chevron"; size: 18; color: Theme.textMuted }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
