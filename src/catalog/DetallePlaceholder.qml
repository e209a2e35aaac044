import QtQuick
import QtQuick.Controls
import Vexto.Core
import Vexto.Shell
import Vexto.Catalog

// Stand-in detail page pushed on the content stack by the home catalogue
// until the real movie and series pages exist: the title's picture, title,
// year and synopsis, and a way back.
Item {
    id: pagina
    objectName: "detallePlaceholder"

    property var registro: ({})
    property bool esSerie: false
    property var temporada
    property var episodio
    property bool reproducirDirecto: false
    // Picture the catalogue showed for this title (full URL or "").
    property string imagen

    readonly property string titulo: registro.title || registro.name || ""
    readonly property string anio: {
        const fecha = String(registro.release_date || registro.first_air_date || "")
        return fecha.length >= 4 ? fecha.substring(0, 4) : ""
    }
    readonly property string sinopsis: String(registro.overview || "").trim()

    function volver() {
        if (StackView.view)
            StackView.view.pop()
    }

    focus: true
    Keys.onEscapePressed: volver()
    Keys.onBackPressed: volver()

    VextoBackdrop {
        anchors.fill: parent

        Flickable {
            anchors.fill: parent
            contentHeight: columna.height + 60
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Item {
                id: cabecera
                width: parent.width
                height: 420

                Image {
                    anchors.fill: parent
                    source: pagina.imagen.length > 0 ? ImageCacheInfo.sourceFor(pagina.imagen) : ""
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    sourceSize.width: Math.max(1, Math.round(width))
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Qt.rgba(0.047, 0.047, 0.047, 0.3) }
                        GradientStop { position: 1.0; color: Theme.page }
                    }
                }
            }

            Column {
                id: columna
                x: 40
                y: 260
                width: Math.min(parent.width - 80, 880)
                spacing: 14

                Text {
                    texto: pagina.esSerie ? "SERIE" : "PELÍCULA"
                    color: Theme.accent
                    font.pixelSize: 13
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 1.4
                }
                Text {
                    objectName: "detalleTitulo"
                    width: parent.width
                    texto: pagina.titulo
                    traducir: false
                    font.pixelSize: 40
                    font.weight: Font.Black
                    wrapMode: Text.WordWrap
                }
                Text {
                    visible: pagina.anio.length > 0
                    texto: pagina.anio
                    traducir: false
                    color: Theme.textDim
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Item { width: 1; height: 8 }
                Text {
                    visible: pagina.sinopsis.length > 0
                    texto: "SINOPSIS"
                    color: Theme.textMuted
                    font.pixelSize: 13
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 1.4
                }
                Text {
                    width: parent.width
                    visible: pagina.sinopsis.length > 0
                    texto: pagina.sinopsis
                    traducir: false
                    color: Theme.textDim
                    font.pixelSize: 16
                    wrapMode: Text.WordWrap
                    lineHeight: 1.2
                }
            }
        }

        Rectangle {
            objectName: "detalleVolver"
            x: 24
            y: 24
            width: 46
            height: 46
            radius: 23
            color: zonaVolver.containsMouse ? Qt.rgba(0, 0, 0, 0.75) : Qt.rgba(0, 0, 0, 0.55)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.2)
            VextoIcon {
                anchors.centerIn: parent
                name: "back"
                size: 24
            }
            MouseArea {
                id: zonaVolver
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: pagina.volver()
            }
        }
    }
}
