import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexto.Core
import Vexto.Shell
import Vexto.Playback

// Full-window player of one movie or episode. Pushed on the root navigator
// with the ranked streams and the title's data; it closes itself through
// `cerrado(siguiente)` (true: the series page plays the next episode). All
// behaviour lives in ReproductorProScreenState; this file lays it out and
// hands it the input.
FocusScope {
    id: root
    objectName: "reproductorProScreen"

    property alias fuentes: estado.fuentes
    property alias titulo: estado.titulo
    // Artwork for the desktop's media controls.
    property alias imagen: estado.imagen
    property alias contenidoId: estado.contenidoId
    property alias imdbId: estado.imdbId
    property alias posicionInicialMs: estado.posicionInicialMs
    property alias tipo: estado.tipo
    property alias temporada: estado.temporada
    property alias episodio: estado.episodio
    // The next episode for the card at the end ({temporada, episodio, nombre,
    // imagen}); the series page may set it once the player is open.
    property alias siguienteEpisodio: estado.siguienteEpisodio
    property alias estado: estado

    signal cerrado(bool siguiente)

    focus: true

    ReproductorProScreenState {
        id: estado
        ventana: root.Window.window
        onCerrar: (siguiente) => root.cerrar(siguiente)
    }

    Component.onCompleted: {
        estado.iniciar()
        root.forceActiveFocus()
    }

    // System back (the root's back action asks before it pops).
    function puedeSalir() { return estado.prepararSalidaDelReproductor() }

    function cerrar(siguiente) {
        root.cerrado(siguiente)
        const raiz = Navegacion.vextoRootNavigatorKey
        if (raiz && raiz.currentItem === root)
            raiz.pop()
    }

    // Every key goes to the state, Tab included: it knows which control the
    // keyboard is on (estado.foco) and the screen draws the ring there.
    Keys.onPressed: (evento) => { evento.accepted = estado.manejarTeclaReproductor(evento.key, evento.modifiers) }

    // Moving the pointer anywhere brings the controls back.
    HoverHandler {
        onPointChanged: estado.visibilidadControles.movimientoPuntero(point.scenePosition.x, point.scenePosition.y)
    }

    // Black behind the picture, hidden while the picture is drawn under the
    // whole scene (it would cover it).
    Rectangle { anchors.fill: parent; color: "#050505"; visible: !video.underlayActive }

    // The pointer hides with the controls. Under everything and taking no
    // clicks, this is what the pointer shows over the picture.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        hoverEnabled: true
        cursorShape: estado.visibilidadControles.punteroOculto ? Qt.BlankCursor : Qt.ArrowCursor
    }

    // Taps, the pinch and the brightness/volume drags arrive here from
    // anywhere on the screen; the controls above take only their own clicks.
    MultiPointTouchArea {
        id: gestos
        anchors.fill: parent
        mouseEnabled: true
        maximumTouchPoints: 2

        property var inicio: ({})
        property real distanciaInicial: 0
        property bool pellizcando: false
        property bool movido: false

        function distancia(puntos) {
            const a = puntos[0], b = puntos[1]
            return Math.hypot(a.x - b.x, a.y - b.y)
        }
        function activos() {
            const lista = []
            for (let i = 0; i < touchPoints.length; ++i)
                if (touchPoints[i].pressed)
                    lista.push(touchPoints[i])
            return lista
        }

        onPressed: (puntos) => {
            for (const p of puntos) {
                inicio[p.pointId] = Qt.point(p.x, p.y)
                estado.iniciarAjustePantalla(p.pointId, p.x, p.y, width, height)
            }
            const a = activos()
            movido = a.length > 1 ? true : movido
            if (a.length === 1)
                movido = false
            if (a.length === 2) {
                pellizcando = true
                distanciaInicial = distancia(a)
                estado.iniciarZoomVideo()
            }
        }
        onUpdated: (puntos) => {
            for (const p of puntos) {
                const o = inicio[p.pointId]
                if (o && Math.hypot(p.x - o.x, p.y - o.y) > 8)
                    movido = true
                estado.actualizarAjustePantalla(p.pointId, p.x, p.y, width, height)
            }
            const a = activos()
            if (pellizcando && a.length === 2 && distanciaInicial > 0)
                estado.actualizarZoomVideo(distancia(a) / distanciaInicial)
        }
        onReleased: (puntos) => {
            for (const p of puntos)
                estado.terminarAjustePantalla(p.pointId)
            if (pellizcando && activos().length < 2) {
                pellizcando = false
                estado.terminarZoomVideo()
            }
            if (!movido && activos().length === 0 && estado.listo)
                estado.alternarControles()
            if (activos().length === 0)
                movido = false
        }
        onCanceled: (puntos) => {
            for (const p of puntos)
                estado.terminarAjustePantalla(p.pointId)
            pellizcando = false
            movido = false
            estado.terminarZoomVideo()
        }

        // The picture. It stays in the scene from the start: the engine opens
        // its first stream once this surface exists.
        VextoVideoOutput {
            id: video
            objectName: "videoReproductor"
            underlay: true
            anchors.fill: parent
            clip: true
            engine: estado.engine
            fillMode: estado.modoRelleno ? VextoVideoOutput.PreserveAspectCrop : VextoVideoOutput.PreserveAspectFit
            // Brightness multiplies the picture's colours, never the controls'.
            layer.enabled: estado.brillo !== 1.0
            layer.effect: ShaderEffect {
                property real brillo: estado.brillo
                fragmentShader: "qrc:/qt/qml/Vexto/Playback/shaders/brillo.frag.qsb"
            }
        }

    }

    // Above the gestures: what the overlay does not take (the gradient,
    // empty space) falls through to them.
    // Opening a stream: a spinner over black and a way back.
    Rectangle {
        anchors.fill: parent
        color: "#050505"
        visible: !estado.listo
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
            width: 56
            height: 56
        }
        BotonReproductor {
            objectName: "volverCargando"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 20
            icono: "back"
            onActivado: estado.cerrarReproductor()
        }
    }

    // Controls overlay: while playing it hides a few seconds after the
    // viewer's last move (a tap also hides or shows it); the pointer over a
    // row of controls keeps it.
    Item {
        id: controles
        objectName: "controlesReproductor"
        anchors.fill: parent
        visible: estado.listo && estado.controlesVisibles && !estado.fallo.visible

        // While the controls show, the subtitle line sits above the bottom bar.
        readonly property real elevacionSubtitulos: visible && root.height > 0
            ? Math.max(0, (root.height - filaInferior.y + 12) / root.height) : 0
        onElevacionSubtitulosChanged: estado.setElevacionSubtitulos(elevacionSubtitulos)

        Binding {
            target: estado.visibilidadControles
            property: "punteroSobreControles"
            value: sobreSuperior.hovered || sobreCentro.hovered || sobreInferior.hovered
        }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.8) }
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.9) }
            }
        }

        RowLayout {
            id: filaSuperior
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 10
            HoverHandler { id: sobreSuperior }

            BotonReproductor { objectName: "volver"; control: "volver"; icono: "back"; onActivado: estado.cerrarReproductor() }
            Text {
                Layout.fillWidth: true
                texto: estado.titulo
                // A movie's title is data; an episode's carries the episode
                // label ("T2 E5"), which reads in the interface language.
                traducir: estado.tipo === "series"
                font.pixelSize: 20
                font.bold: true
                color: "white"
                elide: Text.ElideRight
            }
            BotonReproductor {
                objectName: "botonAudio"
                control: "audio"
                icono: "audio"
                ayuda: Idioma.traducir("Audio", Idioma.codigo)
                onActivado: estado.mostrarSelectorAudio()
            }
            BotonReproductor {
                objectName: "botonSubtitulos"
                control: "subtitulos"
                icono: estado.subtitulosActivos ? "subtitles" : "subtitles-off"
                ayuda: Idioma.traducir("Subtítulos", Idioma.codigo)
                onActivado: estado.mostrarSelectorSubtitulos()
            }
            BotonReproductor {
                objectName: "botonSilencio"
                control: "silencio"
                icono: estado.volumen <= 0 ? "volume-off" : (estado.volumen < 50 ? "volume-low" : "volume-high")
                ayuda: estado.volumen > 0 ? "Mute" : "Unmute"
                onActivado: estado.alternarSilencio()
            }
            BarraReproductor {
                id: volumen
                objectName: "deslizadorVolumen"
                Layout.preferredWidth: 120
                from: 0
                to: 100
                value: estado.volumen
                focusPolicy: Qt.NoFocus
                onMoved: estado.establecerVolumen(value)
                VextoAnilloFoco { objectName: "anilloFoco"; activo: estado.foco.actual === "volumen"; radioBase: 8 }
            }
            Text {
                Layout.preferredWidth: 44
                texto: Math.round(estado.volumen) + "%"
                traducir: false
                color: "white"
                font.pixelSize: 14
            }
            BotonReproductor {
                objectName: "botonVelocidad"
                control: "velocidad"
                etiqueta: estado.tiempo.textoVelocidad
                ayuda: Idioma.traducir("Velocidad", Idioma.codigo)
                onActivado: estado.tiempo.siguienteVelocidad()
            }
            BotonReproductor {
                objectName: "botonPantallaCompleta"
                control: "pantallaCompleta"
                icono: estado.pantallaCompleta ? "fullscreen-exit" : "fullscreen"
                ayuda: estado.pantallaCompleta ? "Exit full screen" : "Full screen"
                onActivado: estado.alternarPantallaCompleta()
            }
            BotonReproductor {
                objectName: "botonMapaTeclas"
                control: "mapaTeclas"
                icono: "help"
                ayuda: Idioma.traducir("Atajos de teclado", Idioma.codigo)
                onActivado: estado.mapaTeclas.mostrar()
            }
        }

        Row {
            anchors.centerIn: parent
            spacing: 36
            // A stream waiting for data shows its spinner here instead.
            visible: !estado.carga.visible
            HoverHandler { id: sobreCentro }
            BotonReproductor {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "retroceder"
                control: "retroceder"
                icono: "replay"
                tamano: 56
                onActivado: estado.retroceder10()
            }
            Rectangle {
                id: reproducir
                objectName: "reproducirPausar"
                width: 84
                height: 84
                radius: 42
                color: areaReproducir.pressed ? "#DDDDDD" : "white"
                VextoIcon {
                    anchors.centerIn: parent
                    name: estado.reproduciendo ? "pause" : "play"
                    color: "#111111"
                    size: 40
                }
                MouseArea {
                    id: areaReproducir
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        estado.visibilidadControles.mostrar()
                        estado.alternarReproduccion()
                    }
                }
                VextoAnilloFoco { objectName: "anilloFoco"; activo: estado.foco.actual === "reproducirPausar" }
            }
            BotonReproductor {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "avanzar"
                control: "avanzar"
                icono: "forward"
                tamano: 56
                onActivado: estado.avanzar10()
            }
        }

        RowLayout {
            id: filaInferior
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            spacing: 12
            HoverHandler { id: sobreInferior }
            // Hidden, the bar and its time do not follow the playback, so
            // that nothing is redrawn for them; shown, they catch up at once.
            Text {
                objectName: "etiquetaPosicion"
                Binding on texto {
                    when: controles.visible
                    value: estado.formatearTiempo(estado.posicionMs)
                    restoreMode: Binding.RestoreNone
                }
                traducir: false
                color: "white"
                font.pixelSize: 14
            }
            BarraReproductor {
                id: busqueda
                objectName: "deslizadorBusqueda"
                Layout.fillWidth: true
                from: 0
                to: Math.max(1, Math.floor(estado.duracionMs))
                focusPolicy: Qt.NoFocus
                // Follows the playback unless the viewer holds it.
                Binding on value {
                    when: !busqueda.pressed && controles.visible
                    value: Math.min(Math.max(0, estado.posicionMs), busqueda.to)
                    restoreMode: Binding.RestoreNone
                }
                onMoved: if (pressed) estado.buscar(Math.floor(value))
                VextoAnilloFoco { objectName: "anilloFoco"; activo: estado.foco.actual === "busqueda"; radioBase: 8 }

                // The time under the pointer while it hovers the bar.
                HoverHandler { id: sobreBusqueda }
                Rectangle {
                    objectName: "tiempoBajoPuntero"
                    readonly property real fraccion: Math.max(0, Math.min(1,
                        (sobreBusqueda.point.position.x - busqueda.leftPadding) / busqueda.availableWidth))
                    visible: sobreBusqueda.hovered && estado.duracionMs > 0
                    width: textoTiempoPuntero.implicitWidth + 16
                    height: 26
                    radius: 6
                    color: Qt.rgba(0, 0, 0, 0.75)
                    x: Math.max(0, Math.min(busqueda.width - width, sobreBusqueda.point.position.x - width / 2))
                    y: -height - 4
                    Text {
                        id: textoTiempoPuntero
                        objectName: "textoTiempoPuntero"
                        anchors.centerIn: parent
                        texto: estado.formatearTiempo(parent.fraccion * busqueda.to)
                        traducir: false
                        color: "white"
                        font.pixelSize: 13
                    }
                }
            }
            Text {
                objectName: "etiquetaDuracion"
                texto: estado.formatearTiempo(estado.duracionMs)
                traducir: false
                color: "white"
                font.pixelSize: 14
            }
        }
    }

    // Brightness / volume bar while a drag adjusts one of them.
    Item {
        id: barraAjuste
        objectName: "barraAjuste"
        visible: estado.indicadorAjuste !== ""
        width: 42
        x: estado.ajustandoBrillo ? 30 : parent.width - 30 - width
        y: parent.height * 0.2
        height: parent.height * 0.6
        readonly property real fraccion: Math.max(0, Math.min(1, estado.ajustandoBrillo
                                                                   ? (estado.brillo - 0.35) / 1.15
                                                                   : estado.volumen / 100))
        Rectangle {
            anchors.horizontalCenter: icono.horizontalCenter
            anchors.verticalCenter: icono.verticalCenter
            width: 40
            height: 40
            radius: 20
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        VextoIcon {
            id: icono
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            size: 26
            color: "white"
            name: estado.ajustandoBrillo ? "brightness" : (estado.volumen <= 0 ? "volume-off" : "volume-high")
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: icono.bottom
            anchors.topMargin: 14
            anchors.bottom: parent.bottom
            width: 7
            radius: 3.5
            color: Qt.rgba(1, 1, 1, 0.25)
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                radius: parent.radius
                height: parent.height * barraAjuste.fraccion
                color: Theme.accent
            }
        }
    }

    Loader {
        anchors.centerIn: parent
        active: estado.carga.visible
        sourceComponent: CargaReproductor { objectName: "cargaReproductor"; carga: estado.carga }
    }

    // The answer to a key while the controls are hidden.
    Loader {
        anchors.centerIn: parent
        active: estado.indicacion.visible
        sourceComponent: IndicacionReproductor { objectName: "indicacionReproductor"; indicacion: estado.indicacion }
    }

    // The search ended without a stream that plays. Made only then, like the
    // two layers above: none of them costs the first frame anything.
    Loader {
        anchors.fill: parent
        active: estado.fallo.visible
        sourceComponent: TarjetaFalloReproductor {
            objectName: "falloReproductor"
            fallo: estado.fallo
            onReintentar: estado.reintentar()
            onVolver: estado.cerrarReproductor()
        }
        onActiveChanged: if (!active) root.forceActiveFocus()
    }

    // The next episode, in the lower right corner above the seek bar.
    Loader {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 24
        anchors.bottomMargin: 76
        active: estado.siguiente.visible
        sourceComponent: TarjetaSiguienteEpisodio {
            objectName: "tarjetaSiguiente"
            siguiente: estado.siguiente
            foco: estado.foco
        }
    }

    // The key map, modal like the track selectors.
    Loader {
        anchors.fill: parent
        active: estado.mapaTeclas.visible
        sourceComponent: MapaTeclasReproductor { objectName: "mapaTeclas"; mapa: estado.mapaTeclas }
        onActiveChanged: if (!active) root.forceActiveFocus()
    }

    // Track selectors: a modal list over a dark backdrop. While it is open it
    // has the keyboard: arrows move through the rows, Enter or Space picks
    // one, Escape closes it, and no key reaches the film underneath.
    FocusScope {
        id: selector
        objectName: "selectorPistas"
        anchors.fill: parent
        readonly property bool deAudio: estado.selectorAudio.length > 0
        readonly property var filas: deAudio ? estado.selectorAudio : estado.selectorSubtitulos
        // The delay of what is heard or shown: the audio's always, the
        // subtitles' once one is shown.
        readonly property bool conRetraso: deAudio || estado.tiempo.conSubtitulo
        // Where the keyboard is inside: the rows, the seconds field, the reset.
        property string zona: "lista"
        visible: filas.length > 0
        onVisibleChanged: {
            zona = "lista"
            if (visible) {
                let marcada = 0
                for (let i = 0; i < filas.length; ++i)
                    if (filas[i].marcado)
                        marcada = i
                lista.currentIndex = marcada
                lista.forceActiveFocus()
            } else {
                selector.focus = false
                root.forceActiveFocus()
            }
        }

        function elegir(indice) {
            if (deAudio)
                estado.elegirAudio(indice)
            else
                estado.elegirSubtitulo(indice)
        }

        function moverRetraso(sentido, largo) {
            if (deAudio)
                estado.tiempo.moverRetrasoAudio(sentido * 50)
            else
                estado.tiempo.moverRetrasoSubtitulos(sentido * (largo ? 1000 : 100))
        }
        function restablecerRetraso() {
            if (deAudio)
                estado.tiempo.restablecerRetrasoAudio()
            else
                estado.tiempo.restablecerRetrasoSubtitulos()
        }
        // Tab goes round the rows, the seconds field (subtitles) and the reset.
        function siguienteZona(atras) {
            const zonas = !conRetraso ? ["lista"] : (deAudio ? ["lista", "restablecer"]
                                                             : ["lista", "segundos", "restablecer"])
            const i = zonas.indexOf(zona)
            zona = zonas[(i + (atras ? zonas.length - 1 : 1)) % zonas.length]
            if (zona === "segundos")
                campoSegundos.forceActiveFocus()
            else
                lista.forceActiveFocus()
        }

        Keys.onPressed: (evento) => {
            switch (evento.key) {
            case Qt.Key_Escape:
                selector.elegir(-1)
                break
            case Qt.Key_Tab:
            case Qt.Key_Backtab:
                selector.siguienteZona(evento.key === Qt.Key_Backtab)
                break
            case Qt.Key_Left:
            case Qt.Key_Right:
                if (selector.conRetraso)
                    selector.moverRetraso(evento.key === Qt.Key_Right ? 1 : -1,
                                          (evento.modifiers & Qt.ShiftModifier) !== 0)
                break
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_Space:
                if (selector.zona === "restablecer")
                    selector.restablecerRetraso()
                else
                    selector.elegir(lista.currentIndex)
                break
            case Qt.Key_Up:
                lista.decrementCurrentIndex()
                break
            case Qt.Key_Down:
                lista.incrementCurrentIndex()
                break
            }
            evento.accepted = true
        }
        Keys.onReleased: (evento) => { evento.accepted = true }

        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.6) }
        MouseArea { anchors.fill: parent; onClicked: selector.elegir(-1) }

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 48)
            height: Math.min(cabecera.height + ajusteRetraso.height + lista.contentHeight + 60, parent.height - 48)
            radius: Theme.radius
            color: Theme.dialog
            border.color: Theme.border
            MouseArea { anchors.fill: parent } // taps inside do not close it

            RowLayout {
                id: cabecera
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                spacing: 10
                VextoIcon { name: selector.deAudio ? "audio" : "subtitles"; size: 22; color: Theme.accent }
                Text {
                    Layout.fillWidth: true
                    texto: selector.deAudio ? Idioma.traducir("Audio", Idioma.codigo).toUpperCase() : "SUBTÍTULOS"
                    traducir: !selector.deAudio
                    font.pixelSize: 16
                    font.bold: true
                }
                BotonReproductor { objectName: "cerrarSelector"; icono: "close"; tamano: 36; onActivado: selector.elegir(-1) }
            }

            // The delay: steps, the value, a field for seconds (subtitles)
            // and a reset; Left and Right step it from the keyboard too.
            ColumnLayout {
                id: ajusteRetraso
                objectName: "ajusteRetraso"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: cabecera.bottom
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: visible ? 8 : 0
                visible: selector.conRetraso
                height: visible ? implicitHeight : 0
                spacing: 8
                RowLayout {
                    spacing: 6
                    Text {
                        Layout.fillWidth: true
                        texto: "Retraso"
                        font.pixelSize: 14
                        color: Theme.textDim
                    }
                    Repeater {
                        model: selector.deAudio ? [-50, 50] : [-1000, -100, 100, 1000]
                        delegate: BotonTextoDialogo {
                            required property int modelData
                            objectName: "pasoRetraso" + modelData
                            etiqueta: (modelData > 0 ? "+" : "\u2212")
                                      + (selector.deAudio ? Math.abs(modelData) + " ms" : Math.abs(modelData) / 1000 + " s")
                            onActivado: selector.deAudio ? estado.tiempo.moverRetrasoAudio(modelData)
                                                         : estado.tiempo.moverRetrasoSubtitulos(modelData)
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    Text {
                        objectName: "valorRetraso"
                        texto: selector.deAudio ? estado.tiempo.textoRetrasoAudio : estado.tiempo.textoRetrasoSubtitulos
                        traducir: false
                        font.pixelSize: 15
                        font.bold: true
                        Layout.preferredWidth: 96
                    }
                    TextField {
                        id: campoSegundos
                        objectName: "campoSegundos"
                        visible: !selector.deAudio
                        Layout.fillWidth: true
                        placeholderText: Idioma.traducir("Segundos", Idioma.codigo)
                        placeholderTextColor: Theme.textMuted
                        color: Theme.text
                        font.pixelSize: 14
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        background: Rectangle {
                            implicitHeight: 32
                            radius: Theme.radiusSmall
                            color: Theme.card
                            border.color: campoSegundos.activeFocus ? Theme.accent : Theme.border
                            border.width: campoSegundos.activeFocus ? 2 : 1
                        }
                        onAccepted: {
                            if (estado.tiempo.fijarRetrasoSubtitulosTexto(text))
                                text = ""
                        }
                        onActiveFocusChanged: if (activeFocus) selector.zona = "segundos"
                        Keys.onPressed: (evento) => {
                            // Up and Down belong to the rows, Tab to the dialog.
                            if (evento.key === Qt.Key_Tab || evento.key === Qt.Key_Backtab || evento.key === Qt.Key_Escape) {
                                evento.accepted = false
                            }
                        }
                    }
                    Item { visible: selector.deAudio; Layout.fillWidth: true }
                    BotonTextoDialogo {
                        objectName: "restablecerRetraso"
                        etiqueta: Idioma.traducir("Restablecer", Idioma.codigo)
                        enfocado: selector.zona === "restablecer"
                        onActivado: selector.restablecerRetraso()
                    }
                }
            }

            ListView {
                id: lista
                objectName: "listaPistas"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: ajusteRetraso.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 12
                clip: true
                model: selector.filas
                delegate: Rectangle {
                    id: filaPista
                    required property var modelData
                    required property int index
                    readonly property bool actual: ListView.isCurrentItem
                    width: ListView.view.width
                    height: 48
                    radius: Theme.radiusSmall
                    color: modelData.marcado ? Theme.accentSoft
                                             : (fila.containsMouse || actual ? Theme.cardRaised : "transparent")
                    border.color: actual ? Theme.accent : (modelData.marcado ? Theme.accentBorder : "transparent")
                    // Language names and "Audio: …" are translated here, so the
                    // rows follow the interface language; what tells two alike
                    // rows apart (a number, the track's own title) is data.
                    Text {
                        objectName: "etiquetaPista"
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.right: marca.left
                        anchors.verticalCenter: parent.verticalCenter
                        texto: Idioma.traducir(filaPista.modelData.etiqueta, Idioma.codigo)
                               + (filaPista.modelData.detalle ? " · " + filaPista.modelData.detalle : "")
                        traducir: false
                        elide: Text.ElideRight
                        font.pixelSize: 15
                    }
                    VextoIcon {
                        id: marca
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        visible: modelData.marcado
                        name: "check"
                        size: 20
                        color: Theme.accent
                    }
                    MouseArea {
                        id: fila
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: selector.elegir(index)
                    }
                }
            }
        }
    }

    // A round icon button of the player with an optional tooltip.
    component BotonReproductor: Item {
        id: boton
        property string icono
        property string ayuda
        // Its name for the keyboard (estado.foco.actual); "" for none.
        property string control
        property real tamano: 44
        // A short text instead of the icon (the speed, "1.25×").
        property string etiqueta
        signal activado()
        implicitWidth: etiqueta !== "" ? Math.max(tamano, textoEtiqueta.implicitWidth + 20) : tamano
        implicitHeight: tamano
        width: implicitWidth
        height: tamano

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: area.pressed ? Qt.rgba(1, 1, 1, 0.24) : (area.containsMouse ? Qt.rgba(1, 1, 1, 0.14) : "transparent")
        }
        VextoIcon {
            anchors.centerIn: parent
            visible: boton.etiqueta === ""
            name: boton.icono
            size: boton.tamano * 0.55
            color: "white"
        }
        Text {
            id: textoEtiqueta
            anchors.centerIn: parent
            visible: boton.etiqueta !== ""
            texto: boton.etiqueta
            traducir: false
            color: "white"
            font.pixelSize: 15
            font.bold: true
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                estado.visibilidadControles.mostrar()
                boton.activado()
            }
        }
        VextoAnilloFoco {
            objectName: "anilloFoco"
            activo: boton.control !== "" && estado.foco.actual === boton.control
            radioBase: boton.width / 2
        }
        ToolTip.visible: ayuda !== "" && area.containsMouse
        ToolTip.text: ayuda
        ToolTip.delay: 500
    }

    // A small text button inside a dialog.
    component BotonTextoDialogo: Rectangle {
        id: botonTexto
        property string etiqueta
        property bool enfocado: false
        signal activado()
        implicitWidth: textoBoton.implicitWidth + 20
        implicitHeight: 32
        radius: Theme.radiusSmall
        color: areaTexto.pressed ? Theme.cardRaised : (areaTexto.containsMouse ? Theme.cardRaised : "transparent")
        border.color: enfocado ? Theme.accent : Theme.border
        border.width: enfocado ? 2 : 1
        Text {
            id: textoBoton
            anchors.centerIn: parent
            texto: botonTexto.etiqueta
            traducir: false
            font.pixelSize: 14
        }
        MouseArea {
            id: areaTexto
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: botonTexto.activado()
        }
    }
}
