import QtQuick
import QtQuick.Controls
import Vexto.Shell
import Vexto.Search

// The search tab: the header, the search field and, below, the discovery rows
// while the field is empty or the results of its text, cross-faded over
// 260 ms. All of the logic lives in SearchScreenState; this file lays it out,
// forwards the field and the keyboard, and opens the detail pages.
//
// Keyboard: the field has the focus when the tab opens; Down goes into the
// results or the rows, the arrows move through them, Enter opens the current
// card, Up from the top comes back to the field. In the field Escape clears
// the text first and leaves the field the next time.
FocusScope {
    id: root
    objectName: "tabSearch"

    property alias estado: estado
    property alias campo: campoBusqueda
    readonly property bool muestraResultados: estado.consulta.length > 0
    // The card that opened a detail page gets the keyboard back when the tab shows again.
    property Item focoAlVolver: null

    readonly property string textoSerie: Idioma.traducir("SERIE", Idioma.codigo)
    readonly property string textoPelicula: Idioma.traducir("PELÍCULA", Idioma.codigo)

    SearchScreenState {
        id: estado
        onDetalleSolicitado: (registro, esSerie) => root.abrirPagina(registro, esSerie)
    }

    Component.onCompleted: {
        estado.iniciar()
        if (visible)
            Qt.callLater(recuperarFoco)
    }
    // After the navigation that showed the tab has settled (a closing detail
    // page hands the focus back to the stack first).
    onVisibleChanged: if (visible) Qt.callLater(recuperarFoco)

    function recuperarFoco() {
        if (!visible)
            return
        if (focoAlVolver && focoAlVolver.visible)
            focoAlVolver.forceActiveFocus()
        else
            enfocarCampo()
        focoAlVolver = null
    }

    function enfocarCampo() { campoBusqueda.campo.forceActiveFocus() }

    // Clearing (× or Escape) leaves the keyboard in the field.
    function limpiar() {
        estado.limpiarBusqueda()
        campoBusqueda.text = ""
    }

    function entrarEnContenido() {
        return root.muestraResultados ? resultados.entrar() : descubrimiento.entrar()
    }

    function abrir(registro) {
        focoAlVolver = root.Window.activeFocusItem !== campoBusqueda.campo ? root.Window.activeFocusItem : null
        campoBusqueda.campo.focus = false
        estado.abrirContenido(registro)
    }

    function abrirPagina(registro, esSerie) {
        const pila = Navegacion.vextoContentNavigatorKey
        if (!pila || typeof pila.push !== "function") {
            console.warn("[VEXTO BUSQUEDA] sin navegador de contenido para el detalle")
            return
        }
        if (esSerie)
            pila.push("qrc:/qt/qml/Vexto/Catalog/DetalleSerieScreen.qml", { serie: registro, reproducirDirecto: false })
        else
            pila.push("qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml", { pelicula: registro, reproducirDirecto: false })
    }

    VextoBackdrop {
        anchors.fill: parent

        Column {
            id: cabecera
            x: 32
            y: 28
            width: parent.width - 64
            spacing: 18

            VextoGlassPanel {
                objectName: "cabeceraBusqueda"
                width: parent.width
                padding: 18
                Row {
                    spacing: 16
                    VextoIconBadge {
                        icon: "search"
                        baseColor: Theme.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            objectName: "tituloBusqueda"
                            texto: Idioma.traducir("Buscar películas y series", Idioma.codigo).toUpperCase()
                            traducir: false
                            font.pixelSize: 20
                            font.weight: Font.ExtraBold
                            font.letterSpacing: 1
                        }
                        Text {
                            objectName: "subtituloBusqueda"
                            texto: Idioma.traducir("Encuentra tu próxima historia", Idioma.codigo).toUpperCase()
                            traducir: false
                            color: Theme.textDim
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            font.letterSpacing: 1.4
                        }
                    }
                }
            }

            VextoSearchField {
                id: campoBusqueda
                objectName: "campoBusqueda"
                width: parent.width
                height: 52
                hint: "Buscar películas o series"
                mostrarLimpiar: estado.consulta.length > 0
                campo.inputMethodHints: Qt.ImhNoPredictiveText
                onLimpiar: root.limpiar()
                // The text field leaves Up, Down and Escape to its parent.
                Keys.onDownPressed: root.entrarEnContenido()
                Keys.onEscapePressed: {
                    if (campoBusqueda.text.length > 0) {
                        root.limpiar()
                    } else {
                        campoBusqueda.campo.focus = false
                        root.forceActiveFocus()
                    }
                }
            }
        }

        Connections {
            target: campoBusqueda.campo
            function onTextChanged() { estado.buscarContenido(campoBusqueda.text) }
            function onAccepted() { estado.enviarBusqueda(campoBusqueda.text) }
        }

        Item {
            id: contenido
            anchors.top: cabecera.bottom
            anchors.topMargin: 22
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            DescubrimientoBusqueda {
                id: descubrimiento
                anchors.fill: parent
                estado: estado
                textoSerie: root.textoSerie
                textoPelicula: root.textoPelicula
                opacity: root.muestraResultados ? 0 : 1
                visible: opacity > 0
                enabled: !root.muestraResultados
                Behavior on opacity { NumberAnimation { duration: 260; easing.type: Easing.InOutQuad } }
                onAbrir: (registro) => root.abrir(registro)
                onSalirArriba: root.enfocarCampo()
            }
            ResultadosBusqueda {
                id: resultados
                anchors.fill: parent
                estado: estado
                textoSerie: root.textoSerie
                textoPelicula: root.textoPelicula
                opacity: root.muestraResultados ? 1 : 0
                visible: opacity > 0
                enabled: root.muestraResultados
                Behavior on opacity { NumberAnimation { duration: 260; easing.type: Easing.InOutQuad } }
                onAbrir: (registro) => root.abrir(registro)
                onSalirArriba: root.enfocarCampo()
                onArrastrada: campoBusqueda.campo.focus = false
            }
        }
    }
}
