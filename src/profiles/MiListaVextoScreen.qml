import QtQuick
import Vexto.Core
import Vexto.Shell
import Vexto.Profiles

// The titles saved in My List, as a grid of posters that open their pages.
PantallaAjustesVexto {
    id: root
    objectName: "miListaScreen"
    titulo: "MI LISTA"
    anchoMaximo: 1180

    property alias estado: estado
    readonly property var elementos: MiLista.elementos
    readonly property int columnas: columna.width >= 700 ? 6 : 3

    MiListaScreenState {
        id: estado
        onDetalleSolicitado: (registro, esSerie, temporada, episodio) =>
            root.abrirPagina(registro, esSerie, temporada, episodio)
    }

    function abrirPagina(registro, esSerie, temporada, episodio) {
        const pila = Navegacion.vextoContentNavigatorKey
        if (!pila)
            return
        if (esSerie)
            pila.push("qrc:/qt/qml/Vexto/Catalog/DetalleSerieScreen.qml",
                      { serie: registro, temporadaInicial: temporada, episodioInicial: episodio })
        else
            pila.push("qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml", { pelicula: registro })
    }

    // 1. Nothing saved yet.
    Column {
        objectName: "emptyList"
        visible: root.elementos.length === 0
        width: parent.width
        topPadding: 60
        spacing: 12
        VextoIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "bookmark-outline"
            size: 56
            color: Theme.textMuted
        }
        Text {
            width: parent.width
            texto: "Tu lista está vacía"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            texto: "Guarda películas y series para encontrarlas aquí rápidamente."
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textMuted
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
    }

    // 2. The saved titles, in list order.
    Grid {
        id: rejilla
        objectName: "myListGrid"
        visible: root.elementos.length > 0
        width: parent.width
        columns: root.columnas
        spacing: 14
        readonly property real ancho: Math.floor((width - (columns - 1) * spacing) / columns)
        Repeater {
            id: tarjetas
            model: root.elementos
            delegate: Item {
                id: tarjeta
                objectName: "myListCard-" + index
                width: rejilla.ancho
                // The poster keeps 0.59 of width per unit of height; the title goes below.
                height: cartel.height + 8 + nombre.height
                activeFocusOnTab: true
                readonly property string poster: estado.posterContenido(modelData)
                function mover(paso) {
                    const destino = index + paso
                    if (destino >= 0 && destino < tarjetas.count)
                        tarjetas.itemAt(destino).forceActiveFocus(Qt.TabFocusReason)
                }
                Keys.onReturnPressed: estado.abrirContenido(modelData)
                Keys.onEnterPressed: estado.abrirContenido(modelData)
                Keys.onSpacePressed: estado.abrirContenido(modelData)
                Keys.onUpPressed: (event) => { event.accepted = index >= root.columnas; mover(-root.columnas) }
                Keys.onDownPressed: (event) => { event.accepted = index + root.columnas < tarjetas.count; mover(root.columnas) }

                Rectangle {
                    id: cartel
                    width: parent.width
                    height: Math.round(width / 0.59)
                    radius: 12
                    color: "#1A1D22"
                    clip: true
                    VextoIcon {
                        anchors.centerIn: parent
                        visible: imagen.status !== Image.Ready
                        name: estado.esSerieContenido(modelData) ? "tv" : "film"
                        size: 34
                        color: Theme.textMuted
                    }
                    Image {
                        id: imagen
                        // Set for a moment by the cache to load a poster that
                        // failed while the service was down.
                        property bool reintentando: false
                        anchors.fill: parent
                        visible: status === Image.Ready
                        source: tarjeta.poster.length > 0 && !reintentando ? ImageCacheInfo.sourceFor(tarjeta.poster) : ""
                        onStatusChanged: if (status === Image.Error) ImageCacheInfo.waitForService(imagen, tarjeta.poster)
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        sourceSize.width: Math.max(1, Math.round(width))
                        smooth: true
                    }
                    Rectangle {
                        // rounds the picture's corners against the page
                        anchors.fill: parent
                        anchors.margins: -5
                        radius: 17
                        color: "transparent"
                        border.width: 5
                        border.color: Theme.page
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: "transparent"
                        border.width: tarjeta.activeFocus ? 3 : 0
                        border.color: "white"
                    }
                }
                Text {
                    id: nombre
                    anchors.top: cartel.bottom
                    anchors.topMargin: 8
                    width: parent.width
                    texto: estado.tituloContenido(modelData)
                    traducir: texto === "Sin título"
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: estado.abrirContenido(modelData)
                }
            }
        }
    }
}
