import QtQuick
import Vexto.Shell
import Vexto.Profiles

// The two playback switches; each change is stored at once.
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
}
