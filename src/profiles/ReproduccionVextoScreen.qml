import QtQuick
import Vexto.Shell
import Vexto.Profiles

// The playback settings: the two switches, hardware decoding, and how
// subtitles look (size, box) with a preview; each change applies and is
// stored at once.
PantallaAjustesVexto {
    id: root
    objectName: "reproduccionScreen"
    titulo: "REPRODUCCIÓN"

    property alias estado: estado
    ReproduccionScreenState { id: estado }

    TarjetaOpcionVexto {
        objectName: "nextEpisodeCard"
        width: parent.width
        icon: "forward"
        titulo: "Reproducir siguiente episodio automáticamente"
        subtitulo: "Al terminar un episodio de una serie."
        trailing: Component {
            InterruptorVexto {
                objectName: "nextEpisodeSwitch"
                focusPolicy: Qt.NoFocus
                checked: estado.siguiente
                onToggled: estado.cambiarSiguiente(checked)
            }
        }
        onTapped: estado.cambiarSiguiente(!estado.siguiente)
    }
    TarjetaOpcionVexto {
        objectName: "continueCard"
        width: parent.width
        icon: "replay"
        titulo: "Continuar reproducción automáticamente"
        subtitulo: "Retoma directamente desde el punto guardado."
        trailing: Component {
            InterruptorVexto {
                objectName: "continueSwitch"
                focusPolicy: Qt.NoFocus
                checked: estado.continuar
                onToggled: estado.cambiarContinuar(checked)
            }
        }
        onTapped: estado.cambiarContinuar(!estado.continuar)
    }
    SelectorOpcionesVexto {
        objectName: "hardwareDecoding"
        width: parent.width
        icon: "bolt"
        titulo: "Decodificación por hardware"
        subtitulo: "Usa la tarjeta gráfica cuando puede, sin cambiar la imagen."
        opciones: ["Automática", "Desactivada"]
        actual: estado.decodificacionAutomatica ? 0 : 1
        onElegido: (indice) => estado.cambiarDecodificacionHardware(indice === 0)
    }

    VextoSectionHeader {
        width: parent.width
        topPadding: 10
        icon: "subtitles"
        titulo: "Subtítulos"
    }
    SelectorOpcionesVexto {
        objectName: "subtitleSize"
        width: parent.width
        icon: "subtitles"
        titulo: "Tamaño de los subtítulos"
        subtitulo: "Se aplica al instante, también en el reproductor."
        opciones: estado.tamanos
        actual: estado.tamanoSubtitulos
        onElegido: (indice) => estado.cambiarTamanoSubtitulos(indice)
    }
    TarjetaOpcionVexto {
        objectName: "subtitleBoxCard"
        width: parent.width
        icon: "brightness"
        titulo: "Fondo detrás de los subtítulos"
        subtitulo: "Un recuadro oscuro los hace legibles sobre imágenes claras."
        trailing: Component {
            InterruptorVexto {
                objectName: "subtitleBoxSwitch"
                focusPolicy: Qt.NoFocus
                checked: estado.fondoSubtitulos
                onToggled: estado.cambiarFondoSubtitulos(checked)
            }
        }
        onTapped: estado.cambiarFondoSubtitulos(!estado.fondoSubtitulos)
    }

    // A bright picture with a subtitle line as the player draws it: the
    // engine's sizes (42, 55, 68 and 82 on 720 lines) at this strip's scale.
    Rectangle {
        objectName: "subtitlePreview"
        width: parent.width
        height: 132
        radius: 16
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#5B7A99" }
            GradientStop { position: 0.55; color: "#C9D6DF" }
            GradientStop { position: 1.0; color: "#E8C88A" }
        }
        Rectangle {
            objectName: "subtitlePreviewBox"
            visible: estado.fondoSubtitulos
            anchors.centerIn: muestra
            width: muestra.width + 14
            height: muestra.height + 6
            color: Qt.rgba(0, 0, 0, 0.75)
        }
        Text {
            id: muestra
            objectName: "subtitlePreviewText"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            width: Math.min(implicitWidth, parent.width - 40)
            texto: "Así se verán los subtítulos."
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: [15, 20, 25, 30][estado.tamanoSubtitulos]
            style: estado.fondoSubtitulos ? Text.Normal : Text.Outline
            styleColor: "black"
        }
    }
}
