import QtQuick
import Vexto.Shell
import Vexto.Catalog

// One page of the home catalogue (home, movies or series): the entries of its
// model, top to bottom, in a vertical list of rows, so that only what is on
// screen exists. The model changes only what changed, so the rows that stay
// keep their delegates; each row's scroll position is kept by its key here.
//
// Keyboard: Up and Down move between the hero's buttons and the rows (the
// page glides to keep the focused one on screen), the rows take Left, Right
// and Enter themselves.
FocusScope {
    id: pagina
    required property CatalogoGridStateRD estado
    // The page's entries: hero, continue-watching row, sections.
    property ModeloSeccionesCatalogo modelo
    // The series are still loading (spinner), or the text of the series error.
    property bool cargando: false
    property string textoError
    // The home page reports its scroll offset and scrolls to the top on request.
    property bool esInicio: false
    // The item whose backdrop shows behind the page (the hero blends into it).
    property Item fondo

    // datos: a card, a top-10 item or the hero's data (each has `registro`).
    signal abrir(var datos, bool reproducirDirecto)

    // Horizontal scroll positions by section key, kept across delegate reuse.
    property var posiciones: ({})

    // Gives the keyboard to the page: to its first entry when desdeElInicio,
    // else to the entry last used when it is still on screen, else to the
    // first one on screen. False when the page shows nothing to focus.
    function entrar(desdeElInicio) {
        if (errorSeries.visible && errorSeries.boton.visible) {
            errorSeries.boton.forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        if (!lista.visible || lista.count === 0)
            return false
        let i = lista.currentIndex
        if (desdeElInicio)
            i = 0
        else if (!lista.enVista(lista.currentItem))
            i = Math.max(0, lista.indexAt(10, lista.contentY + lista.height / 3))
        if (i !== lista.currentIndex)
            lista.ponerActual(i)
        if (!(lista.currentItem && lista.currentItem.enfocable) && !lista.moverSeccion(1) && !lista.moverSeccion(-1))
            return false
        lista.forceActiveFocus()
        return true
    }

    VextoSpinner {
        anchors.centerIn: parent
        size: 48
        visible: pagina.cargando
    }
    VextoEmptyState {
        id: errorSeries
        objectName: "errorSeries"
        anchors.fill: parent
        visible: !pagina.cargando && pagina.textoError.length > 0
        icon: "wifi-off"
        titulo: pagina.textoError
        etiquetaAccion: "REINTENTAR"
        accion: function() { pagina.estado.reintentarSeries() }
    }

    ListView {
        id: lista
        objectName: "listaPagina"
        anchors.fill: parent
        visible: !pagina.cargando && pagina.textoError.length === 0
        model: pagina.modelo
        reuseItems: true
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        maximumFlickVelocity: 5000
        topMargin: 28
        bottomMargin: 40
        spacing: 34
        focus: true
        // Up and Down are handled here (sections without cards are passed by).
        keyNavigationEnabled: false
        // The page moves only when asked (mostrarActual, the pointer): the
        // view's own following of its current section would scroll it
        // whenever the rows settle, a page closed over it among them.
        highlightFollowsCurrentItem: false
        Keys.onUpPressed: (evento) => { evento.accepted = moverSeccion(-1) }
        Keys.onDownPressed: (evento) => { evento.accepted = moverSeccion(1) }

        // The current section changed without moving the page: setting the
        // index alone would scroll it.
        function ponerActual(i) {
            const y = contentY
            currentIndex = i
            if (!mostrar.running && !subida.running)
                contentY = y
        }
        function enVista(item) {
            return !!item && item.y + item.height > contentY && item.y < contentY + height
        }
        function moverSeccion(paso) {
            const desde = currentIndex
            const y = contentY
            for (let i = desde + paso; i >= 0 && i < count; i += paso) {
                currentIndex = i
                if (currentItem && currentItem.enfocable) {
                    mostrarActual(y, paso)
                    return true
                }
            }
            currentIndex = desde
            contentY = y
            return false
        }
        // Setting the index moved the list at once; it glides from y
        // instead, until the current section is whole on screen. Its place
        // is read at every step: the rows above it may still be settling
        // their heights.
        property Item seccionMostrada: null
        property real mostrarDesde: 0
        property int mostrarHacia: 0
        property real progresoMostrar: 0
        function destinoMostrar() {
            const item = seccionMostrada
            if (!item)
                return mostrarDesde
            if (currentIndex === 0)
                return originY - topMargin
            if (mostrarHacia < 0 && item.y - 16 < mostrarDesde)
                return item.y - 16
            if (mostrarHacia > 0 && item.y + item.height + bottomMargin > mostrarDesde + height)
                return Math.min(item.y - 16, item.y + item.height + bottomMargin - height)
            return mostrarDesde
        }
        function mostrarActual(y, paso) {
            subida.stop()
            mostrar.stop()
            seccionMostrada = currentItem
            mostrarDesde = y
            mostrarHacia = paso
            contentY = y
            mostrar.start()
        }
        // The pointer takes over.
        onMovementStarted: mostrar.stop()
        onProgresoMostrarChanged: {
            if (mostrar.running)
                contentY = mostrarDesde + (destinoMostrar() - mostrarDesde) * progresoMostrar
        }
        NumberAnimation {
            id: mostrar
            target: lista
            property: "progresoMostrar"
            from: 0
            to: 1
            duration: 220
            easing.type: Easing.OutCubic
        }

        onContentYChanged: {
            if (pagina.esInicio)
                pagina.estado.desplazamientoInicio = Math.max(0, contentY - originY + topMargin)
            anclar()
        }

        // An entry put in above the current section (the continue-watching
        // row, once something was watched) would push it down, off the screen
        // under the keys: while it is on screen and nothing moves the page,
        // the current section keeps its place there. Otherwise (a page over
        // this one, a glide, the pointer) its new place is just noted.
        property Item seccionAnclada: null
        property real anclaEnVista: 0
        function anclar() {
            seccionAnclada = currentItem
            anclaEnVista = currentItem ? currentItem.y - contentY : 0
        }
        onCurrentItemChanged: anclar()
        Connections {
            target: lista.seccionAnclada
            function onYChanged() {
                const seccion = lista.seccionAnclada
                const aLaVista = lista.anclaEnVista < lista.height && lista.anclaEnVista + seccion.height > 0
                if (lista.visible && aLaVista && !lista.moving && !mostrar.running && !subida.running)
                    lista.contentY = seccion.y - lista.anclaEnVista
                else
                    lista.anclar()
            }
        }

        // Rows above the visible ones only get their real heights while the
        // list scrolls up, which moves the list's origin: each step aims at
        // the current top instead of one fixed at the start.
        property real subidaDesde: 0
        property real progresoSubida: 0
        onProgresoSubidaChanged: {
            if (subida.running)
                contentY = subidaDesde + (originY - topMargin - subidaDesde) * progresoSubida
        }
        NumberAnimation {
            id: subida
            target: lista
            property: "progresoSubida"
            from: 0
            to: 1
            easing.type: Easing.OutCubic
            onFinished: lista.contentY = lista.originY - lista.topMargin
        }
        Connections {
            target: pagina.esInicio ? pagina.estado : null
            function onSubirAlInicio(duracionMs) {
                const arriba = lista.originY - lista.topMargin
                if (lista.contentY - arriba <= 1)
                    return
                lista.cancelFlick()
                subida.stop()
                lista.subidaDesde = lista.contentY
                subida.duration = duracionMs
                subida.start()
            }
        }

        delegate: FocusScope {
            id: seccion
            required property int index
            required property string clave
            required property string tipo
            required property string icono
            required property var datos
            readonly property bool conCabecera: tipo === "fila" || tipo === "top10"
            // Something here takes the keyboard: the hero's buttons or a card.
            readonly property bool enfocable: tipo === "hero" ? !!datos : !!datos && datos.length > 0
            width: lista.width
            height: conCabecera ? cabecera.height + 16 + cuerpo.height : cuerpo.height
            // A card or button clicked here: the keyboard goes on from this section.
            onActiveFocusChanged: if (activeFocus && lista.currentIndex !== index) lista.ponerActual(index)

            VextoSectionHeader {
                id: cabecera
                x: 32
                width: parent.width - 64
                visible: seccion.conCabecera
                titulo: seccion.conCabecera ? seccion.clave : ""
                icon: seccion.icono.length > 0 ? seccion.icono : "film"
            }
            // Only the width is set: the loader takes the height of its row.
            Loader {
                id: cuerpo
                y: seccion.conCabecera ? cabecera.height + 16 : 0
                width: parent.width
                focus: true
                sourceComponent: seccion.tipo === "hero" ? heroe
                               : seccion.tipo === "continuar" ? continuarViendo
                               : seccion.tipo === "top10" ? carrusel : fila
            }
            Component {
                id: heroe
                FocusScope {
                    height: banner.height
                    focus: true
                    HeroBanner {
                        id: banner
                        focus: true
                        x: 32
                        width: parent.width - 64
                        datos: seccion.tipo === "hero" ? seccion.datos : null
                        vista: lista
                        fondo: pagina.fondo
                        onAbrir: (datos) => pagina.abrir(datos, false)
                    }
                }
            }
            Component {
                id: continuarViendo
                FilaContinuar {
                    tarjetas: seccion.tipo === "continuar" ? seccion.datos : []
                    onAbrir: (datos) => pagina.abrir(datos, true)
                }
            }
            Component {
                id: fila
                FilaPosters {
                    focus: true
                    clave: seccion.clave
                    tipoSeccion: seccion.tipo
                    tarjetas: seccion.datos
                    posiciones: pagina.posiciones
                    onAbrir: (datos) => pagina.abrir(datos, false)
                }
            }
            Component {
                id: carrusel
                CarruselTop {
                    focus: true
                    clave: seccion.clave
                    tipoSeccion: seccion.tipo
                    tarjetas: seccion.datos
                    posiciones: pagina.posiciones
                    onAbrir: (datos) => pagina.abrir(datos, false)
                }
            }
        }
    }
}
