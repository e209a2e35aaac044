import QtQuick
import QtQuick.Controls
import Vexto.Core
import Vexto.Shell
import Vexto.LiveTv

// The live-TV tab: a header, the search box, the chips (every channel, the
// favourites, the groups), a status row and the channel grid (or a panel for
// loading, no source, failure, no favourites and no match). The channels are
// loaded, merged and filtered by TvScreenState; this file lays them out and
// opens the TV player and the programme guide. Keyboard: Down from the search
// box to the chips and on to the grid, Up back; F stars the focused card.
FocusScope {
    id: pantalla
    objectName: "tvScreen"

    property alias estado: estado
    property alias busqueda: buscador
    property alias rejilla: rejilla
    property alias chips: chips

    TvScreenState { id: estado }
    // A channel plays one key away: the media engine is loaded while the tab shows.
    MediaEnginePreload { active: pantalla.visible }

    Component.onCompleted: {
        estado.iniciar()
        // Made when the tab is first opened: already visible then.
        if (visible)
            Qt.callLater(enfocarBusqueda)
    }

    // The guide from anywhere in the tab: a remote's Guide key, or Ctrl+G.
    Keys.onPressed: (evento) => {
        const guia = evento.key === Qt.Key_Guide || (evento.key === Qt.Key_G && (evento.modifiers & Qt.ControlModifier))
        if (guia && estado.guia.disponible) {
            abrirGuia()
            evento.accepted = true
        }
    }

    // Opening the tab puts the keyboard in the search box.
    onVisibleChanged: if (visible) Qt.callLater(enfocarBusqueda)
    function enfocarBusqueda() {
        if (pantalla.visible)
            buscador.campo.forceActiveFocus()
    }

    function abrirCanal(fila) {
        const canal = estado.canal(fila)
        if (!canal.fuentes)
            return
        buscador.campo.focus = false
        rejilla.forceActiveFocus()
        const raiz = Navegacion.vextoRootNavigatorKey
        if (raiz)
            raiz.push("qrc:/qt/qml/Vexto/LiveTv/ReproductorTvScreen.qml", { canal: canal, zapping: estado.zapping(fila) })
    }

    // The guide page, on the channels the grid shows; what it plays opens here.
    function abrirGuia() {
        const raiz = Navegacion.vextoRootNavigatorKey
        if (!raiz)
            return
        const pagina = raiz.push("qrc:/qt/qml/Vexto/LiveTv/GuiaTvScreen.qml",
                                 { estado: estado, filaInicial: Math.max(0, rejilla.currentIndex) })
        if (pagina)
            pagina.abrirCanal.connect(pantalla.abrirCanal)
    }

    // The sources screen; back from it, a full reload.
    function abrirMisFuentes() {
        const raiz = Navegacion.vextoRootNavigatorKey
        if (!raiz)
            return
        const profundidad = raiz.depth
        raiz.push("qrc:/qt/qml/Vexto/Sources/MisFuentesVextoScreen.qml")
        const alVolver = function() {
            if (raiz.depth > profundidad)
                return
            raiz.depthChanged.disconnect(alVolver)
            estado.cargarCanales()
        }
        raiz.depthChanged.connect(alVolver)
    }

    Rectangle { anchors.fill: parent; color: Theme.page }

    Column {
        id: cabecera
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 14

        // Header.
        Rectangle {
            width: parent.width
            height: 76
            radius: Theme.radius
            color: Theme.card
            border.color: Theme.border
            VextoIconBadge {
                id: insignia
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                icon: "tv"
                baseColor: Theme.accentSoft
            }
            Column {
                anchors.left: insignia.right
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text { texto: "VEXTO DAZIR"; traducir: false; font.pixelSize: 18; font.weight: Font.ExtraBold }
                Text {
                    texto: Idioma.traducir("Televisión en directo", Idioma.codigo).toUpperCase()
                    traducir: false
                    color: Theme.textDim
                    font.pixelSize: 12
                    font.letterSpacing: 1.2
                }
            }
            ToolButton {
                objectName: "abrirGuia"
                anchors.right: insigniaEnVivo.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: estado.guia.disponible
                focusPolicy: Qt.NoFocus
                ToolTip.visible: hovered
                ToolTip.text: Idioma.traducir("Guía de programación", Idioma.codigo)
                contentItem: VextoIcon { name: "calendar-week"; size: 22; color: Theme.text }
                onClicked: pantalla.abrirGuia()
            }
            InsigniaEnVivo {
                id: insigniaEnVivo
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        VextoSearchField {
            id: buscador
            objectName: "buscadorCanales"
            width: parent.width
            height: 52
            hint: "Buscar un canal..."
            campo.inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: estado.filtrarCanales(text)
            onLimpiar: { text = ""; estado.filtrarCanales("") }
            campo.Keys.onDownPressed: {
                if (chips.visible)
                    chips.forceActiveFocus()
                else if (rejilla.count > 0)
                    rejilla.forceActiveFocus()
            }
            campo.Keys.onReturnPressed: if (rejilla.count > 0) { rejilla.currentIndex = 0; rejilla.forceActiveFocus() }
        }

        FilaChipsTv {
            id: chips
            objectName: "chipsCanales"
            width: parent.width
            visible: !estado.cargando && !estado.sinFuente && !estado.error
            model: estado.chips
            elegido: estado.chip
            // Another chip is another list: it starts at its first card.
            onElegir: (indice) => { estado.elegirChip(indice); rejilla.currentIndex = rejilla.count > 0 ? 0 : -1 }
            Keys.onUpPressed: buscador.campo.forceActiveFocus()
            Keys.onDownPressed: if (rejilla.count > 0) rejilla.forceActiveFocus()
        }

        // Status row.
        Item {
            width: parent.width
            height: 34
            Text {
                objectName: "estadoCanales"
                anchors.verticalCenter: parent.verticalCenter
                texto: estado.cargando ? "CARGANDO CANALES"
                     : estado.sinFuente ? "SIN FUENTE CONFIGURADA"
                     : estado.totalFiltrados === 1 ? "1 CANAL DISPONIBLE"
                     : estado.totalFiltrados + " CANALES DISPONIBLES"
                color: Theme.textDim
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 1.2
            }
            ToolButton {
                objectName: "mezclarCanales"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !estado.cargando && !estado.error && !estado.sinFuente
                focusPolicy: Qt.NoFocus
                ToolTip.visible: hovered
                ToolTip.text: Idioma.traducir("Mezclar canales", Idioma.codigo)
                contentItem: VextoIcon { name: "swap"; size: 20; color: Theme.text }
                onClicked: estado.mezclarCanales()
            }
        }
    }

    Item {
        id: contenido
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: cabecera.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 6

        VextoEmptyState {
            objectName: "panelCanales"
            anchors.fill: parent
            visible: estado.cargando || estado.sinFuente || estado.error || estado.totalFiltrados === 0
            // The favourites' chip with none starred yet says how to star one.
            readonly property bool sinFavoritos: !estado.cargando && !estado.sinFuente && !estado.error
                                                 && estado.chip === 1 && estado.totalFavoritos === 0
            icon: estado.cargando ? "bolt" : estado.sinFuente ? "add-link" : estado.error ? "wifi-off"
                : sinFavoritos ? "star" : "search"
            titulo: estado.cargando ? "CARGANDO CANALES"
                  : estado.sinFuente ? "SIN FUENTE CONFIGURADA"
                  : sinFavoritos ? "Aún no tienes canales favoritos"
                  : "No hay canales disponibles"
            mensaje: estado.cargando ? "Preparando televisión en vivo..."
                   : estado.sinFuente ? "No hay fuentes configuradas. Añade una fuente para reproducir contenido."
                   : estado.error ? "No se pudieron cargar los canales."
                   : sinFavoritos ? "Marca un canal con su estrella (o pulsa F sobre él) para tenerlo aquí."
                   : "No encontramos canales con ese nombre."
            etiquetaAccion: estado.cargando ? "" : estado.sinFuente ? "AÑADIR FUENTE" : estado.error ? "REINTENTAR" : ""
            accion: estado.sinFuente ? pantalla.abrirMisFuentes : estado.error ? estado.cargarCanales : null
        }

        GridView {
            id: rejilla
            objectName: "rejillaCanales"
            // One spacing wider than the area: the last column's gap falls outside.
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width + espacio
            visible: !estado.cargando && !estado.sinFuente && !estado.error && estado.totalFiltrados > 0
            model: estado.canales
            clip: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightFollowsCurrentItem: false
            boundsBehavior: Flickable.DragOverBounds
            flickableDirection: Flickable.VerticalFlick
            readonly property int columnas: estado.columnas(width - espacio)
            readonly property real espacio: 12
            cellWidth: Math.floor(width / columnas)
            cellHeight: Math.floor((cellWidth - espacio) / 1.02) + espacio
            cacheBuffer: cellHeight * 2
            ScrollBar.vertical: ScrollBar {}

            // Pull down past the top to reload.
            property bool recargar: false
            onContentYChanged: if (dragging && contentY - originY < -90) recargar = true
            onDragEnded: if (recargar) { recargar = false; estado.cargarCanales() }

            // A list shown anew has no current card: coming in, the first one is.
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
            Keys.onReturnPressed: pantalla.abrirCanal(currentIndex)
            Keys.onEnterPressed: pantalla.abrirCanal(currentIndex)
            Keys.onUpPressed: (evento) => {
                if (currentIndex < columnas)
                    chips.forceActiveFocus()
                else
                    moveCurrentIndexUp()
            }
            // F stars the focused card; other typing in the grid goes on in
            // the search box.
            Keys.onPressed: (evento) => {
                if (evento.key === Qt.Key_F && !(evento.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
                    estado.alternarFavorito(currentIndex)
                    evento.accepted = true
                } else if (evento.text.length > 0 && evento.text.charCodeAt(0) >= 32 && !(evento.modifiers & Qt.ControlModifier)) {
                    buscador.text = buscador.text + evento.text
                    buscador.campo.forceActiveFocus()
                    evento.accepted = true
                }
            }

            delegate: TarjetaCanalTv {
                width: rejilla.cellWidth - rejilla.espacio
                height: rejilla.cellHeight - rejilla.espacio
                nombre: model.nombre
                logo: model.logo
                epg: { estado.guia.revision; return estado.guia.ahoraYSiguiente(index) }
                favorito: model.favorito
                seleccionada: rejilla.activeFocus && GridView.isCurrentItem
                onAbrir: { rejilla.currentIndex = index; pantalla.abrirCanal(index) }
                onAlternarFavorito: estado.alternarFavorito(index)
            }
        }
    }

    component InsigniaEnVivo: Rectangle {
        width: filaVivo.implicitWidth + 20
        height: 28
        radius: 14
        color: "#E53935"
        Row {
            id: filaVivo
            anchors.centerIn: parent
            spacing: 6
            Rectangle { width: 7; height: 7; radius: 3.5; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                texto: Idioma.traducir("EN VIVO", Idioma.codigo).toUpperCase()
                traducir: false
                font.pixelSize: 11
                font.weight: Font.Bold
                color: "white"
            }
        }
    }
}
