import QtQuick
import QtQuick.Controls
import Vexto.Shell
import Vexto.Update

// Wraps the app: checks once whether this build is still supported and shows
// either the app (`contenido`) or the update page, which cannot be left.
FocusScope {
    id: gate
    property Component contenido
    readonly property alias estado: estado

    VextoUpdateGateState { id: estado }

    // While the check runs the window's own black shows through: a first
    // frame with nothing to draw on it is the quickest there is.
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: estado.requerida

        // Only a check that takes a while shows that it is waiting: a spinner
        // for a few milliseconds is flicker, and drawing it costs the first
        // frame more than the rest of the window.
        Loader {
            anchors.centerIn: parent
            active: estado.comprobando && esperaLarga.lista
            sourceComponent: BusyIndicator {
                running: true
                palette.dark: Theme.accent
            }
        }
        Timer {
            id: esperaLarga
            property bool lista: false
            interval: 400
            running: estado.comprobando
            onTriggered: lista = true
        }
    }

    Loader {
        id: app
        anchors.fill: parent
        active: estado.mostrarApp
        sourceComponent: gate.contenido
        focus: active
    }

    FocusScope {
        id: pagina
        objectName: "paginaActualizacion"
        anchors.fill: parent
        visible: estado.requerida
        focus: estado.requerida

        // The system back action never leaves this page.
        function puedeSalir() { return estado.puedeSalir() }
        Keys.onBackPressed: (event) => { event.accepted = true }
        Keys.onEscapePressed: (event) => { event.accepted = true }

        // What the page shows is made only when it is needed: a supported
        // build never pays for it, and the first frame does not wait for it.
        Loader {
            anchors.fill: parent
            active: estado.requerida
            focus: true
            sourceComponent: contenidoPagina
        }
    }

    Component {
        id: contenidoPagina
        Item {
            // The button takes the keyboard as soon as the page appears.
            Component.onCompleted: boton.forceActiveFocus()

            Column {
                anchors.centerIn: parent
                width: Math.min(520, parent.width - 48)
                spacing: 18

                VextoIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "alert"
                    size: 64
                    color: Theme.accent
                }
                // The backend's words are shown as they come: texts from data
                // are never translated. They speak of the Windows installer, so
                // where none is offered the page says in its own words what to do.
                Text {
                    objectName: "tituloActualizacion"
                    width: parent.width
                    texto: estado.instalable ? estado.title : "ESTA VERSIÓN YA NO ES COMPATIBLE"
                    traducir: !estado.instalable
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: 30
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "mensajeActualizacion"
                    width: parent.width
                    texto: estado.instalable ? estado.message
                                             : "Esta versión de VEXTO DAZIR ya no funciona con el servicio. Actualízala con el gestor de paquetes de tu sistema o descarga la nueva versión desde el sitio web."
                    traducir: !estado.instalable
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: 16
                    color: Theme.textDim
                }
                Text {
                    objectName: "sitioWebActualizacion"
                    width: parent.width
                    visible: !estado.instalable && estado.sitioWeb !== ""
                    texto: estado.sitioWeb
                    traducir: false
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    font.pixelSize: 14
                    color: Theme.accent
                }
                Text {
                    width: parent.width
                    texto: "Version " + estado.latestVersion
                    traducir: false
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 14
                    color: Theme.textMuted
                }
                Text {
                    objectName: "errorActualizacion"
                    width: parent.width
                    visible: estado.errorText !== ""
                    texto: estado.errorText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: 14
                    color: "#FF5252"
                }
                VextoButton {
                    id: boton
                    objectName: "botonActualizar"
                    width: parent.width
                    implicitHeight: 56
                    texto: estado.buttonText
                    enabled: !estado.busy
                    focus: true
                    onClicked: estado.instalable ? estado.startUpdate() : estado.abrirSitioWeb()
                }
            }
        }
    }
}
