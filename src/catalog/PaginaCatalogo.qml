import QtQuick
import Vexto.Shell
import Vexto.Catalog

// One page of the home catalogue (home, movies or series): the entries of its
// model, top to bottom, in a vertical list of rows, so that only what is on
// screen exists. The model changes only what changed, so the rows that stay
// keep their delegates; each row's scroll position is kept by its key here.
Item {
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

        onContentYChanged: {
            if (pagina.esInicio)
                pagina.estado.desplazamientoInicio = Math.max(0, contentY - originY + topMargin)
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

        delegate: Item {
            id: seccion
            required property string clave
            required property string tipo
            required property string icono
            required property var datos
            readonly property bool conCabecera: tipo === "fila" || tipo === "top10"
            width: lista.width
            height: conCabecera ? cabecera.height + 16 + cuerpo.height : cuerpo.height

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
