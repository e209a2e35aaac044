import QtQuick
import Vexto.Shell
import Vexto.Profiles

// Help, privacy and terms on the service's website, and the installed version.
PantallaAjustesVexto {
    id: root
    objectName: "ayudaScreen"
    titulo: "AYUDA E INFORMACIÓN"

    property alias estado: estado
    AyudaInformacionState { id: estado }

    TarjetaOpcionVexto {
        objectName: "helpCentreCard"
        width: parent.width
        icon: "help"
        titulo: "Centro de ayuda"
        subtitulo: "Preguntas frecuentes y soporte"
        onTapped: estado.abrirWeb("support/")
    }
    TarjetaOpcionVexto {
        objectName: "privacyCard"
        width: parent.width
        icon: "shield"
        titulo: "Política de privacidad"
        subtitulo: "Cómo protegemos tu información"
        onTapped: estado.abrirWeb("privacy-policy/")
    }
    TarjetaOpcionVexto {
        objectName: "termsCard"
        width: parent.width
        icon: "document"
        titulo: "Términos y condiciones"
        subtitulo: "Reglas de uso de VEXTO DAZIR"
        onTapped: estado.abrirWeb("terms-and-conditions/")
    }
    TarjetaOpcionVexto {
        objectName: "versionCard"
        width: parent.width
        icon: "info"
        activeFocusOnTab: false
        titulo: "Versión instalada"
        subtitulo: "VEXTO DAZIR"
        trailing: Component {
            // The product's version as users know it, not the build's own number.
            Text {
                objectName: "versionText"
                texto: "1.0.0"
                traducir: false
                color: Theme.textDim
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
    }
}
