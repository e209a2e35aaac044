import QtQuick
import Vexto.Profiles
import Vexto.Shell
import Vexto.Catalog

// The banner at the top of a catalogue page: one title's picture under
// gradients, its rating chip, badge, title, facts and synopsis, a play
// button and the My List bookmark. `datos`: {registro, imagen, chip,
// insignia, titulo, hechos, sinopsis, esSerie}, or null for no banner. The
// banner and its play button open the title (`abrir(datos)`); the bookmark
// adds it to My List or takes it out. With the keyboard the play button has
// the focus first, Right and Left move between the two buttons, Enter,
// Return or Space presses the focused one.
FocusScope {
    id: hero
    property var datos: null
    // The list the banner scrolls with and the item whose backdrop shows
    // around it: its corners are painted with that backdrop's gradient.
    property Flickable vista
    property Item fondo

    signal abrir(var datos)

    readonly property bool enMiLista: {
        void (MiLista.cantidad)  // follows every change of My List
        return !!datos && MiLista.contiene(datos.registro, datos.esSerie ? "tv" : "movie")
    }
    readonly property real radio: 22

    // Opened by the pointer: the play button takes the keyboard, so that it
    // comes back there when the title's page closes.
    function abrirConPuntero() {
        botonReproducir.forceActiveFocus(Qt.MouseFocusReason)
        hero.abrir(hero.datos)
    }

    // Coming back into the banner always lands on the play button.
    onActiveFocusChanged: if (!activeFocus) botonReproducir.focus = true

    function alternarMiLista() {
        if (datos)
            MiLista.alternar(datos.registro, datos.esSerie ? "tv" : "movie")
    }

    // The height follows the data, not `visible`: a page hidden under a
    // detail page would otherwise fold the banner and shift the rows below.
    visible: !!datos
    height: datos ? 438 : 0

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
    // The banner sits on the brightest part of the backdrop, so its corners
    // are painted with the backdrop's own gradient, placed where it is.
    EsquinasGradiente {
        anchors.fill: parent
        radio: hero.radio
        vista: hero.vista
        fondo: hero.fondo
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: hero.abrirConPuntero()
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
                id: botonReproducir
                objectName: "heroReproducir"
                focus: true
                KeyNavigation.right: botonMiLista
                Keys.onReturnPressed: hero.abrir(hero.datos)
                Keys.onEnterPressed: hero.abrir(hero.datos)
                Keys.onSpacePressed: hero.abrir(hero.datos)
                scale: activeFocus && Navegacion.teclado ? 1.05 : 1
                Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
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
                    onClicked: hero.abrirConPuntero()
                }
                VextoAnilloFoco {}
            }
            Rectangle {
                id: botonMiLista
                objectName: "heroMiLista"
                KeyNavigation.left: botonReproducir
                Keys.onReturnPressed: hero.alternarMiLista()
                Keys.onEnterPressed: hero.alternarMiLista()
                Keys.onSpacePressed: hero.alternarMiLista()
                scale: activeFocus && Navegacion.teclado ? 1.05 : 1
                Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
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
                    onClicked: hero.alternarMiLista()
                }
                VextoAnilloFoco {}
            }
        }
    }
}
