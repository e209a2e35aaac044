import QtQuick as Q
import Vexto.Shell

// The program's text element: shows `texto` translated into the interface
// language (or unchanged when `traducir` is off, for titles, names and other
// data) and follows every language change at once.
Q.Text {
    id: root

    property string texto
    property bool traducir: true
    readonly property bool esMarca: texto.trim().toUpperCase() === "VEXTO DAZIR"

    text: traducir ? Idioma.traducir(texto, Idioma.codigo) : texto
    color: esMarca ? Theme.wordmark : Theme.text
    font.family: Theme.fontFamily
    textFormat: Q.Text.PlainText
}
