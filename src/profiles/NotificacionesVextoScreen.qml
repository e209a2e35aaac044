import QtQuick
import Vexto.Shell
import Vexto.Profiles

// The notifications switch.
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

    VextoGlassPanel {
        width: parent.width
        padding: 20
        Item {
            width: parent.width
            height: Math.max(56, textos.implicitHeight)
            VextoIconBadge {
                id: campana
                anchors.verticalCenter: parent.verticalCenter
                icon: Preferencias.notificaciones ? "bell-ring" : "bell"
                baseColor: Preferencias.notificaciones ? Theme.accent : Theme.cardRaised
            }
            Column {
                id: textos
                anchors.left: campana.right
                anchors.leftMargin: 16
                anchors.right: interruptor.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    width: parent.width
                    texto: "Recibir notificaciones"
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                }
                Text {
                    width: parent.width
                    texto: "Novedades, estrenos y avisos importantes de VEXTO DAZIR."
                    color: Theme.textMuted
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
            }
            InterruptorVexto {
                id: interruptor
                objectName: "notificationsSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: Preferencias.notificaciones
                enabled: !estado.guardando
                onToggled: root.cambiar(checked)
            }
        }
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
