import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexto.Core
import Vexto.Shell
import Vexto.Catalog

// A series' page on the content stack: backdrop with a slow zoom and, over
// its foot, the name, rating, year, seasons, running time, genres, the play
// button for the episode to watch next ("Continuar" and the time when it
// resumes) and My List; then synopsis, cast, season chips, the selected
// season's episodes and similar series. All behaviour lives in
// DetalleSerieScreenState; this file lays it out, pushes the player when the
// state asks for it and reports back when the player closes.
//
// Keyboard: the play button has the focus first; Down (or Right) goes to My
// List, then Up and Down move between the season chips, each episode and the
// similar series; Left and Right along the chips and the similar series;
// Enter, Return or Space presses (a chip picks its season, an episode plays
// as a click does). The resume question keeps the keyboard while open; back
// from the player, the keyboard is on what started it.
FocusScope {
    id: pagina
    objectName: "detalleSerieScreen"

    property alias serie: estado.serie
    // Season and episode to open on (from the watch history), or undefined.
    property alias temporadaInicial: estado.temporadaInicial
    property alias episodioInicial: estado.episodioInicial
    property alias reproducirDirecto: estado.reproducirDirecto
    property alias estado: estado

    focus: true

    // The play button is one key away: the media engine is loaded while the page is open.
    MediaEnginePreload {}

    DetalleSerieScreenState {
        id: estado
        onAbrirReproductor: (parametros) => pagina.abrirReproductor(parametros)
        // The next season's first episode, for the open player's card.
        onSiguienteEpisodioConocido: (siguiente) => {
            if (pagina.reproductorAbierto)
                pagina.reproductorAbierto.siguienteEpisodio = siguiente
        }
    }

    Component.onCompleted: {
        estado.iniciar()
        forceActiveFocus()
    }

    function abrirSimilar(datos) {
        const pila = pagina.StackView.view
        if (pila)
            pila.replace(pagina, "qrc:/qt/qml/Vexto/Catalog/DetalleSerieScreen.qml", { serie: datos.registro })
    }

    function volver() {
        if (StackView.view)
            StackView.view.pop()
    }

    // ---- the player ----------------------------------------------------------------------

    // The root stack while a player pushed by this page is open, and its depth then.
    property var pilaReproductor: null
    property int profundidadReproductor: 0
    property var reproductorAbierto: null
    // The play button started what plays (and the episodes it leads to).
    property bool desdeBotonReproducir: false

    function reproducirParaVer() {
        desdeBotonReproducir = true
        estado.reproducirParaVer()
    }
    function elegirEpisodio(indice) {
        desdeBotonReproducir = false
        estado.elegirEpisodio(indice)
    }

    function abrirReproductor(parametros) {
        // The keyboard moves to the episode that plays (under the player), so
        // that the page comes back on it, and where it was, when the player
        // closes; or it stays on the play button that started it.
        if (desdeBotonReproducir)
            botonReproducir.forceActiveFocus()
        else
            for (let i = 0; i < estado.episodios.length; ++i)
                if (estado.episodios[i].numero === parametros.episodio)
                    enfocarEpisodio(i)
        const raiz = Navegacion.vextoRootNavigatorKey
        const reproductor = raiz ? raiz.push("qrc:/qt/qml/Vexto/Playback/ReproductorProScreen.qml", parametros) : null
        if (!reproductor) {
            estado.reproductorCerrado(false)
            return
        }
        // The player's own result first; a removal without one (the root's
        // back action) counts as a plain close.
        reproductor.cerrado.connect((siguiente) => pagina.reproductorTerminado(siguiente))
        pilaReproductor = raiz
        profundidadReproductor = raiz.depth
        reproductorAbierto = reproductor
    }

    // Back from the player, the page is where it was: the keyboard on the
    // episode picked (the one that played, or the next one), which glides
    // into view only if it is not in view already.
    function reproductorTerminado(siguiente) {
        reproductorAbierto = null
        estado.reproductorCerrado(siguiente)
        Qt.callLater(() => {
            if (pagina.reproductorAbierto)
                return
            if (pagina.desdeBotonReproducir)
                botonReproducir.forceActiveFocus()
            else
                pagina.enfocarEpisodio(pagina.episodioElegido())
        })
    }

    Connections {
        target: pagina.pilaReproductor
        enabled: pagina.profundidadReproductor > 0
        function onDepthChanged() {
            if (pagina.pilaReproductor.depth < pagina.profundidadReproductor) {
                pagina.profundidadReproductor = 0
                pagina.reproductorTerminado(false)
            }
        }
    }

    Keys.onEscapePressed: atras()
    Keys.onBackPressed: atras()
    function atras() {
        if (estado.preguntaReanudar !== "")
            estado.descartarReanudar()
        else if (estado.cargandoFuentes)
            estado.cancelarCarga()
        else
            volver()
    }

    // ---- keyboard ------------------------------------------------------------------------

    // The page glides to show the focused element whole.
    function mostrar(item) {
        if (!item || !item.activeFocus)
            return
        const y = item.mapToItem(columna, 0, 0).y
        const arriba = y - 24
        const abajo = y + item.height + 24
        let destino = desplazable.contentY
        if (arriba < destino)
            destino = Math.max(0, arriba)
        else if (abajo > destino + desplazable.height)
            destino = Math.min(abajo - desplazable.height, Math.max(0, desplazable.contentHeight - desplazable.height))
        if (destino !== desplazable.contentY) {
            deslizar.to = destino
            deslizar.restart()
        }
    }
    NumberAnimation { id: deslizar; target: desplazable; property: "contentY"; duration: 200; easing.type: Easing.OutCubic }

    // Episode i (clamped); false when the season shows none.
    function enfocarEpisodio(i) {
        if (episodiosRepetidor.count === 0 || !columnaEpisodios.visible)
            return false
        episodiosRepetidor.itemAt(Math.max(0, Math.min(i, episodiosRepetidor.count - 1))).forceActiveFocus()
        return true
    }
    function episodioElegido() {
        for (let i = 0; i < estado.episodios.length; ++i)
            if (estado.episodios[i].numero === estado.episodioSeleccionado)
                return i
        return 0
    }
    function enfocarTemporadas() {
        if (chipsTemporadas.count === 0)
            return false
        chipsTemporadas.forceActiveFocus()
        return true
    }
    function enfocarSimilares() {
        if (!similares.visible)
            return false
        similares.forceActiveFocus()
        return true
    }
    // Where the keyboard starts again: the episode picked, else the play button.
    function enfocarInicial() {
        if (estado.error)
            botonReintentar.forceActiveFocus()
        else if (!enfocarEpisodio(episodioElegido()))
            (botonReproducir.visible ? botonReproducir : botonMiLista).forceActiveFocus()
    }

    // The page itself holds the focus when what had it went away (a season's
    // episodes replaced): the keyboard starts again from the episode picked.
    Connections {
        target: pagina.Window
        function onActiveFocusItemChanged() {
            if (pagina.Window.activeFocusItem === pagina)
                Qt.callLater(() => { if (pagina.Window.activeFocusItem === pagina) pagina.enfocarInicial() })
        }
    }

    // The resume question takes the keyboard while it is open, and gives it back.
    Connections {
        target: estado
        function onCambiado() {
            if (estado.preguntaReanudar !== "" && !dialogoReanudar.activeFocus)
                continuarViendo.forceActiveFocus()
            else if (estado.preguntaReanudar === "" && dialogoReanudar.activeFocus)
                pagina.enfocarInicial()
            // The error view's retry button takes the keyboard, and gives it
            // back once the page has loaded.
            else if (pagina.activeFocus && estado.error && !estado.cargando && !botonReintentar.activeFocus)
                botonReintentar.forceActiveFocus()
            else if (botonReintentar.activeFocus && !estado.error)
                pagina.enfocarInicial()
        }
        // A series without seasons has nothing to play: My List takes the keyboard.
        function onEpisodiosCambiados() {
            if (!estado.cargando && botonReproducir.activeFocus && !botonReproducir.visible)
                botonMiLista.forceActiveFocus()
        }
    }

    Rectangle { anchors.fill: parent; color: Theme.page }

    // ---- whole-page states -------------------------------------------------------------

    BusyIndicator {
        objectName: "cargandoSerie"
        anchors.centerIn: parent
        visible: estado.cargando
        running: visible
        width: 56
        height: 56
    }

    Item {
        objectName: "errorSerie"
        anchors.fill: parent
        visible: !estado.cargando && estado.error
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 420)
            spacing: 18
            VextoIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "alert"; size: 56; color: Theme.textMuted }
            Text {
                width: parent.width
                texto: "No se pudo cargar esta serie."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: 17
                color: Theme.textDim
            }
            VextoButton {
                id: botonReintentar
                objectName: "reintentarSerie"
                anchors.horizontalCenter: parent.horizontalCenter
                texto: "REINTENTAR"
                leftPadding: 28
                rightPadding: 28
                onClicked: estado.reintentar()
            }
        }
    }

    // ---- content -------------------------------------------------------------------------

    Flickable {
        id: desplazable
        objectName: "contenidoSerie"
        anchors.fill: parent
        visible: !estado.cargando && !estado.error
        contentWidth: width
        contentHeight: columna.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        // The pointer takes over from the keyboard's glide.
        onMovementStarted: deslizar.stop()

        Column {
            id: columna
            width: desplazable.width
            spacing: 22

            // Backdrop with its slow zoom, the fade to the page, badge and name.
            Item {
                id: marco
                width: parent.width
                height: 430
                clip: true
                Rectangle { anchors.fill: parent; color: Theme.card }
                ImagenRemota {
                    id: fondo
                    anchors.fill: parent
                    url: estado.fondo
                    visible: !fallo
                    transformOrigin: Item.Top
                    SequentialAnimation on scale {
                        loops: Animation.Infinite
                        running: pagina.visible && !estado.cargando
                        NumberAnimation { from: 1.0; to: 1.08; duration: 20000; easing.type: Easing.InOutQuad }
                        NumberAnimation { from: 1.08; to: 1.0; duration: 20000; easing.type: Easing.InOutQuad }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.2) }
                        GradientStop { position: 0.55; color: Qt.rgba(0, 0, 0, 0.35) }
                        GradientStop { position: 1.0; color: Theme.page }
                    }
                }
                Column {
                    id: cabecera
                    x: 32
                    width: parent.width - 64
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    spacing: 12
                    Rectangle {
                        width: insignia.implicitWidth + 20
                        height: 26
                        radius: 6
                        color: Theme.accent
                        Text {
                            id: insignia
                            anchors.centerIn: parent
                            texto: "SERIE"
                            color: "#0B1220"
                            font.pixelSize: 12
                            font.weight: Font.ExtraBold
                            font.letterSpacing: 1.4
                        }
                    }
                    Text {
                        objectName: "nombreSerie"
                        width: parent.width
                        texto: estado.nombre.toUpperCase()
                        traducir: estado.nombre === "Serie"
                        font.pixelSize: 34
                        font.weight: Font.Black
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    FichaDetalle {
                        width: parent.width
                        valoracion: estado.valoracion
                        anio: estado.anio
                        temporadas: estado.textoTemporadas
                        duracion: estado.duracion
                        generos: estado.generos
                    }
                    // Room for the focus ring and the focused button's growth.
                    Row {
                        spacing: 14
                        topPadding: 4
                        bottomPadding: 6
                        BotonReproducirDetalle {
                            id: botonReproducir
                            objectName: "botonReproducir"
                            focus: true
                            visible: estado.paraVer.etiqueta !== undefined
                            episodio: estado.paraVer.etiqueta !== undefined ? estado.paraVer.etiqueta : ""
                            continuarDesde: estado.paraVer.continuarDesde !== undefined ? estado.paraVer.continuarDesde : ""
                            KeyNavigation.down: botonMiLista
                            KeyNavigation.right: botonMiLista
                            onActiveFocusChanged: pagina.mostrar(this)
                            onPulsado: pagina.reproducirParaVer()
                        }
                        Rectangle {
                            id: botonMiLista
                            objectName: "botonMiLista"
                            KeyNavigation.up: botonReproducir.visible ? botonReproducir : null
                            KeyNavigation.left: botonReproducir.visible ? botonReproducir : null
                            Keys.onDownPressed: (evento) => { evento.accepted = pagina.enfocarTemporadas() || pagina.enfocarEpisodio(0) || pagina.enfocarSimilares() }
                            Keys.onReturnPressed: estado.alternarMiLista()
                            Keys.onEnterPressed: estado.alternarMiLista()
                            Keys.onSpacePressed: estado.alternarMiLista()
                            onActiveFocusChanged: pagina.mostrar(this)
                            width: filaLista.implicitWidth + 32
                            height: 48
                            radius: 12
                            color: estado.enMiLista ? Theme.accentSoft : (areaLista.containsMouse ? Theme.cardRaised : Theme.card)
                            border.color: estado.enMiLista ? Theme.accentBorder : Theme.border
                            Row {
                                id: filaLista
                                anchors.centerIn: parent
                                spacing: 8
                                VextoIcon { name: estado.enMiLista ? "check" : "plus"; size: 18; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    texto: estado.enMiLista ? "EN MI LISTA" : "MI LISTA"
                                    font.pixelSize: 14
                                    font.bold: true
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            MouseArea {
                                id: areaLista
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: estado.alternarMiLista()
                            }
                            VextoAnilloFoco {}
                        }
                    }
                }
            }

            ColumnLayout {
                x: 32
                width: parent.width - 64
                spacing: 18

                Text {
                    visible: estado.sinopsis !== ""
                    texto: "SINOPSIS"
                    font.pixelSize: 15
                    font.bold: true
                    font.letterSpacing: 1.2
                    color: Theme.textDim
                }
                Text {
                    Layout.fillWidth: true
                    visible: estado.sinopsis !== ""
                    texto: estado.sinopsis
                    traducir: false
                    font.pixelSize: 15
                    color: Theme.textDim
                    wrapMode: Text.WordWrap
                    lineHeight: 1.25
                }

                RepartoPrincipal {
                    Layout.fillWidth: true
                    reparto: estado.reparto
                }

                // Season chips.
                Text {
                    texto: "TEMPORADAS"
                    font.pixelSize: 15
                    font.bold: true
                    font.letterSpacing: 1.2
                    color: Theme.textDim
                }
                FilaTeclado {
                    id: chipsTemporadas
                    objectName: "chipsTemporadas"
                    Layout.fillWidth: true
                    // Room for the focus ring around the chips.
                    Layout.preferredHeight: 50
                    spacing: 10
                    leftMargin: 5
                    rightMargin: 5
                    clip: true
                    model: estado.temporadas
                    Keys.onUpPressed: botonMiLista.forceActiveFocus()
                    Keys.onDownPressed: (evento) => { evento.accepted = pagina.enfocarEpisodio(pagina.episodioElegido()) || pagina.enfocarSimilares() }
                    // Coming in, the chip of the season shown is the current one.
                    onActiveFocusChanged: {
                        if (activeFocus) {
                            for (let i = 0; i < estado.temporadas.length; ++i)
                                if (estado.temporadas[i].numero === estado.temporadaSeleccionada)
                                    currentIndex = i
                        }
                        pagina.mostrar(this)
                    }
                    onAbrir: (datos) => estado.elegirTemporada(datos.numero)
                    delegate: Rectangle {
                        required property var modelData
                        readonly property bool elegida: modelData.numero === estado.temporadaSeleccionada
                        y: 5
                        width: etiquetaChip.implicitWidth + 32
                        height: 40
                        radius: 20
                        color: elegida ? Theme.accent : (areaChip.containsMouse ? Theme.cardRaised : Theme.card)
                        border.color: elegida ? Theme.accent : Theme.border
                        Text {
                            id: etiquetaChip
                            anchors.centerIn: parent
                            texto: modelData.etiqueta
                            font.pixelSize: 14
                            font.bold: true
                            color: parent.elegida ? "#0B1220" : Theme.text
                        }
                        MouseArea {
                            id: areaChip
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: estado.elegirTemporada(modelData.numero)
                        }
                        VextoAnilloFoco { activo: chipsTemporadas.resaltada(parent.ListView.isCurrentItem); separacion: 3 }
                    }
                }

                // Episodes of the selected season.
                BusyIndicator {
                    visible: estado.cargandoEpisodios
                    running: visible
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                }
                Text {
                    objectName: "sinEpisodios"
                    visible: !estado.cargandoEpisodios && estado.episodios.length === 0
                    texto: "No hay episodios disponibles."
                    font.pixelSize: 14
                    color: Theme.textMuted
                }
                Column {
                    id: columnaEpisodios
                    objectName: "episodios"
                    Layout.fillWidth: true
                    visible: !estado.cargandoEpisodios
                    spacing: 12
                    Repeater {
                        id: episodiosRepetidor
                        model: estado.episodios
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            readonly property bool elegido: modelData.numero === estado.episodioSeleccionado
                            activeFocusOnTab: true
                            Keys.onReturnPressed: pagina.elegirEpisodio(modelData.indice)
                            Keys.onEnterPressed: pagina.elegirEpisodio(modelData.indice)
                            Keys.onSpacePressed: pagina.elegirEpisodio(modelData.indice)
                            Keys.onUpPressed: {
                                if (index > 0)
                                    pagina.enfocarEpisodio(index - 1)
                                else if (!pagina.enfocarTemporadas())
                                    botonMiLista.forceActiveFocus()
                            }
                            Keys.onDownPressed: (evento) => {
                                evento.accepted = index + 1 < episodiosRepetidor.count ? pagina.enfocarEpisodio(index + 1)
                                                                                     : pagina.enfocarSimilares()
                            }
                            onActiveFocusChanged: pagina.mostrar(this)
                            width: parent.width
                            height: 120
                            radius: Theme.radius
                            color: areaEpisodio.containsMouse || (activeFocus && Navegacion.teclado) ? Theme.cardRaised : Theme.card
                            border.width: elegido ? 2 : 1
                            border.color: elegido ? Theme.accent : Theme.border

                            Rectangle {
                                id: marcoStill
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                width: 176
                                height: 100
                                radius: Theme.radiusSmall
                                color: Theme.cardRaised
                                clip: true
                                ImagenRemota {
                                    id: still
                                    anchors.fill: parent
                                    url: modelData.imagen
                                    visible: !fallo
                                }
                                VextoIcon { anchors.centerIn: parent; visible: still.fallo; name: "tv"; size: 36; color: Theme.textMuted }
                            }
                            Column {
                                anchors.left: marcoStill.right
                                anchors.leftMargin: 16
                                anchors.right: iconoPlay.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 5
                                Text {
                                    texto: modelData.etiqueta
                                    font.pixelSize: 12
                                    font.weight: Font.ExtraBold
                                    font.letterSpacing: 1.2
                                    color: Theme.accent
                                }
                                Text {
                                    width: parent.width
                                    texto: modelData.nombre
                                    traducir: modelData.nombreTraducible
                                    font.pixelSize: 16
                                    font.bold: true
                                    wrapMode: Text.WordWrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                Text {
                                    visible: modelData.continuar !== ""
                                    texto: modelData.continuar
                                    font.pixelSize: 13
                                    color: Theme.textMuted
                                }
                            }
                            VextoIcon {
                                id: iconoPlay
                                anchors.right: parent.right
                                anchors.rightMargin: 18
                                anchors.verticalCenter: parent.verticalCenter
                                name: "play-circle"
                                size: 34
                                color: parent.elegido ? Theme.accent : Theme.text
                            }
                            MouseArea {
                                id: areaEpisodio
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: pagina.elegirEpisodio(modelData.indice)
                            }
                            VextoAnilloFoco {}
                        }
                    }
                }

                // Similar series.
                Text {
                    visible: estado.similares.length > 0
                    texto: "SERIES SIMILARES"
                    font.pixelSize: 15
                    font.bold: true
                    font.letterSpacing: 1.2
                    color: Theme.textDim
                }
                FilaTeclado {
                    id: similares
                    objectName: "similares"
                    visible: estado.similares.length > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 210
                    spacing: 12
                    clip: true
                    model: estado.similares
                    Keys.onUpPressed: {
                        if (!pagina.enfocarEpisodio(episodiosRepetidor.count - 1) && !pagina.enfocarTemporadas())
                            botonMiLista.forceActiveFocus()
                    }
                    onActiveFocusChanged: pagina.mostrar(this)
                    onAbrir: (datos) => pagina.abrirSimilar(datos)
                    delegate: Rectangle {
                        required property var modelData
                        width: 140
                        height: 210
                        radius: Theme.radiusSmall
                        color: Theme.card
                        clip: true
                        ImagenRemota {
                            id: poster
                            anchors.fill: parent
                            url: modelData.poster
                            visible: !fallo
                        }
                        VextoIcon { anchors.centerIn: parent; visible: poster.fallo; name: "tv"; size: 40; color: Theme.textMuted }
                        // Over the poster: the keyboard's current title.
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: "transparent"
                            border.width: 3
                            border.color: Theme.accent
                            visible: similares.resaltada(parent.ListView.isCurrentItem)
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: pagina.abrirSimilar(modelData)
                        }
                    }
                }
            }
        }
    }

    // Waiting for the episode's streams: modal, a tap outside does not close
    // it; the back action (the button above it included) drops the launch.
    Rectangle {
        objectName: "capaCargando"
        anchors.fill: parent
        visible: estado.cargandoFuentes
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea { anchors.fill: parent }
        BusyIndicator { anchors.centerIn: parent; running: parent.visible; width: 56; height: 56 }
    }

    // Back to where the page was opened from (also over the error view and
    // the loading overlay), never over the page's text.
    BarraVolverDetalle {
        desplazable: desplazable
        inicioTexto: cabecera.y
        onAtras: pagina.atras()
    }

    // The resume question.
    FocusScope {
        id: dialogoReanudar
        objectName: "dialogoReanudar"
        anchors.fill: parent
        visible: estado.preguntaReanudar !== ""
        // Modal: no key gets past it; Escape dismisses it.
        Keys.onPressed: (evento) => {
            evento.accepted = true
            if (evento.key === Qt.Key_Escape || evento.key === Qt.Key_Back)
                estado.descartarReanudar()
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.6)
            MouseArea { anchors.fill: parent; onClicked: estado.descartarReanudar() }
            Rectangle {
                anchors.centerIn: parent
                width: Math.min(460, parent.width - 48)
                height: contenido.implicitHeight + 48
                radius: Theme.radius
                color: Theme.dialog
                border.color: Theme.border
                MouseArea { anchors.fill: parent }
                ColumnLayout {
                    id: contenido
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 16
                    Text { texto: "Continuar reproducción"; font.pixelSize: 20; font.bold: true }
                    Text {
                        Layout.fillWidth: true
                        texto: estado.preguntaReanudar
                        wrapMode: Text.WordWrap
                        color: Theme.textDim
                        font.pixelSize: 15
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        spacing: 12
                        VextoButton {
                            id: desdeElPrincipio
                            objectName: "desdeElPrincipio"
                            texto: "Desde el principio"
                            primario: false
                            KeyNavigation.right: continuarViendo
                            // Tab goes round the two buttons only.
                            KeyNavigation.tab: continuarViendo
                            KeyNavigation.backtab: continuarViendo
                            onClicked: estado.responderReanudar(true)
                        }
                        VextoButton {
                            id: continuarViendo
                            objectName: "continuarViendo"
                            texto: "Continuar viendo"
                            primario: true
                            focus: true
                            KeyNavigation.left: desdeElPrincipio
                            KeyNavigation.tab: desdeElPrincipio
                            KeyNavigation.backtab: desdeElPrincipio
                            onClicked: estado.responderReanudar(false)
                        }
                    }
                }
            }
        }
    }
}
