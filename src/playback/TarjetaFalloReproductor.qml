import QtQuick
import Vexto.Shell
import Vexto.Playback

// The player's failure card: the search ended without a stream that plays.
// It says so, with the reason where one is known, and offers to try again or
// to go back. It has the keyboard while shown: the focus starts on
// REINTENTAR, the arrows and Tab move between the two buttons, Enter or
// Space press one, Escape goes back; no key passes to the film under it.
FocusScope {
    id: root

    required property FalloReproduccion fallo
    signal reintentar()
    signal volver()

    visible: fallo.visible
    onVisibleChanged: if (visible) botonReintentar.forceActiveFocus()
    Component.onCompleted: if (visible) botonReintentar.forceActiveFocus()

    Keys.onPressed: (evento) => {
        switch (evento.key) {
        case Qt.Key_Escape:
            root.volver()
            break
        case Qt.Key_Left:
        case Qt.Key_Right:
        case Qt.Key_Up:
        case Qt.Key_Down:
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
            (botonReintentar.activeFocus ? botonVolver : botonReintentar).forceActiveFocus(Qt.TabFocusReason)
            break
        }
        evento.accepted = true
    }
    Keys.onReleased: (evento) => { evento.accepted = true }

    Rectangle { anchors.fill: parent; color: "#050505" }
    MouseArea { anchors.fill: parent } // the picture under it takes no taps

    VextoGlassPanel {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        spacing: 16
        VextoIconBadge {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: "alert"
        }
        Text {
            width: parent.width
            texto: root.fallo.titulo
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            objectName: "motivoFallo"
            width: parent.width
            visible: root.fallo.motivo !== ""
            texto: root.fallo.motivo
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.textDim
            font.pixelSize: 14
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            VextoButton {
                id: botonReintentar
                objectName: "botonReintentar"
                width: 170
                texto: "REINTENTAR"
                onClicked: root.reintentar()
            }
            VextoButton {
                id: botonVolver
                objectName: "botonVolverFallo"
                width: 170
                primario: false
                texto: "VOLVER"
                onClicked: root.volver()
            }
        }
    }
}
