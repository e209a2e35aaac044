import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexto.Core
import Vexto.Shell
import Vexto.LiveTv

// Full-window player of one live channel, pushed on the root navigator with
// the channel record and, from the grid, what it may change channel between
// (zapping). All behaviour lives in ReproductorTvScreenState; this file lays
// it out and hands it the input.
FocusScope {
    id: root
    objectName: "reproductorTvScreen"

    property alias canal: estado.canal
    property alias zapping: estado.zapping
    property alias estado: estado

    focus: true

    ReproductorTvScreenState {
        id: estado
        ventana: root.Window.window
        onCerrar: root.cerrar()
    }

    Component.onCompleted: {
        estado.iniciar()
        root.forceActiveFocus()
    }

    // System back (the root's back action asks before it pops).
    function puedeSalir() { return estado.prepararSalida() }

    function cerrar() {
        const raiz = Navegacion.vextoRootNavigatorKey
        if (raiz && raiz.currentItem === root)
            raiz.pop()
    }

    Keys.onPressed: (evento) => { evento.accepted = estado.manejarTecla(evento.key) }

    // Black behind the picture, hidden while the picture is drawn under the
    // whole scene (it would cover it).
    Rectangle { anchors.fill: parent; color: "#050505"; visible: !video.underlayActive }

    // Taps and the brightness/volume drags, from anywhere on the screen; the
    // controls above take only their own clicks.
    MouseArea {
        id: gestos
        anchors.fill: parent
        property point inicio
        property bool movido: false
        onPressed: (raton) => {
            inicio = Qt.point(raton.x, raton.y)
            movido = false
            estado.iniciarAjuste(raton.x, raton.y, width, height)
        }
        onPositionChanged: (raton) => {
            if (Math.abs(raton.y - inicio.y) > 8 || Math.abs(raton.x - inicio.x) > 8)
                movido = true
            if (movido)
                estado.actualizarAjuste(raton.y, height)
        }
        onReleased: {
            estado.terminarAjuste()
            if (!movido)
                estado.alternarControles()
        }
        onCanceled: estado.terminarAjuste()

        // The picture stays in the scene from the start: the engine opens its
        // first address once this surface exists.
        VextoVideoOutput {
            id: video
            objectName: "videoTv"
            underlay: true
            anchors.fill: parent
            visible: estado.listo
            engine: estado.engine
            fillMode: VextoVideoOutput.PreserveAspectFit
            layer.enabled: estado.brillo !== 1.0
            layer.effect: ShaderEffect {
                property real brillo: estado.brillo
                fragmentShader: "qrc:/qt/qml/Vexto/Playback/shaders/brillo.frag.qsb"
            }
        }
    }

    // Connecting, or every address failed.
    Item {
        anchors.fill: parent
        visible: !estado.listo
        BusyIndicator {
            id: girando
            anchors.centerIn: parent
            running: parent.visible && !estado.noDisponible
            visible: !estado.noDisponible
            width: 56
            height: 56
        }
        AvisoConexion {
            anchors.top: girando.bottom
            anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !estado.noDisponible
        }
        Column {
            objectName: "vistaNoDisponible"
            anchors.centerIn: parent
            visible: estado.noDisponible
            spacing: 18
            VextoIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "tv"; size: 72; color: Theme.textMuted }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                texto: "Este canal no está disponible ahora."
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "reintentarCanal"
                anchors.horizontalCenter: parent.horizontalCenter
                focusPolicy: Qt.NoFocus
                onClicked: estado.reintentar()
                contentItem: Row {
                    spacing: 8
                    VextoIcon { name: "replay"; size: 18; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    Text { texto: "REINTENTAR"; font.pixelSize: 14; font.bold: true; color: "white" }
                }
                background: Rectangle { radius: 22; color: parent.hovered ? Qt.lighter(Theme.accent, 1.15) : Theme.accent; implicitHeight: 44; implicitWidth: 180 }
            }
        }
    }

    // The picture waiting for data, on a dark plate: the picture may be bright.
    Rectangle {
        objectName: "almacenandoTv"
        anchors.centerIn: parent
        visible: estado.listo && estado.conectando
        width: avisoAlmacenando.width + 48
        height: avisoAlmacenando.height + 32
        radius: Theme.radius
        color: Qt.rgba(0, 0, 0, 0.7)
        Column {
            id: avisoAlmacenando
            anchors.centerIn: parent
            spacing: 12
            VextoSpinner { anchors.horizontalCenter: parent.horizontalCenter; size: 40 }
            AvisoConexion { anchors.horizontalCenter: parent.horizontalCenter }
        }
    }

    // Controls.
    Item {
        id: controles
        objectName: "controlesTv"
        anchors.fill: parent
        visible: estado.controlesVisibles

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 140
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.8) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: programaTv.visible ? programaTv.height + 120 : 140
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
            }
        }

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 10

            BotonTv { objectName: "volverTv"; icono: "back"; onActivado: estado.cerrarReproductor() }
            BotonTv {
                objectName: "listaCanalesBotonTv"
                visible: estado.zapping !== null
                icono: "list"
                ayuda: Idioma.traducir("Lista de canales", Idioma.codigo)
                onActivado: estado.abrirListaCanales()
            }
            Text {
                Layout.fillWidth: true
                texto: estado.nombre
                traducir: false
                font.pixelSize: 20
                font.bold: true
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            BotonTv {
                objectName: "silencioTv"
                icono: estado.volumen <= 0 ? "volume-off" : estado.volumen < 50 ? "volume-low" : "volume-high"
                ayuda: estado.volumen > 0 ? "Mute" : "Unmute"
                onActivado: estado.alternarSilencio()
            }
            Slider {
                objectName: "volumenTv"
                Layout.preferredWidth: 140
                from: 0
                to: 100
                value: estado.volumen
                focusPolicy: Qt.NoFocus
                onMoved: estado.establecerVolumen(value)
            }
            Text {
                Layout.preferredWidth: 44
                texto: Math.round(estado.volumen) + "%"
                traducir: false
                color: "white"
                font.pixelSize: 13
            }
            BotonTv {
                objectName: "pantallaCompletaTv"
                icono: estado.pantallaCompleta ? "fullscreen-exit" : "fullscreen"
                ayuda: estado.pantallaCompleta ? "Exit full screen" : "Full screen"
                onActivado: estado.alternarPantallaCompleta()
            }
            Rectangle {
                implicitWidth: enVivo.implicitWidth + 20
                implicitHeight: 26
                radius: 13
                color: "#E53935"
                Text {
                    id: enVivo
                    anchors.centerIn: parent
                    texto: Idioma.traducir("EN VIVO", Idioma.codigo).toUpperCase()
                    traducir: false
                    color: "white"
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }

        BotonTv {
            objectName: "reproducirTv"
            anchors.centerIn: parent
            // While the picture waits for data, its notice is in the middle.
            visible: estado.listo && !estado.conectando
            tamano: 76
            fondo: Qt.rgba(0, 0, 0, 0.45)
            icono: estado.reproduciendo ? "pause" : "play"
            onActivado: estado.alternarReproduccion()
        }

        // What the guide says is on now, and next.
        Column {
            id: programaTv
            objectName: "programaTv"
            readonly property var ahora: estado.programaActual
            readonly property var siguiente: estado.programaSiguiente
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.bottomMargin: 60
            width: Math.min(parent.width - 48, 680)
            spacing: 6
            visible: ahora.titulo !== undefined || siguiente.titulo !== undefined
            Row {
                visible: programaTv.ahora.titulo !== undefined
                spacing: 10
                Text { texto: "AHORA"; color: Theme.accent; font.pixelSize: 12; font.bold: true; font.letterSpacing: 1.1 }
                Text {
                    objectName: "horarioProgramaTv"
                    texto: programaTv.ahora.titulo !== undefined ? programaTv.ahora.inicio + " – " + programaTv.ahora.fin : ""
                    traducir: false
                    color: "white"
                    font.pixelSize: 12
                }
                Text {
                    objectName: "restanteProgramaTv"
                    texto: programaTv.ahora.restante !== undefined ? programaTv.ahora.restante : ""
                    color: Theme.textDim
                    font.pixelSize: 12
                }
            }
            Text {
                objectName: "tituloProgramaTv"
                width: parent.width
                visible: programaTv.ahora.titulo !== undefined
                texto: programaTv.ahora.titulo !== undefined
                       ? programaTv.ahora.titulo + (programaTv.ahora.episodio ? "  ·  " + programaTv.ahora.episodio : "") : ""
                traducir: false
                color: "white"
                font.pixelSize: 22
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "progresoProgramaTv"
                width: parent.width
                height: 4
                radius: 2
                visible: programaTv.ahora.progreso !== undefined
                color: Qt.rgba(1, 1, 1, 0.2)
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, programaTv.ahora.progreso || 0))
                    height: parent.height
                    radius: parent.radius
                    color: Theme.accent
                }
            }
            Text {
                objectName: "descripcionProgramaTv"
                width: parent.width
                visible: text.length > 0
                texto: programaTv.ahora.descripcion !== undefined ? programaTv.ahora.descripcion : ""
                traducir: false
                color: Theme.textDim
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Row {
                visible: programaTv.siguiente.titulo !== undefined
                spacing: 10
                Text { texto: "A CONTINUACIÓN"; color: Theme.textDim; font.pixelSize: 12; font.bold: true; font.letterSpacing: 1.1 }
                Text {
                    objectName: "siguienteProgramaTv"
                    texto: programaTv.siguiente.titulo !== undefined
                           ? programaTv.siguiente.inicio + "  " + programaTv.siguiente.titulo : ""
                    traducir: false
                    color: "white"
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, programaTv.width - 140)
                }
            }
        }

        // Not beside "not available": no address is live then.
        Row {
            objectName: "filaSenalTv"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 24
            spacing: 10
            visible: !estado.noDisponible
            Rectangle { width: 8; height: 8; radius: 4; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
            Text { texto: "SEÑAL EN DIRECTO"; color: "white"; font.pixelSize: 13; font.bold: true; font.letterSpacing: 1.1 }
            Text {
                objectName: "etiquetaSenal"
                visible: estado.totalFuentes >= 2
                texto: Idioma.traducir("Señal", Idioma.codigo) + " " + (estado.indiceFuente + 1) + "/" + estado.totalFuentes
                traducir: false
                color: Theme.textDim
                font.pixelSize: 13
            }
        }
    }

    // Brightness or volume bar while a drag adjusts it.
    Item {
        objectName: "barraAjusteTv"
        visible: estado.indicadorAjuste !== ""
        width: 30
        y: parent.height * 0.2 - 34
        height: parent.height * 0.6 + 34
        x: estado.ajustandoBrillo ? 30 - 11 : parent.width - 30 - 7 - 11
        VextoIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            name: estado.ajustandoBrillo ? "brightness" : (estado.volumen <= 0 ? "volume-off" : "volume-high")
            size: 22
            color: "white"
        }
        Rectangle {
            id: carril
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: 7
            height: parent.height - 34
            radius: 3.5
            color: Qt.rgba(1, 1, 1, 0.25)
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                radius: parent.radius
                color: "white"
                height: parent.height * Math.max(0, Math.min(1, estado.ajustandoBrillo ? (estado.brillo - 0.35) / 1.15
                                                                                       : estado.volumen / 100))
            }
        }
    }

    // The channel list over the picture, made only while it is open; closed,
    // the keyboard is the player's again.
    Loader {
        id: listaCanales
        anchors.fill: parent
        active: estado.listaCanalesVisible && estado.zapping !== null
        sourceComponent: ListaCanalesReproductorTv {
            canales: estado.zapping.canales
            filaActual: estado.zapping.filaActual
            busqueda: estado.zapping.busqueda
            // The guide's now/next for these rows goes here once the list has it.
            guia: null
            onBuscar: (texto) => estado.zapping.filtrar(texto)
            onElegir: (fila) => estado.elegirCanal(fila)
            onCerrar: estado.cerrarListaCanales()
        }
        onLoaded: item.abrir()
        onActiveChanged: if (!active) root.forceActiveFocus()
    }

    // What the connection is doing: "Conectando con el canal...", and once
    // it moves on to another address, which one.
    component AvisoConexion: Column {
        objectName: "avisoConexionTv"
        spacing: 6
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            texto: estado.indiceFuente > 0 ? "Probando otra señal..." : "Conectando con el canal..."
            color: "white"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: estado.indiceFuente > 0
            texto: "Señal " + (estado.indiceFuente + 1) + "/" + estado.totalFuentes
            color: Theme.textDim
            font.pixelSize: 13
        }
    }

    // A round icon button of the player with an optional tooltip.
    component BotonTv: Item {
        id: boton
        property string icono
        property string ayuda
        property real tamano: 44
        property color fondo: "transparent"
        signal activado()
        implicitWidth: tamano
        implicitHeight: tamano
        width: tamano
        height: tamano
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: area.pressed ? Qt.rgba(1, 1, 1, 0.24) : (area.containsMouse ? Qt.rgba(1, 1, 1, 0.14) : boton.fondo)
        }
        VextoIcon { anchors.centerIn: parent; name: boton.icono; size: boton.tamano * 0.55; color: "white" }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: boton.activado()
        }
        ToolTip.visible: ayuda !== "" && area.containsMouse
        ToolTip.text: ayuda
        ToolTip.delay: 500
    }
}
