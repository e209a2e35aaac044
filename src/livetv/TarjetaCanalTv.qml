import QtQuick
import QtQuick.Controls
import Vexto.Core
import Vexto.Shell

// One channel of the grid: the logo (or the live-TV icon) on a tile with a
// blue dot and a star (always shown on a favourite; on the others while the
// card is pointed at or focused), and the name under it in at most two
// lines. With a guide, the programme on now (title, a thin progress bar, the
// time left) and the next one sit at the foot of the tile. The logo is the
// playlist's own address, so it goes through the shared image cache like
// every picture from outside, decoded at the size it is drawn.
Item {
    id: tarjeta
    property string nombre
    property string logo
    property bool seleccionada: false
    // ModeloGuia.ahoraYSiguiente() of the card's row: {ahora, siguiente}.
    property var epg: ({})
    readonly property var ahora: epg && epg.ahora ? epg.ahora : null
    readonly property var siguiente: epg && epg.siguiente ? epg.siguiente : null
    property bool favorito: false
    signal abrir()
    signal alternarFavorito()

    Rectangle {
        id: tile
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: etiqueta.top
        anchors.bottomMargin: 8
        radius: Theme.radius
        color: area.containsMouse ? Theme.cardRaised : Theme.card
        border.width: tarjeta.seleccionada ? 2 : 1
        border.color: tarjeta.seleccionada ? Theme.accent : Theme.border

        Image {
            id: imagen
            objectName: "logoCanal"
            anchors.fill: parent
            anchors.margins: 16
            anchors.bottomMargin: programa.visible ? programa.height + 16 : 16
            visible: tarjeta.logo.length > 0 && status === Image.Ready
            source: tarjeta.logo.length > 0 ? ImageCacheInfo.sourceFor(tarjeta.logo) : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            // The box it is drawn in, from the card's own size (known when the
            // card is made, before the tile is laid out): one decode, not one
            // per step of the layout.
            sourceSize.width: Math.max(1, Math.round(tarjeta.width - 2 * anchors.margins))
            sourceSize.height: Math.max(1, Math.round(tarjeta.height - etiqueta.height - tile.anchors.bottomMargin
                                                      - 2 * anchors.margins))
        }
        // Made only when shown: a grid creates many cards at once.
        Loader {
            anchors.centerIn: imagen
            active: tarjeta.logo.length > 0 && imagen.status === Image.Loading
            sourceComponent: VextoSpinner { size: 20 }
        }
        Loader {
            anchors.centerIn: imagen
            active: tarjeta.logo.length === 0 || imagen.status === Image.Error || imagen.status === Image.Null
            sourceComponent: VextoIcon {
                name: "tv"
                size: Math.min(tile.width, tile.height) * 0.34
                color: Theme.textMuted
            }
        }
        Rectangle {
            width: 8
            height: 8
            radius: 4
            color: Theme.accent
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 10
        }
        Column {
            id: programa
            objectName: "programaCanal"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            spacing: 3
            visible: tarjeta.ahora !== null || tarjeta.siguiente !== null
            Text {
                objectName: "programaAhora"
                width: parent.width
                visible: tarjeta.ahora !== null
                texto: tarjeta.ahora ? tarjeta.ahora.titulo : ""
                traducir: false
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Rectangle {
                objectName: "progresoPrograma"
                width: parent.width
                height: 3
                radius: 1.5
                visible: tarjeta.ahora !== null
                color: Qt.rgba(1, 1, 1, 0.16)
                Rectangle {
                    width: parent.width * (tarjeta.ahora ? Math.max(0, Math.min(1, tarjeta.ahora.progreso)) : 0)
                    height: parent.height
                    radius: parent.radius
                    color: Theme.accent
                }
            }
            Text {
                objectName: "restantePrograma"
                width: parent.width
                visible: tarjeta.ahora !== null
                texto: tarjeta.ahora ? tarjeta.ahora.restante : ""
                elide: Text.ElideRight
                color: Theme.textDim
                font.pixelSize: 11
            }
            Text {
                objectName: "programaSiguiente"
                width: parent.width
                visible: tarjeta.siguiente !== null
                texto: tarjeta.siguiente ? "Después: " + tarjeta.siguiente.inicio + " " + tarjeta.siguiente.titulo : ""
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textMuted
                font.pixelSize: 11
            }
        }
    }
    Text {
        id: etiqueta
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 36
        texto: tarjeta.nombre
        traducir: false
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tarjeta.abrir()
    }
    // Above the card's own area, so a click on it only stars.
    Rectangle {
        objectName: "estrellaCanal"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 6
        width: 32
        height: 32
        radius: 16
        visible: tarjeta.favorito || tarjeta.seleccionada || area.containsMouse || areaEstrella.containsMouse
        color: areaEstrella.containsMouse ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.35)
        VextoIcon {
            anchors.centerIn: parent
            name: tarjeta.favorito ? "star" : "star-outline"
            size: 18
            color: tarjeta.favorito ? "#FFC940" : "white"
        }
        MouseArea {
            id: areaEstrella
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: tarjeta.alternarFavorito()
        }
        ToolTip.visible: areaEstrella.containsMouse
        ToolTip.text: Idioma.traducir(tarjeta.favorito ? "Quitar de Favoritos" : "Añadir a Favoritos", Idioma.codigo)
        ToolTip.delay: 500
    }
}
