import QtQuick
import Vexto.Shell

// The play button of the detail pages, as the hero's: "Reproducir", or
// "Continuar" with the saved time when playing resumes; a series adds the
// episode it starts ("T2 E5"). Enter, Return, Space and a click press it.
Rectangle {
    id: boton

    // The saved position ("12:05"), "" when playing starts from the beginning.
    property string continuarDesde
    // The episode ("T2 E5", translated as such), "" for a movie.
    property string episodio

    signal pulsado()

    Keys.onReturnPressed: pulsado()
    Keys.onEnterPressed: pulsado()
    Keys.onSpacePressed: pulsado()
    scale: activeFocus && Navegacion.teclado ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
    implicitWidth: fila.implicitWidth + 44
    implicitHeight: 48
    radius: 12
    color: zona.pressed ? Qt.darker(Theme.accent, 1.15) : zona.containsMouse ? Qt.lighter(Theme.accent, 1.08) : Theme.accent

    Row {
        id: fila
        anchors.centerIn: parent
        spacing: 8
        VextoIcon { anchors.verticalCenter: parent.verticalCenter; name: "play"; size: 22; color: "#0B1220" }
        Text {
            objectName: "textoReproducir"
            anchors.verticalCenter: parent.verticalCenter
            texto: boton.continuarDesde !== "" ? "Continuar" : "Reproducir"
            color: "#0B1220"
            font.pixelSize: 16
            font.weight: Font.Bold
        }
        Text {
            objectName: "episodioReproducir"
            visible: boton.episodio !== ""
            anchors.verticalCenter: parent.verticalCenter
            texto: boton.episodio
            color: "#0B1220"
            font.pixelSize: 16
            font.weight: Font.Bold
        }
        Text {
            objectName: "tiempoReproducir"
            visible: boton.continuarDesde !== ""
            anchors.verticalCenter: parent.verticalCenter
            texto: boton.continuarDesde
            traducir: false
            color: "#0B1220"
            opacity: 0.75
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        id: zona
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: boton.pulsado()
    }
    VextoAnilloFoco {}
}
