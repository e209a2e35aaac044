import QtQuick
import Vexto.Shell
import Vexto.Profiles

// The notifications switch, on a settings card like the playback screen's:
// a click anywhere on the card, the switch or its knob flips it, and so do
// Space and Enter.
PantallaAjustesVexto {
    id: root
    objectName: "notificacionesScreen"
    titulo: "NOTIFICACIONES"

    property alias estado: estado
    NotificacionesScreenState { id: estado }

    function cambiar(activas) {
        if (!estado.guardando)
            estado.cambiarNotificaciones(activas)
    }

    TarjetaOpcionVexto {
        objectName: "notificationsCard"
        width: parent.width
        icon: Preferencias.notificaciones ? "bell-ring" : "bell"
        colorIcono: Preferencias.notificaciones ? "white" : Theme.accent
        fondoIcono: Preferencias.notificaciones ? Theme.accent : Theme.accentSoft
        titulo: "Recibir notificaciones"
        subtitulo: "Novedades, estrenos y avisos importantes de VEXTO DAZIR."
        subtituloLargo: true
        trailing: Component {
            InterruptorVexto {
                objectName: "notificationsSwitch"
                focusPolicy: Qt.NoFocus
                checked: Preferencias.notificaciones
                enabled: !estado.guardando
            }
        }
        onTapped: root.cambiar(!Preferencias.notificaciones)
    }

    Row {
        width: parent.width
        spacing: 10
        VextoIcon { name: "info"; size: 18; color: Theme.textMuted }
        Text {
            width: parent.width - 28
            texto: "Podrás cambiar esta preferencia en cualquier momento."
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
    }
}
