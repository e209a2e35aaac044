import QtQuick
import QtQuick.Controls
import Vexto.Shell

// Primary button of the theme: accent blue, rounded, translated label.
Button {
    id: control
    property string texto
    property bool primario: true

    implicitHeight: 46
    focusPolicy: Qt.StrongFocus
    // Space presses it already; Enter and Return do too.
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    contentItem: Text {
        texto: control.texto
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 15
        font.weight: Font.Bold
        color: control.primario ? "#0B1220" : Theme.text
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 12
        color: control.primario ? (control.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent) : Theme.cardRaised
        border.width: control.visualFocus || (control.activeFocus && Navegacion.teclado) ? 2 : 0
        border.color: "white"
        opacity: control.enabled ? 1 : 0.5
    }
}
