import QtQuick
import QtQuick.Shapes
import Vexto.Core
import Vexto.Profiles
import Vexto.Shell
import Vexto.Catalog

// The home catalogue: home, movies, series and My List pages, drawn from the
// ready-made data of CatalogoGridStateRD. Rows are ListViews inside a ListView,
// so only what is on screen exists; every page re-reads the state only when
// it is shown and its revision moved, and keeps the rows that did not change
// (with their scroll positions) when it does.
Item {
    id: root
    objectName: "tabCatalogo"

    // The page shown ("INICIO", "PELÍCULAS", "SERIES" or "MI LISTA").
    readonly property string seccion: estado.seccionActual
    property alias estado: estado

    // Shared by every card, so each card does not translate on its own.
    readonly property string textoSerie: Idioma.traducir("SERIE", Idioma.codigo)
    readonly property string textoPelicula: Idioma.traducir("PELÍCULA", Idioma.codigo)

    readonly property bool paginasVisibles: !estado.cargandoPeliculas && !estado.errorPeliculas
    readonly property bool spinnerSeries: !estado.seriesCargadas && (estado.cargandoSeries || !estado.errorSeries)

    function mostrarInicio() { estado.mostrarInicio() }
    function mostrarSeccion(nombre) { estado.mostrarSeccion(nombre) }

    function abrir(datos, reproducirDirecto) {
        if (!datos || !datos.registro)
            return
        estado.abrirDetalle(datos.registro, reproducirDirecto === true)
    }

    CatalogoGridStateRD {
        id: estado
        onDetalleSolicitado: (registro, esSerie, temporada, episodio, reproducirDirecto) =>
            root.abrirPaginaDetalle(registro, esSerie, temporada, episodio, reproducirDirecto)
    }
    Component.onCompleted: estado.iniciar()

    // ---- detail pages ------------------------------------------------------------------

    property var pilaDetalle: null
    property int profundidadDetalle: 0

    function abrirPaginaDetalle(registro, esSerie, temporada, episodio, reproducirDirecto) {
        const pila = Navegacion.vextoContentNavigatorKey
        if (!pila || typeof pila.push !== "function") {
            console.warn("[VEXTO CATALOGO] sin navegador de contenido para el detalle")
            return
        }
        const pagina = esSerie
            ? pila.push("qrc:/qt/qml/Vexto/Catalog/DetalleSerieScreen.qml", {
                serie: registro,
                temporadaInicial: temporada,
                episodioInicial: episodio,
                reproducirDirecto: reproducirDirecto
            })
            : pila.push("qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml", {
                pelicula: registro,
                reproducirDirecto: reproducirDirecto
            })
        if (!pagina)
            return
        pilaDetalle = pila
        profundidadDetalle = pila.depth
    }

    // The detail page is closed by its own back button, by the back gesture or
    // by the sidebar popping the whole stack: all of them lower the depth.
    Connections {
        target: root.pilaDetalle
        enabled: root.profundidadDetalle > 0
        function onDepthChanged() {
            if (root.pilaDetalle.depth < root.profundidadDetalle) {
                root.profundidadDetalle = 0
                estado.detalleCerrado()
            }
        }
    }

    // ---- whole-screen states -------------------------------------------------------

    Rectangle {
        anchors.fill: parent
        color: Theme.page
        visible: estado.cargandoPeliculas
        VextoSpinner {
            objectName: "cargandoCatalogo"
            anchors.centerIn: parent
            size: 48
        }
    }

    VextoBackdrop {
        anchors.fill: parent
        visible: !estado.cargandoPeliculas

        VextoEmptyState {
            objectName: "errorConexion"
            anchors.fill: parent
            visible: estado.errorPeliculas && !estado.cargandoPeliculas
            icon: "wifi-off"
            titulo: "Sin conexión al servidor."
            etiquetaAccion: "REINTENTAR"
            accion: function() { estado.reintentarPeliculas() }
        }

        // Home stays alive while another page is shown: it keeps its scroll
        // position, and mostrarInicio scrolls it back up.
        Loader {
            id: paginaInicio
            anchors.fill: parent
            active: root.paginasVisibles
            visible: root.seccion !== "PELÍCULAS" && root.seccion !== "SERIES" && root.seccion !== "MI LISTA"
            sourceComponent: PaginaCatalogo {
                objectName: "paginaInicio"
                pantalla: root
                propiedadSecciones: "seccionesInicio"
                propiedadHero: "heroInicio"
                propiedadContinuar: "continuarInicio"
                cargando: root.spinnerSeries
                textoError: estado.errorSeries && !estado.hayTodasSeries
                            ? "No se pudo completar el inicio con películas y series." : ""
                esInicio: true
            }
        }
        Loader {
            anchors.fill: parent
            active: root.paginasVisibles && root.seccion === "PELÍCULAS"
            sourceComponent: PaginaCatalogo {
                objectName: "paginaPeliculas"
                pantalla: root
                propiedadSecciones: "seccionesPeliculas"
                propiedadHero: "heroPeliculas"
                propiedadContinuar: "continuarPeliculas"
            }
        }
        Loader {
            anchors.fill: parent
            active: root.paginasVisibles && root.seccion === "SERIES"
            sourceComponent: PaginaCatalogo {
                objectName: "paginaSeries"
                pantalla: root
                propiedadSecciones: "seccionesSeries"
                propiedadHero: "heroSeries"
                propiedadContinuar: "continuarSeries"
                cargando: root.spinnerSeries
                textoError: estado.errorSeries ? "No se pudieron cargar las series." : ""
            }
        }
        Loader {
            anchors.fill: parent
            active: root.paginasVisibles && root.seccion === "MI LISTA"
            sourceComponent: PaginaMiLista { objectName: "paginaMiLista"; pantalla: root }
        }
    }

    // ---- pieces ------------------------------------------------------------------------------

    // Rounds the corners of the picture below it: a ring in the backdrop's
    // shade whose inner edge is the rounded outline (no per-card layer or
    // shader needed). Parent it to the rectangle the picture fills.
    component Esquinas: Rectangle {
        property real radio: 10
        // The backdrop's shade behind the rows.
        property color colorFondo: "#12161C"
        readonly property real grosor: Math.ceil(radio * 0.3) + 1
        anchors.fill: parent
        anchors.margins: -grosor
        radius: radio + grosor
        color: "transparent"
        border.width: grosor
        border.color: colorFondo
        antialiasing: true
    }

    component PaginaCatalogo: Item {
        id: pagina
        required property Item pantalla
        readonly property CatalogoGridStateRD estado: pantalla ? pantalla.estado : null
        property string propiedadSecciones
        property string propiedadHero
        property string propiedadContinuar
        property bool cargando: false
        property string textoError
        property bool esInicio: false

        property var hero: null
        property var continuar: []
        // Section data by title; rows look their cards up here.
        property var datosPorClave: ({})
        // Horizontal scroll positions by title, kept across delegate reuse.
        property var posiciones: ({})
        property int revisionLeida: -1

        function sincronizar() {
            if (!estado || !visible || cargando || textoError.length > 0 || revisionLeida === estado.revision)
                return
            revisionLeida = estado.revision
            hero = estado[propiedadHero] || null
            const nuevasContinuar = estado[propiedadContinuar]
            if (firmaContinuar(nuevasContinuar) !== firmaContinuar(continuar))
                continuar = nuevasContinuar
            // The hero and the continue-watching row are entries of the list
            // too: as a header growing above the rows, they would push the
            // page down once they arrive.
            const entradas = []
            if (hero)
                entradas.push({ titulo: "#hero", tipo: "hero" })
            if (continuar.length > 0)
                entradas.push({ titulo: "#continuar", tipo: "continuar" })
            aplicarSecciones(entradas.concat(estado[propiedadSecciones]))
        }
        function firmaContinuar(lista) {
            return lista.map(t => t.idProgreso + "|" + t.imagen + "|" + t.titulo + "|" + t.fraccion).join(";")
        }
        // Keeps the section delegates that are still there: only inserts,
        // moves and removes what changed.
        function aplicarSecciones(secciones) {
            const mapa = {}
            for (let i = 0; i < secciones.length; ++i)
                mapa[secciones[i].titulo] = secciones[i]
            datosPorClave = mapa
            for (let i = 0; i < secciones.length; ++i) {
                const clave = secciones[i].titulo
                if (i < modelo.count && modelo.get(i).clave === clave) {
                    if (modelo.get(i).tipo !== secciones[i].tipo)
                        modelo.setProperty(i, "tipo", secciones[i].tipo)
                    continue
                }
                let j = -1
                for (let k = i + 1; k < modelo.count; ++k)
                    if (modelo.get(k).clave === clave) { j = k; break }
                if (j >= 0) {
                    modelo.move(j, i, 1)
                    modelo.setProperty(i, "tipo", secciones[i].tipo)
                } else {
                    modelo.insert(i, { clave: clave, tipo: secciones[i].tipo })
                }
            }
            if (modelo.count > secciones.length)
                modelo.remove(secciones.length, modelo.count - secciones.length)
        }

        onVisibleChanged: sincronizar()
        onCargandoChanged: sincronizar()
        onTextoErrorChanged: sincronizar()
        Component.onCompleted: sincronizar()
        Connections {
            target: estado
            function onCambiado() { pagina.sincronizar() }
        }

        ListModel { id: modelo }

        VextoSpinner {
            anchors.centerIn: parent
            size: 48
            visible: pagina.cargando
        }
        VextoEmptyState {
            objectName: "errorSeries"
            anchors.fill: parent
            visible: !pagina.cargando && pagina.textoError.length > 0
            icon: "wifi-off"
            titulo: pagina.textoError
            etiquetaAccion: "REINTENTAR"
            accion: function() { estado.reintentarSeries() }
        }

        ListView {
            id: lista
            objectName: "listaPagina"
            anchors.fill: parent
            visible: !pagina.cargando && pagina.textoError.length === 0
            model: modelo
            reuseItems: true
            cacheBuffer: 600
            boundsBehavior: Flickable.StopAtBounds
            maximumFlickVelocity: 5000
            topMargin: 28
            bottomMargin: 40
            spacing: 34

            onContentYChanged: {
                if (pagina.esInicio)
                    estado.desplazamientoInicio = Math.max(0, contentY - originY + topMargin)
            }

            // Rows above the visible ones only get their real heights while
            // the list scrolls up, which moves the list's origin: each step
            // aims at the current top instead of one fixed at the start.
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
                target: pagina.esInicio ? estado : null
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

            delegate: Item {
                id: seccion
                required property string clave
                required property string tipo
                readonly property bool conCabecera: tipo === "fila" || tipo === "top10"
                readonly property var datos: conCabecera ? pagina.datosPorClave[clave] || null : null
                width: lista.width
                height: conCabecera ? cabecera.height + 16 + cuerpo.height : cuerpo.height

                VextoSectionHeader {
                    id: cabecera
                    x: 32
                    width: parent.width - 64
                    visible: seccion.conCabecera
                    titulo: seccion.conCabecera && seccion.clave ? seccion.clave : ""
                    icon: seccion.datos ? seccion.datos.icono : "film"
                }
                // Only the width is set: the loader takes the height of its row.
                Loader {
                    id: cuerpo
                    y: seccion.conCabecera ? cabecera.height + 16 : 0
                    width: parent.width
                    sourceComponent: seccion.tipo === "hero" ? heroe
                                   : seccion.tipo === "continuar" ? continuarViendo
                                   : seccion.tipo === "top10" ? carrusel : fila
                }
                Component {
                    id: heroe
                    Item {
                        height: banner.height
                        HeroBanner {
                            id: banner
                            pantalla: pagina.pantalla
                            x: 32
                            width: parent.width - 64
                            datos: pagina.hero
                            vista: lista
                        }
                    }
                }
                Component {
                    id: continuarViendo
                    FilaContinuar {
                        pantalla: pagina.pantalla
                        tarjetas: pagina.continuar
                    }
                }
                Component {
                    id: fila
                    FilaPosters {
                        pantalla: pagina.pantalla
                        clave: seccion.clave
                        datos: seccion.datos
                        posiciones: pagina.posiciones
                    }
                }
                Component {
                    id: carrusel
                    CarruselTop {
                        pantalla: pagina.pantalla
                        clave: seccion.clave
                        datos: seccion.datos
                        posiciones: pagina.posiciones
                    }
                }
            }
        }
    }

    // A horizontal row whose cards are replaced only when they really changed
    // (a rebuild hands over equal data after every state change), and whose
    // scroll position survives being scrolled out of view.
    component FilaHorizontal: ListView {
        id: filaH
        property Item pantalla
        property string clave
        property var datos: null
        property var posiciones: ({})
        property string firma
        // "fila" or "top10": a reused section may hand over the other kind
        // for a moment, before its loader switches rows.
        property string tipo

        function firmaDe(tarjetas) {
            return tarjetas.map(t => t.registro.id + "|" + t.imagen + "|" + (t.titulo || t.rango) + "|" + (t.calificacion || "")).join(";")
        }
        function actualizar() {
            if (datos && datos.tipo !== tipo)
                return
            const tarjetas = datos ? datos.tarjetas : []
            const f = clave + "#" + firmaDe(tarjetas)
            if (f === firma)
                return
            const destino = firma.startsWith(clave + "#") ? contentX
                          : posiciones && posiciones[clave] !== undefined ? posiciones[clave] : -leftMargin
            // Swapping the model resets the position: not to be remembered.
            firma = ""
            model = tarjetas
            contentX = destino
            firma = f
        }
        onDatosChanged: actualizar()
        onContentXChanged: if (firma.length > 0 && posiciones) posiciones[clave] = contentX
        Component.onCompleted: actualizar()

        orientation: ListView.Horizontal
        spacing: 12
        leftMargin: 32
        rightMargin: 32
        cacheBuffer: 360
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalFlick
    }

    component FilaPosters: FilaHorizontal {
        id: filaPosters
        tipo: "fila"
        height: 296
        // Spelled out: the implicit wrapping does not reach a property
        // inherited through an inline component.
        delegate: Component { TarjetaPoster { pantalla: filaPosters.pantalla } }
    }

    component TarjetaPoster: Item {
        id: tarjeta
        property Item pantalla
        required property var modelData
        width: 164
        height: 296

        Rectangle {
            id: marco
            width: parent.width
            height: 246
            radius: 10
            color: Theme.card

            VextoIcon {
                anchors.centerIn: parent
                visible: poster.fallo
                name: tarjeta.modelData.esSerie ? "tv" : "film"
                size: 44
                color: Theme.textMuted
            }
            ImagenRemota {
                id: poster
                anchors.fill: parent
                url: tarjeta.modelData.imagen
            }
            Esquinas { radio: marco.radius }
            Rectangle {
                x: 8
                y: 8
                height: 24
                width: fichaFila.width + 14
                radius: 8
                color: Qt.rgba(0.04, 0.05, 0.06, 0.82)
                Row {
                    id: fichaFila
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        visible: tarjeta.modelData.calificacion !== "—"
                        texto: "★"
                        traducir: false
                        color: "#F5C518"
                        font.pixelSize: 12
                    }
                    Text {
                        texto: tarjeta.modelData.calificacion
                        traducir: false
                        font.pixelSize: 12
                        font.weight: Font.Bold
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: marco.radius
                color: "transparent"
                border.width: 2
                border.color: Theme.accent
                visible: zona.containsMouse
            }
        }
        Text {
            y: marco.height + 10
            width: parent.width
            texto: tarjeta.modelData.titulo
            traducir: false
            font.pixelSize: 14
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            y: marco.height + 30
            width: parent.width
            texto: tarjeta.modelData.esSerie ? tarjeta.pantalla.textoSerie : tarjeta.pantalla.textoPelicula
            traducir: false
            color: Theme.textMuted
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 1
        }
        MouseArea {
            id: zona
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: tarjeta.pantalla.abrir(tarjeta.modelData, false)
        }
    }

    // Top-10: pages a fifth-ish of the width wide; each item shows its rank
    // behind a square picture and shrinks slightly with its distance from
    // the current page.
    component CarruselTop: FilaHorizontal {
        id: carruselTop
        tipo: "top10"
        readonly property real anchoItem: Math.max(160, Math.round(width * 0.22))
        readonly property real ladoImagen: anchoItem - 84 - 10
        readonly property real posicionPagina: (contentX + leftMargin) / anchoItem
        height: ladoImagen + 14
        spacing: 0
        snapMode: ListView.SnapToItem
        delegate: Component {
            Item {
                id: itemTop
                required property var modelData
                required property int index
                width: carruselTop.anchoItem
                height: carruselTop.height

                Item {
                    anchors.fill: parent
                    scale: 1 - 0.035 * Math.min(1, Math.abs(itemTop.index - carruselTop.posicionPagina))

                    Rectangle {
                        id: cuadro
                        x: itemTop.modelData.margenImagen
                        y: parent.height - height - 6
                        width: carruselTop.ladoImagen
                        height: carruselTop.ladoImagen
                        radius: 12
                        color: Theme.card
                        VextoIcon {
                            anchors.centerIn: parent
                            visible: imagenTop.fallo
                            name: "film"
                            size: 44
                            color: Theme.textMuted
                        }
                        ImagenRemota {
                            id: imagenTop
                            anchors.fill: parent
                            url: itemTop.modelData.imagen
                        }
                        Esquinas { radio: cuadro.radius }
                        Rectangle {
                            anchors.fill: parent
                            radius: cuadro.radius
                            color: "transparent"
                            border.width: 2
                            border.color: Theme.accent
                            visible: zonaTop.containsMouse
                        }
                    }
                    // In front of the picture's left edge, so the whole rank shows.
                    NumeroTop {
                        x: 0
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 2
                        rango: itemTop.modelData.rango
                    }
                }
                MouseArea {
                    id: zonaTop
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: carruselTop.pantalla.abrir(itemTop.modelData, false)
                }
            }
        }
    }

    // The rank as a big italic number: a dark shadow, a faint white outline
    // and the accent fill, over a short bar fading out to the right.
    component NumeroTop: Item {
        id: numeroTop
        property int rango: 1
        readonly property bool dosCifras: String(rango).length > 1
        readonly property int tamano: dosCifras ? 134 : 152
        readonly property real espaciado: dosCifras ? -12 : -8
        width: relleno.implicitWidth + 8
        height: relleno.implicitHeight + 10

        CifraTop {
            x: 4
            y: 5
            numero: numeroTop
            color: Qt.rgba(0, 0, 0, 0.7)
        }
        CifraTop {
            numero: numeroTop
            color: Qt.rgba(1, 1, 1, 0.38)
            style: Text.Outline
            styleColor: Qt.rgba(1, 1, 1, 0.38)
        }
        CifraTop {
            id: relleno
            numero: numeroTop
            color: Theme.accent
        }
        Rectangle {
            x: 6
            y: relleno.implicitHeight + 4
            width: numeroTop.dosCifras ? 66 : 42
            height: 3
            radius: 1.5
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#9AA3AE" }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
    }

    // One copy of a rank number (NumeroTop stacks three).
    component CifraTop: Text {
        property Item numero
        texto: numero ? String(numero.rango) : ""
        traducir: false
        font.pixelSize: numero ? numero.tamano : 152
        font.weight: Font.Black
        font.italic: true
        font.letterSpacing: numero ? numero.espaciado : 0
        lineHeight: 0.88
        lineHeightMode: Text.ProportionalHeight
    }

    component FilaContinuar: Column {
        id: continuarFila
        property Item pantalla
        property var tarjetas: []
        visible: tarjetas.length > 0
        height: visible ? implicitHeight : 0
        spacing: 16

        VextoSectionHeader {
            x: 32
            width: parent.width - 64
            titulo: "CONTINUAR VIENDO"
            icon: "play-circle"
        }
        ListView {
            width: parent.width
            height: 206
            orientation: ListView.Horizontal
            spacing: 12
            leftMargin: 32
            rightMargin: 32
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            model: continuarFila.tarjetas
            delegate: Item {
                id: tarjetaContinuar
                required property var modelData
                width: 320
                height: 206

                Rectangle {
                    id: panel
                    width: parent.width
                    height: 180
                    radius: 12
                    color: Theme.card

                    ImagenRemota {
                        id: fondoContinuar
                        anchors.fill: parent
                        url: tarjetaContinuar.modelData.imagen
                    }
                    VextoIcon {
                        anchors.centerIn: parent
                        visible: tarjetaContinuar.modelData.imagen.length > 0 && fondoContinuar.status === Image.Error
                        name: "film"
                        size: 44
                        color: Theme.textMuted
                    }
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            GradientStop { position: 0.35; color: "transparent" }
                            GradientStop { position: 1.0; color: Qt.rgba(0.03, 0.03, 0.04, 0.92) }
                        }
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: 54
                        height: 54
                        radius: 27
                        color: Qt.rgba(0, 0, 0, 0.45)
                        border.width: 2
                        border.color: zonaContinuar.containsMouse ? Theme.accent : Qt.rgba(1, 1, 1, 0.85)
                        VextoIcon {
                            anchors.centerIn: parent
                            anchors.horizontalCenterOffset: 2
                            name: "play"
                            size: 28
                            color: "white"
                        }
                    }
                    Text {
                        x: 14
                        width: parent.width - 28
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 16
                        texto: tarjetaContinuar.modelData.titulo
                        traducir: false
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    // Progress along the bottom edge, with a marker at its end.
                    Rectangle {
                        id: pista
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        x: 14
                        width: parent.width - 28
                        height: 4
                        radius: 2
                        color: Qt.rgba(1, 1, 1, 0.22)
                        Rectangle {
                            width: pista.width * tarjetaContinuar.modelData.fraccion
                            height: parent.height
                            radius: 2
                            color: Theme.accent
                        }
                        Rectangle {
                            x: pista.width * tarjetaContinuar.modelData.fraccion - width / 2
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 10
                            radius: 5
                            color: "white"
                        }
                    }
                    Esquinas { radio: panel.radius }
                    Rectangle {
                        anchors.fill: parent
                        radius: panel.radius
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.accent
                        visible: zonaContinuar.containsMouse
                    }
                }
                MouseArea {
                    id: zonaContinuar
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: continuarFila.pantalla.abrir(tarjetaContinuar.modelData, true)
                }
            }
        }
    }

    component HeroBanner: Item {
        id: hero
        property Item pantalla
        property var datos: null
        property Flickable vista
        readonly property bool enMiLista: {
            if (pantalla)
                void (pantalla.estado.revision)
            MiLista.cantidad
            return !!datos && MiLista.contiene(datos.registro, datos.esSerie ? "tv" : "movie")
        }
        visible: !!datos
        height: visible ? 438 : 0
        readonly property real radio: 22

        Rectangle {
            anchors.fill: parent
            radius: hero.radio
            color: Theme.card
        }
        ImagenRemota {
            anchors.fill: parent
            url: hero.datos ? hero.datos.imagen : ""
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0.047, 0.047, 0.047, 0.15) }
                GradientStop { position: 0.5; color: Qt.rgba(0.047, 0.047, 0.047, 0.35) }
                GradientStop { position: 1.0; color: Qt.rgba(0.047, 0.047, 0.047, 0.96) }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Qt.rgba(0.047, 0.047, 0.047, 0.92) }
                GradientStop { position: 0.55; color: Qt.rgba(0.047, 0.047, 0.047, 0.35) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
        // The banner sits on the brightest part of the backdrop, so its
        // corners are painted with the backdrop's own gradient, placed where
        // the backdrop is.
        EsquinasGradiente {
            anchors.fill: parent
            radio: hero.radio
            vista: hero.vista
            fondo: hero.pantalla
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: hero.pantalla.abrir(hero.datos, false)
        }

        Rectangle {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 22
            height: 34
            width: textoChip.implicitWidth + 26
            radius: 17
            color: Qt.rgba(0, 0, 0, 0.55)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.18)
            Text {
                id: textoChip
                anchors.centerIn: parent
                texto: hero.datos ? hero.datos.chip : ""
                traducir: false
                font.pixelSize: 14
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.6
            }
        }

        Column {
            x: 40
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 34
            width: Math.min(640, parent.width * 0.58)
            spacing: 12

            Rectangle {
                height: 28
                width: textoInsignia.implicitWidth + 22
                radius: 8
                color: Theme.accentSoft
                border.width: 1
                border.color: Theme.accentBorder
                Text {
                    id: textoInsignia
                    anchors.centerIn: parent
                    texto: hero.datos ? hero.datos.insignia : ""
                    color: Theme.accent
                    font.pixelSize: 12
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 1.2
                }
            }
            Text {
                width: parent.width
                texto: hero.datos ? hero.datos.titulo : ""
                traducir: false
                font.pixelSize: 42
                font.weight: Font.Black
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeight: 0.95
            }
            Text {
                width: parent.width
                visible: text.length > 0
                texto: hero.datos ? hero.datos.hechos : ""
                traducir: false
                color: Theme.textDim
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: parent.width
                visible: text.length > 0
                texto: hero.datos ? hero.datos.sinopsis : ""
                traducir: false
                color: Theme.textDim
                font.pixelSize: 15
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeight: 1.1
            }
            Row {
                spacing: 12
                topPadding: 6
                Rectangle {
                    objectName: "heroReproducir"
                    height: 48
                    width: filaReproducir.width + 44
                    radius: 12
                    color: zonaReproducir.pressed ? Qt.darker(Theme.accent, 1.15)
                         : zonaReproducir.containsMouse ? Qt.lighter(Theme.accent, 1.08) : Theme.accent
                    Row {
                        id: filaReproducir
                        anchors.centerIn: parent
                        spacing: 8
                        VextoIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "play"
                            size: 22
                            color: "#0B1220"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            texto: "Reproducir"
                            color: "#0B1220"
                            font.pixelSize: 16
                            font.weight: Font.Bold
                        }
                    }
                    MouseArea {
                        id: zonaReproducir
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: hero.pantalla.abrir(hero.datos, false)
                    }
                }
                Rectangle {
                    objectName: "heroMiLista"
                    width: 48
                    height: 48
                    radius: 12
                    color: zonaLista.containsMouse ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(1, 1, 1, 0.12)
                    border.width: 1
                    border.color: hero.enMiLista ? Theme.accentBorder : Qt.rgba(1, 1, 1, 0.22)
                    VextoIcon {
                        anchors.centerIn: parent
                        name: hero.enMiLista ? "bookmark" : "bookmark-outline"
                        size: 22
                        color: hero.enMiLista ? Theme.accent : "white"
                    }
                    MouseArea {
                        id: zonaLista
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: MiLista.alternar(hero.datos.registro, hero.datos.esSerie ? "tv" : "movie")
                    }
                }
            }
        }
    }

    // Four corner pieces filled with the backdrop's radial gradient, shifted
    // to where this item is over the backdrop (it moves with the list).
    component EsquinasGradiente: Item {
        id: esquinas
        property real radio: 22
        property Flickable vista
        property Item fondo
        readonly property real fondoAncho: fondo ? fondo.width : 0
        readonly property real fondoAlto: fondo ? fondo.height : 0
        // Position over the backdrop; follows the list's scrolling.
        readonly property point origen: {
            const v = vista
            if (v)
                void (v.contentY)
            return fondo ? esquinas.mapToItem(fondo, 0, 0) : Qt.point(0, 0)
        }
        readonly property real r: radio
        readonly property real w: width
        readonly property real h: height

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: esquinas.fondoAncho * 0.1 - esquinas.origen.x
                    centerY: esquinas.fondoAlto * 0.05 - esquinas.origen.y
                    centerRadius: Math.max(esquinas.fondoAncho, esquinas.fondoAlto) * 1.1
                    focalX: centerX
                    focalY: centerY
                    GradientStop { position: 0.0; color: "#1A2230" }
                    GradientStop { position: 0.45; color: "#11151B" }
                    GradientStop { position: 1.0; color: Theme.page }
                }
                // top left
                startX: 0; startY: 0
                PathLine { x: esquinas.r; y: 0 }
                PathArc { x: 0; y: esquinas.r; radiusX: esquinas.r; radiusY: esquinas.r; direction: PathArc.Counterclockwise }
                PathLine { x: 0; y: 0 }
                // top right
                PathMove { x: esquinas.w; y: 0 }
                PathLine { x: esquinas.w; y: esquinas.r }
                PathArc { x: esquinas.w - esquinas.r; y: 0; radiusX: esquinas.r; radiusY: esquinas.r; direction: PathArc.Counterclockwise }
                PathLine { x: esquinas.w; y: 0 }
                // bottom right
                PathMove { x: esquinas.w; y: esquinas.h }
                PathLine { x: esquinas.w - esquinas.r; y: esquinas.h }
                PathArc { x: esquinas.w; y: esquinas.h - esquinas.r; radiusX: esquinas.r; radiusY: esquinas.r; direction: PathArc.Counterclockwise }
                PathLine { x: esquinas.w; y: esquinas.h }
                // bottom left
                PathMove { x: 0; y: esquinas.h }
                PathLine { x: 0; y: esquinas.h - esquinas.r }
                PathArc { x: esquinas.r; y: esquinas.h; radiusX: esquinas.r; radiusY: esquinas.r; direction: PathArc.Counterclockwise }
                PathLine { x: 0; y: esquinas.h }
            }
        }
    }

    component PaginaMiLista: Item {
        id: paginaLista
        required property Item pantalla
        readonly property CatalogoGridStateRD estado: pantalla ? pantalla.estado : null
        property var celdas: []
        property int revisionLeida: -1
        property string firma
        function sincronizar() {
            if (!estado || revisionLeida === estado.revision)
                return
            revisionLeida = estado.revision
            const nuevas = estado.miLista
            const f = nuevas.map(c => c.registro.id + "|" + c.registro.media_type + "|" + c.imagen).join(";")
            if (f !== firma) {
                firma = f
                celdas = nuevas
            }
        }
        Component.onCompleted: sincronizar()
        Connections {
            target: estado
            function onCambiado() { paginaLista.sincronizar() }
        }

        VextoEmptyState {
            objectName: "miListaVacia"
            anchors.fill: parent
            visible: paginaLista.celdas.length === 0
            icon: "bookmark"
            titulo: "Tu lista está vacía"
            mensaje: "Guarda películas y series para encontrarlas aquí rápidamente."
        }

        GridView {
            id: rejilla
            objectName: "rejillaMiLista"
            anchors.fill: parent
            anchors.leftMargin: 32
            anchors.rightMargin: 32 - 14
            visible: paginaLista.celdas.length > 0
            readonly property int columnas: paginaLista.estado ? paginaLista.estado.columnasMiLista(width - 14) : 4
            readonly property real anchoPoster: Math.floor((width - columnas * 14) / columnas)
            cellWidth: anchoPoster + 14
            cellHeight: Math.round(anchoPoster / 0.66) + 14
            model: paginaLista.celdas
            reuseItems: true
            cacheBuffer: 400
            boundsBehavior: Flickable.StopAtBounds
            topMargin: 28
            bottomMargin: 26
            header: Item {
                width: rejilla.width - 14
                height: 34 + 20
                VextoSectionHeader {
                    width: parent.width
                    titulo: "MI LISTA"
                    icon: "bookmark"
                }
            }
            delegate: Item {
                id: celda
                required property var modelData
                width: rejilla.cellWidth
                height: rejilla.cellHeight
                Rectangle {
                    id: celdaMarco
                    width: rejilla.anchoPoster
                    height: rejilla.cellHeight - 14
                    radius: 10
                    color: "#24272C"
                    Text {
                        anchors.centerIn: parent
                        width: parent.width - 24
                        visible: posterCelda.fallo
                        texto: celda.modelData.registro.title || celda.modelData.registro.name || ""
                        traducir: false
                        color: Theme.textMuted
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    ImagenRemota {
                        id: posterCelda
                        anchors.fill: parent
                        url: celda.modelData.imagen
                    }
                    Esquinas { radio: celdaMarco.radius }
                    Rectangle {
                        anchors.fill: parent
                        radius: celdaMarco.radius
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.accent
                        visible: zonaCelda.containsMouse
                    }
                }
                MouseArea {
                    id: zonaCelda
                    anchors.fill: celdaMarco
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: paginaLista.pantalla.abrir(celda.modelData, false)
                }
            }
        }
    }
}
