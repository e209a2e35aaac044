import QtQuick
import Vexto.Shell
import Vexto.Profiles

// The size of the picture cache and clearing the temporary data.
PantallaAjustesVexto {
    id: root
    objectName: "almacenamientoScreen"
    titulo: "ALMACENAMIENTO"

    property alias estado: estado
    AlmacenamientoScreenState { id: estado }

    TarjetaOpcionVexto {
        objectName: "cacheSizeCard"
        width: parent.width
        icon: "memory"
        activeFocusOnTab: false
        titulo: "Caché temporal"
        subtitulo: estado.limpiando ? "Calculando..." : estado.tamano
        traducirSubtitulo: estado.limpiando
        trailing: Component {
            VextoIcon { name: "memory"; size: 20; color: Theme.textMuted }
        }
    }
    TarjetaOpcionVexto {
        objectName: "clearCacheCard"
        width: parent.width
        icon: "sweep"
        titulo: "Limpiar caché"
        subtitulo: "Elimina imágenes y fuentes temporales."
        trailing: Component {
            Item {
                width: 22
                height: 22
                VextoIcon { anchors.centerIn: parent; visible: !estado.limpiando; name: "sweep"; size: 20; color: Theme.accent }
                VextoSpinner { anchors.centerIn: parent; visible: estado.limpiando; size: 20 }
            }
        }
        onTapped: if (!estado.limpiando) estado.limpiarCache()
    }
}
