import QtQuick
import Vexto.Shell

// Tappable settings card: accent icon tile, title over a dimmed subtitle, and a
// trailing element (a chevron when none is given). Cards with a switch as
// their trailing element flip it with a click anywhere on the card (the
// switch and its knob included) and with Space or Enter, so every settings
// screen places and sizes its switches alike.
Rectangle {
    id: root
    property string icon
    property string titulo
    property string subtitulo
    // Off for subtitles that are data or already in their own language.
    property bool traducirSubtitulo: true
    // A long subtitle wraps instead of being cut short.
    property bool subtituloLargo: false
    // The icon tile: accent on a faint accent, or as a screen wants it (a lit bell).
    property color colorIcono: Theme.accent
    property color fondoIcono: Theme.accentSoft
    property Component trailing: null
    signal tapped()

    implicitHeight: Math.max(76, textos.implicitHeight + 28)
    radius: 16
    // The focus is drawn while the keyboard drives, not after a click.
    readonly property bool focoVisible: activeFocus && Navegacion.teclado
    color: area.containsMouse || focoVisible ? Theme.cardRaised : Theme.card
    border.width: focoVisible ? 1 : 0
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
            color: root.fondoIcono
            anchors.verticalCenter: parent.verticalCenter
            Behavior on color { ColorAnimation { duration: 120 } }
            VextoIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 22
                color: root.colorIcono
            }
        }
        Column {
            id: textos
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
                wrapMode: root.subtituloLargo ? Text.WordWrap : Text.NoWrap
                elide: root.subtituloLargo ? Text.ElideNone : Text.ElideRight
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
    // Over the trailing element too: a switch there flips with the card.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            // The keyboard goes on from the card clicked, and a screen
            // coming back finds it where it was.
            if (root.activeFocusOnTab)
                root.forceActiveFocus(Qt.MouseFocusReason)
            root.tapped()
        }
    }
}
