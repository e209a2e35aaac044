import QtQuick
import Vexto.Shell
import Vexto.Catalog

// A top-10 rank as a big italic number: a dark shadow, a faint white outline
// and the accent fill, over a short bar fading out to the right. Given a
// height it may not pass (altoMaximo > 0), it shrinks towards its bottom-left
// corner to fit, so a short row's rank stays inside its row.
Item {
    id: numeroTop
    property int rango: 1
    property real altoMaximo: 0
    readonly property bool dosCifras: String(rango).length > 1
    readonly property int tamano: dosCifras ? 134 : 152
    readonly property real espaciado: dosCifras ? -12 : -8
    width: relleno.implicitWidth + 8
    height: relleno.implicitHeight + 10
    // Where the digits' ink begins: the line box above them is empty and may
    // reach over what lies above (the outline adds a pixel).
    readonly property real arribaTinta:
        Math.max(0, relleno.baselineOffset + medidas.tightBoundingRect(String(rango)).y - 1)
    transformOrigin: Item.BottomLeft
    scale: altoMaximo > 0 && height - arribaTinta > altoMaximo ? altoMaximo / (height - arribaTinta) : 1

    FontMetrics {
        id: medidas
        font: relleno.font
    }

    // One copy of the number (three are stacked); an inline component does
    // not see this file's ids, so it is handed the number.
    component Cifra: Text {
        property Item numero
        texto: numero ? String(numero.rango) : ""
        traducir: false
        font.pixelSize: numero ? numero.tamano : 152
        font.weight: Font.Black
        font.italic: true
        font.letterSpacing: numero ? numero.espaciado : 0
        lineHeight: 0.88
        lineHeightMode: Text.ProportionalHeight
    }

    Cifra {
        x: 4
        y: 5
        numero: numeroTop
        color: Qt.rgba(0, 0, 0, 0.7)
    }
    Cifra {
        numero: numeroTop
        color: Qt.rgba(1, 1, 1, 0.38)
        style: Text.Outline
        styleColor: Qt.rgba(1, 1, 1, 0.38)
    }
    Cifra {
        id: relleno
        numero: numeroTop
        color: Theme.accent
    }
    Rectangle {
        x: 6
        y: relleno.implicitHeight + 4
        width: numeroTop.dosCifras ? 66 : 42
        height: 3
        radius: 1.5
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#9AA3AE" }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }
}
