import QtQuick
import QtQuick.Controls
import Vexto.Core
import Vexto.Shell
import Vexto.LiveTv

// The programme guide, pushed on the root navigator from the live-TV tab:
// the tab's channels down the side (same order and filter as its grid), time
// across in half hours with a line at now, the programme in focus above.
// The window, the focus and the keys live in ModeloGuia; this file lays them
// out. What is on air plays through the tab (abrirCanal).
FocusScope {
    id: pagina
    objectName: "guiaTvScreen"

    required property TvScreenState estado
    property int filaInicial: 0
    readonly property ModeloGuia modelo: estado.guia
    readonly property real anchoCanales: 220
    readonly property real altoFila: 64
    // Pixels per millisecond of the timeline.
    readonly property real escala: linea.width / (modelo.mediasHoras * 1800000)

    signal abrirCanal(int fila)

    focus: true

    // What is on air plays one key away, as from the tab under it.
    MediaEnginePreload {}

    Component.onCompleted: {
        modelo.abrir(filaInicial)
        pagina.forceActiveFocus()
    }
    StackView.onActivated: pagina.forceActiveFocus()

    Connections {
        target: pagina.modelo
        function onReproducir(fila) { pagina.abrirCanal(fila) }
        function onFocoCambiado() { filas.positionViewAtIndex(pagina.modelo.filaActual, ListView.Contain) }
    }

    function cerrar() {
        const raiz = Navegacion.vextoRootNavigatorKey
        if (raiz && raiz.currentItem === pagina)
            raiz.pop()
    }

    Keys.onPressed: (evento) => {
        if (evento.key === Qt.Key_Escape || evento.key === Qt.Key_Back) {
            pagina.cerrar()
            evento.accepted = true
            return
        }
        evento.accepted = modelo.manejarTecla(evento.key, evento.modifiers)
    }

    function xDe(ms) { return (ms - modelo.inicioVentanaMs) * escala }
    function hora(ms) { return Qt.formatTime(new Date(ms), "HH:mm") }

    Rectangle { anchors.fill: parent; color: Theme.page }

    Column {
        id: cabecera
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 14

        // Header: back, the title, the day and its buttons.
        Rectangle {
            width: parent.width
            height: 76
            radius: Theme.radius
            color: Theme.card
            border.color: Theme.border
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                BotonGuia { objectName: "volverGuia"; icono: "back"; onActivado: pagina.cerrar() }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text { texto: "VEXTO DAZIR"; traducir: false; font.pixelSize: 18; font.weight: Font.ExtraBold }
                    Text {
                        texto: Idioma.traducir("Guía de programación", Idioma.codigo).toUpperCase()
                        traducir: false
                        color: Theme.textDim
                        font.pixelSize: 12
                        font.letterSpacing: 1.2
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                BotonGuia {
                    objectName: "diaAnterior"
                    icono: "chevron"
                    rotation: 180
                    onActivado: modelo.moverDia(-1)
                }
                Text {
                    objectName: "diaGuia"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 220
                    horizontalAlignment: Text.AlignHCenter
                    texto: modelo.dia
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                BotonGuia { objectName: "diaSiguiente"; icono: "chevron"; onActivado: modelo.moverDia(1) }
                Rectangle {
                    objectName: "irAhora"
                    anchors.verticalCenter: parent.verticalCenter
                    width: textoAhora.implicitWidth + 28
                    height: 34
                    radius: 17
                    color: areaAhora.containsMouse ? Qt.lighter(Theme.accent, 1.15) : Theme.accent
                    Text {
                        id: textoAhora
                        anchors.centerIn: parent
                        texto: "Ahora"
                        color: "white"
                        font.pixelSize: 13
                        font.bold: true
                    }
                    MouseArea {
                        id: areaAhora
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: modelo.irAhora()
                    }
                }
            }
        }

        // The programme in focus.
        Item {
            id: detalle
            objectName: "detalleGuia"
            width: parent.width
            height: 96
            readonly property var programa: modelo.programaEnfocado
            readonly property bool conPrograma: programa.titulo !== undefined
            Column {
                anchors.fill: parent
                anchors.leftMargin: 4
                spacing: 4
                Text {
                    objectName: "tituloEnfocado"
                    width: parent.width
                    texto: detalle.conPrograma ? detalle.programa.titulo : "Sin información de programación"
                    traducir: !detalle.conPrograma
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Row {
                    spacing: 10
                    Rectangle {
                        visible: modelo.focoEnEmision
                        anchors.verticalCenter: parent.verticalCenter
                        width: enVivo.implicitWidth + 16
                        height: 20
                        radius: 10
                        color: "#E53935"
                        Text {
                            id: enVivo
                            anchors.centerIn: parent
                            texto: Idioma.traducir("EN VIVO", Idioma.codigo).toUpperCase()
                            traducir: false
                            color: "white"
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                    Text {
                        objectName: "horarioEnfocado"
                        anchors.verticalCenter: parent.verticalCenter
                        texto: pagina.hora(modelo.focoInicioMs) + " – " + pagina.hora(modelo.focoFinMs)
                               + (detalle.conPrograma && detalle.programa.subtitulo ? "  ·  " + detalle.programa.subtitulo : "")
                               + (detalle.conPrograma && detalle.programa.episodio ? "  ·  " + detalle.programa.episodio : "")
                               + (detalle.conPrograma && detalle.programa.categoria ? "  ·  " + detalle.programa.categoria : "")
                        traducir: false
                        color: Theme.textDim
                        font.pixelSize: 13
                    }
                }
                Text {
                    width: parent.width
                    visible: detalle.conPrograma
                    texto: detalle.conPrograma ? detalle.programa.descripcion : ""
                    traducir: false
                    color: Theme.textMuted
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }

    // Half hours across the top of the timeline.
    Item {
        id: horas
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: cabecera.bottom
        anchors.leftMargin: 24 + pagina.anchoCanales
        anchors.rightMargin: 24
        height: 28
        clip: true
        Repeater {
            model: modelo.mediasHoras
            Text {
                required property int index
                x: index * linea.width / modelo.mediasHoras + 8
                anchors.verticalCenter: parent.verticalCenter
                texto: pagina.hora(modelo.inicioVentanaMs + index * 1800000)
                traducir: false
                color: Theme.textDim
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }

    ListView {
        id: filas
        objectName: "filasGuia"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: horas.bottom
        anchors.bottom: pistas.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 8
        clip: true
        model: pagina.modelo
        currentIndex: pagina.modelo.filaActual
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: pagina.altoFila * 4
        ScrollBar.vertical: ScrollBar {}
        onHeightChanged: pagina.modelo.filasPorPagina = Math.max(1, Math.floor(height / pagina.altoFila))

        delegate: Item {
            id: fila
            required property int index
            required property string nombre
            required property string logo
            required property bool conGuia
            required property var programas
            readonly property bool actual: index === pagina.modelo.filaActual
            width: filas.width
            height: pagina.altoFila

            // The channel.
            Rectangle {
                id: celdaCanal
                width: pagina.anchoCanales - 8
                height: parent.height - 6
                radius: Theme.radiusSmall
                color: fila.actual ? Theme.cardRaised : Theme.card
                border.color: fila.actual ? Theme.accentBorder : Theme.border
                Image {
                    id: logoCanal
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 32
                    visible: fila.logo.length > 0 && status === Image.Ready
                    source: fila.logo.length > 0 ? ImageCacheInfo.sourceFor(fila.logo) : ""
                    sourceSize.width: 44
                    sourceSize.height: 32
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                VextoIcon {
                    anchors.centerIn: logoCanal
                    visible: !logoCanal.visible
                    name: "tv"
                    size: 22
                    color: Theme.textMuted
                }
                Text {
                    anchors.left: logoCanal.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    texto: fila.nombre
                    traducir: false
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: pagina.modelo.pulsar(fila.index, pagina.modelo.ahoraMs)
                }
            }

            // Its programmes in the window.
            Item {
                id: pista
                x: pagina.anchoCanales
                width: linea.width
                height: parent.height - 6
                clip: true
                Rectangle {
                    anchors.fill: parent
                    visible: !fila.conGuia
                    radius: Theme.radiusSmall
                    color: Theme.card
                    opacity: 0.6
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        texto: "Sin información de programación"
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                }
                Repeater {
                    model: fila.programas
                    Rectangle {
                        required property var modelData
                        readonly property real x0: Math.max(0, pagina.xDe(modelData.inicioMs))
                        x: x0 + 2
                        width: Math.max(0, Math.min(pista.width, pagina.xDe(modelData.finMs)) - x0 - 4)
                        height: pista.height
                        radius: Theme.radiusSmall
                        clip: true
                        color: modelData.enEmision ? Theme.cardRaised : Theme.card
                        border.color: Theme.border
                        Text {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.margins: 10
                            anchors.top: parent.top
                            anchors.topMargin: 9
                            texto: modelData.titulo
                            traducir: false
                            font.pixelSize: 13
                            font.weight: modelData.enEmision ? Font.Bold : Font.Normal
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 9
                            texto: pagina.hora(modelData.inicioMs) + " – " + pagina.hora(modelData.finMs)
                            traducir: false
                            color: Theme.textMuted
                            font.pixelSize: 11
                        }
                    }
                }
                // The focused cell: a programme or an empty half hour.
                Rectangle {
                    objectName: "focoGuia"
                    visible: fila.actual
                    readonly property real x0: Math.max(0, pagina.xDe(pagina.modelo.focoInicioMs))
                    x: x0 + 1
                    width: Math.max(0, Math.min(pista.width, pagina.xDe(pagina.modelo.focoFinMs)) - x0 - 2)
                    height: pista.height
                    radius: Theme.radiusSmall
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.accent
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: (raton) => pagina.modelo.pulsar(fila.index,
                                                             pagina.modelo.inicioVentanaMs + raton.x / pagina.escala)
                }
            }
        }
    }

    // The timeline's extent, and the line at now across every row.
    Item {
        id: linea
        anchors.left: horas.left
        anchors.right: horas.right
        anchors.top: horas.top
        anchors.bottom: filas.bottom
        Rectangle {
            objectName: "lineaAhora"
            readonly property real xAhora: pagina.xDe(pagina.modelo.ahoraMs)
            visible: xAhora >= 0 && xAhora <= parent.width
            x: xAhora - 1
            width: 2
            height: parent.height
            color: "#E53935"
        }
    }

    // The keys.
    Row {
        id: pistas
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 24
        anchors.bottomMargin: 16
        spacing: 22
        Repeater {
            model: [{ teclas: "↑ ↓", texto: "Canales" }, { teclas: "← →", texto: "Programas" },
                    { teclas: "Ctrl ← →", texto: "Días" }, { teclas: "⏎", texto: "Ver canal" },
                    { teclas: "Esc", texto: "Volver" }]
            Row {
                required property var modelData
                spacing: 6
                Rectangle {
                    width: tecla.implicitWidth + 12
                    height: 20
                    radius: 5
                    color: Theme.cardRaised
                    border.color: Theme.border
                    Text {
                        id: tecla
                        anchors.centerIn: parent
                        texto: modelData.teclas
                        traducir: false
                        font.pixelSize: 11
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    texto: modelData.texto
                    color: Theme.textDim
                    font.pixelSize: 12
                }
            }
        }
    }

    // A round icon button of the page.
    component BotonGuia: Item {
        id: boton
        property string icono
        signal activado()
        width: 40
        height: 40
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: area.pressed ? Qt.rgba(1, 1, 1, 0.2) : (area.containsMouse ? Qt.rgba(1, 1, 1, 0.1) : "transparent")
        }
        VextoIcon { anchors.centerIn: parent; name: boton.icono; size: 22; color: Theme.text }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: boton.activado()
        }
    }
}
