pragma Singleton
import QtQuick
import Vexto.Shell

// The program's dark theme: near-black pages, dark-grey cards, white text and
// one accent blue for primary actions, focus, selection and switches.
QtObject {
    readonly property color page: "#0C0C0C"
    readonly property color card: "#1A1C20"
    readonly property color cardRaised: "#23262B"
    readonly property color dialog: "#1C1E22"
    readonly property color accent: "#54A5EE"
    readonly property color accentSoft: Qt.rgba(0x54 / 255, 0xA5 / 255, 0xEE / 255, 0.16)
    readonly property color accentBorder: Qt.rgba(0x54 / 255, 0xA5 / 255, 0xEE / 255, 0.45)
    readonly property color text: "#FFFFFF"
    readonly property color textDim: "#B8BEC7"
    readonly property color textMuted: "#919BA8"
    readonly property color border: "#2E3238"
    readonly property color wordmark: "#F6F8FC"
    // What cannot be undone (deleting a profile, the account): its outline
    // and its confirming button.
    readonly property color danger: "#FF8A80"
    readonly property color dangerStrong: "#E5484D"
    readonly property int radius: 14
    readonly property int radiusSmall: 10
    readonly property string fontFamily: "DejaVu Sans"
}
