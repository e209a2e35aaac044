import QtQuick
import QtQuick.Controls
import Vexto.Shell

// A wide button of the profile screens: filled accent blue, outlined, or
// filled in the danger colour (`peligro`) for what cannot be undone. Its
// label is translated; while `ocupado` a small progress ring replaces the
// label and the button does not react.
Button {
    id: boton
    property string texto
    property string icono
    property bool relleno: true
    property bool ocupado: false
    property color colorContorno: Theme.accent
    property bool peligro: false
    // Outlined without the outline: a line of text and its icon.
    property bool sinBorde: false
    readonly property color colorRelleno: peligro ? Theme.dangerStrong : Theme.accent
    readonly property color tinta: relleno ? (peligro ? "white" : "#0B1220") : colorContorno

    implicitHeight: 50
    focusPolicy: Qt.StrongFocus
    // Pressed by mouse, Space, Return or Enter; never while busy.
    signal activado()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: if (!ocupado) activado()
    contentItem: Item {
        implicitWidth: fila.implicitWidth
        implicitHeight: fila.implicitHeight
        Row {
            id: fila
            anchors.centerIn: parent
            spacing: 10
            visible: !boton.ocupado
            VextoIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: boton.icono.length > 0
                name: boton.icono
                size: 20
                color: boton.tinta
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, boton.availableWidth - 30))
                texto: boton.texto
                color: boton.tinta
                font.pixelSize: 15
                font.weight: Font.Black
                font.letterSpacing: 0.8
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        VextoSpinner {
            anchors.centerIn: parent
            visible: boton.ocupado
            size: 22
            color: boton.tinta
        }
    }
    background: Rectangle {
        radius: 14
        color: boton.relleno
               ? (boton.down ? Qt.darker(boton.colorRelleno, 1.15)
                             : (boton.hovered ? Qt.lighter(boton.colorRelleno, 1.08) : boton.colorRelleno))
               : (boton.down || boton.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
        border.width: boton.visualFocus ? 3 : (boton.relleno || boton.sinBorde ? 0 : 1.5)
        border.color: boton.visualFocus ? "white" : boton.colorContorno
        opacity: boton.enabled ? 1 : 0.55
    }
}
