import QtQuick
import Vexto.Core
import Vexto.Shell
import Vexto.Playback

// The next-episode card in the lower right corner while an episode ends:
// the next one's still with the seconds left, "Siguiente episodio" with its
// number and name, VER AHORA and CANCELAR. The keys reach its buttons like
// every control (Tab, the arrows), Enter on the picture starts the episode
// and Escape cancels; the film under it goes on meanwhile.
Rectangle {
    id: root

    required property SiguienteEpisodio siguiente
    required property FocoControles foco

    visible: siguiente.visible
    width: 340
    height: contenido.implicitHeight + 28
    radius: Theme.radius
    color: Qt.rgba(0.05, 0.06, 0.08, 0.92)
    border.color: Theme.border

    MouseArea { anchors.fill: parent } // a click on the card is not a tap on the picture

    Column {
        id: contenido
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10

        Rectangle {
            width: parent.width
            height: Math.round(width * 9 / 16)
            radius: Theme.radiusSmall
            color: Theme.cardRaised
            clip: true
            Image {
                id: still
                objectName: "stillSiguiente"
                anchors.fill: parent
                source: root.siguiente.imagen !== "" ? ImageCacheInfo.sourceFor(root.siguiente.imagen) : ""
                sourceSize.width: Math.max(1, Math.round(width))
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                visible: status === Image.Ready
            }
            VextoIcon {
                anchors.centerIn: parent
                visible: !still.visible
                name: "tv"
                size: 40
                color: Theme.textMuted
            }
            // What is left of the countdown, as a bar and in seconds.
            Rectangle {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                height: 4
                width: parent.width * root.siguiente.segundos / 10
                color: Theme.accent
                Behavior on width { NumberAnimation { duration: 1000 } }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                width: cuenta.implicitWidth + 16
                height: 26
                radius: 13
                color: Qt.rgba(0, 0, 0, 0.7)
                Text {
                    id: cuenta
                    objectName: "cuentaSiguiente"
                    anchors.centerIn: parent
                    texto: root.siguiente.segundos + " s"
                    traducir: false
                    color: "white"
                    font.pixelSize: 13
                    font.bold: true
                }
            }
        }

        Text {
            texto: "Siguiente episodio"
            color: Theme.textDim
            font.pixelSize: 13
            font.bold: true
        }
        Text {
            objectName: "episodioSiguiente"
            width: parent.width
            // The label reads in the interface language; the name is data.
            texto: Idioma.traducir(root.siguiente.etiqueta, Idioma.codigo)
                   + (root.siguiente.nombre !== "" ? " — " + root.siguiente.nombre : "")
            traducir: false
            font.pixelSize: 16
            font.bold: true
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Row {
            spacing: 10
            VextoButton {
                objectName: "botonVerAhora"
                width: (contenido.width - 10) / 2
                texto: "VER AHORA"
                focusPolicy: Qt.NoFocus
                onClicked: root.siguiente.verAhora()
                VextoAnilloFoco { objectName: "anilloFoco"; activo: root.foco.actual === "verAhora"; radioBase: 12 }
            }
            VextoButton {
                objectName: "botonCancelarSiguiente"
                width: (contenido.width - 10) / 2
                texto: "CANCELAR"
                primario: false
                focusPolicy: Qt.NoFocus
                onClicked: root.siguiente.cancelar()
                VextoAnilloFoco { objectName: "anilloFoco"; activo: root.foco.actual === "cancelar"; radioBase: 12 }
            }
        }
    }
}
