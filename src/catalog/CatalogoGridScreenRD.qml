import QtQuick
import Vexto.Shell
import Vexto.Catalog

// The home catalogue: home, movies, series and My List pages, drawn from the
// ready-made data of CatalogoGridStateRD. Each of the first three is a
// PaginaCatalogo over the state's list model of that page; My List is
// PaginaMiLista. This file holds the whole-screen states and opens the
// detail pages.
//
// Keyboard: entrar() gives the focus to the page shown; a detail page closed
// hands it back to where it was when the page opened.
FocusScope {
    id: root
    objectName: "tabCatalogo"

    // The page shown ("INICIO", "PELÍCULAS", "SERIES" or "MI LISTA").
    readonly property string seccion: estado.seccionActual
    property alias estado: estado

    readonly property bool paginasVisibles: !estado.cargandoPeliculas && !estado.errorPeliculas
    readonly property bool spinnerSeries: !estado.seriesCargadas && (estado.cargandoSeries || !estado.errorSeries)

    function mostrarInicio() { estado.mostrarInicio() }
    function mostrarSeccion(nombre) { estado.mostrarSeccion(nombre) }

    function paginaMostrada() {
        return root.seccion === "PELÍCULAS" ? paginaPeliculas.item
             : root.seccion === "SERIES" ? paginaSeries.item
             : root.seccion === "MI LISTA" ? paginaMiLista.item : paginaInicio.item
    }
    function entrar(desdeElInicio) {
        if (errorConexion.visible && errorConexion.boton.visible) {
            errorConexion.boton.forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        const pagina = paginaMostrada()
        return !!pagina && pagina.entrar(desdeElInicio === true)
    }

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
    // Where the keyboard was when the detail page opened, and whether that
    // was in this screen (a card: the page's rows still know which one).
    property Item focoAlVolver: null
    property bool focoEnCatalogo: false

    function recuperarFoco() {
        const foco = focoAlVolver
        focoAlVolver = null
        // Only when the stack left the focus on a container of this screen:
        // a sidebar entry chosen meanwhile has already placed it.
        const actual = root.Window.activeFocusItem
        let enContenedor = !actual
        for (let i = root; i && !enContenedor; i = i.parent)
            enContenedor = i === actual
        if (!enContenedor || !root.visible)
            return
        if (focoEnCatalogo) {
            const pagina = paginaMostrada()
            if (pagina && pagina.entrar(false))
                return
        }
        if (foco)
            foco.forceActiveFocus()
    }

    function abrirPaginaDetalle(registro, esSerie, temporada, episodio, reproducirDirecto) {
        const pila = Navegacion.vextoContentNavigatorKey
        if (!pila || typeof pila.push !== "function") {
            console.warn("[VEXTO CATALOGO] sin navegador de contenido para el detalle")
            return
        }
        const foco = root.Window.activeFocusItem
        let enCatalogo = false
        for (let i = foco; i; i = i.parent)
            if (i === root)
                enCatalogo = true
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
        focoAlVolver = foco
        focoEnCatalogo = enCatalogo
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
                // Once the stack has handed the focus to the page below.
                Qt.callLater(root.recuperarFoco)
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
            id: errorConexion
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
                estado: root.estado
                modelo: root.estado.modeloInicio
                fondo: root
                cargando: root.spinnerSeries
                textoError: root.estado.errorSeries && !root.estado.hayTodasSeries
                            ? "No se pudo completar el inicio con películas y series." : ""
                esInicio: true
                onAbrir: (datos, reproducirDirecto) => root.abrir(datos, reproducirDirecto)
            }
        }
        Loader {
            id: paginaPeliculas
            anchors.fill: parent
            active: root.paginasVisibles && root.seccion === "PELÍCULAS"
            sourceComponent: PaginaCatalogo {
                objectName: "paginaPeliculas"
                estado: root.estado
                modelo: root.estado.modeloPeliculas
                fondo: root
                onAbrir: (datos, reproducirDirecto) => root.abrir(datos, reproducirDirecto)
            }
        }
        Loader {
            id: paginaSeries
            anchors.fill: parent
            active: root.paginasVisibles && root.seccion === "SERIES"
            sourceComponent: PaginaCatalogo {
                objectName: "paginaSeries"
                estado: root.estado
                modelo: root.estado.modeloSeries
                fondo: root
                cargando: root.spinnerSeries
                textoError: root.estado.errorSeries ? "No se pudieron cargar las series." : ""
                onAbrir: (datos, reproducirDirecto) => root.abrir(datos, reproducirDirecto)
            }
        }
        Loader {
            id: paginaMiLista
            anchors.fill: parent
            active: root.paginasVisibles && root.seccion === "MI LISTA"
            sourceComponent: PaginaMiLista {
                objectName: "paginaMiLista"
                estado: root.estado
                onAbrir: (datos) => root.abrir(datos, false)
            }
        }
    }
}
