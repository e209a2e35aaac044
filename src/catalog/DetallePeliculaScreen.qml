import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexto.Core
import Vexto.Shell
import Vexto.Catalog

// A movie's page on the content stack: backdrop with a slow zoom and, over
// its foot, the title, rating, year, running time, genres, the play button
// ("Continuar" and the time when playing resumes) and My List; then synopsis,
// cast and similar titles. Without its details the page shows an error view
// with "REINTENTAR". All behaviour lives in DetallePeliculaScreenState; this
// file lays it out and pushes the player when the state asks for it.
//
// Keyboard: the play button has the focus first; Down (or Right) goes to My
// List, Down again to the similar titles, Up back; Left and Right along the
// titles, Enter, Return or Space presses. The resume question keeps the
// keyboard while open; back from the player, the play button has it again.
FocusScope {
    id: pagina
    objectName: "detallePeliculaScreen"

    property alias pelicula: estado.pelicula
    property alias reproducirDirecto: estado.reproducirDirecto
    property alias estado: estado

    focus: true

    // The play button is one key away: the media engine is loaded while the page is open.
    MediaEnginePreload {}

    DetallePeliculaScreenState {
        id: estado
        onAbrirReproductor: (parametros) => pagina.abrirReproductor(parametros)
    }

    // ---- the player ----------------------------------------------------------------------

    // The root stack while a player pushed by this page is open, and its depth then.
    property var pilaReproductor: null
    property int profundidadReproductor: 0

    function abrirReproductor(parametros) {
        const raiz = Navegacion.vextoRootNavigatorKey
        const reproductor = raiz ? raiz.push("qrc:/qt/qml/Vexto/Playback/ReproductorProScreen.qml", parametros) : null
        if (!reproductor)
            return
        pilaReproductor = raiz
        profundidadReproductor = raiz.depth
    }

    // Back from the player, the keyboard is on the play button that opened it.
    Connections {
        target: pagina.pilaReproductor
        enabled: pagina.profundidadReproductor > 0
        function onDepthChanged() {
            if (pagina.pilaReproductor.depth < pagina.profundidadReproductor) {
                pagina.profundidadReproductor = 0
                Qt.callLater(() => botonReproducir.forceActiveFocus())
            }
        }
    }

    Component.onCompleted: {
        estado.iniciar()
        forceActiveFocus()
        // Play-directly mode starts once the page has been drawn.
        if (estado.reproducirDirecto)
            Qt.callLater(() => estado.verificarYReproducir(true))
    }

    function abrirSimilar(datos) {
        const pila = pagina.StackView.view
        if (pila)
            pila.replace(pagina, "qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml", { pelicula: datos.registro })
    }

    function volver() {
        if (StackView.view)
            StackView.view.pop()
    }

    // Escape, the system back key and the back button: the open question
    // first, then the wait for the streams (nothing plays when they come),
    // then the page itself.
    Keys.onEscapePressed: atras()
    Keys.onBackPressed: atras()
    function atras() {
        if (estado.preguntaReanudar !== "")
            estado.descartarReanudar()
        else if (estado.cargandoFuentes)
            estado.cancelarCarga()
        else
            volver()
    }

    // ---- keyboard ------------------------------------------------------------------------

    // The page glides to show the focused element whole.
    function mostrar(item) {
        if (!item || !item.activeFocus)
            return
        const y = item.mapToItem(columna, 0, 0).y
        const arriba = y - 24
        const abajo = y + item.height + 24
        let destino = desplazable.contentY
        if (arriba < destino)
            destino = Math.max(0, arriba)
        else if (abajo > destino + desplazable.height)
            destino = Math.min(abajo - desplazable.height, Math.max(0, desplazable.contentHeight - desplazable.height))
        if (destino !== desplazable.contentY) {
            deslizar.to = destino
            deslizar.restart()
        }
    }
    NumberAnimation { id: deslizar; target: desplazable; property: "contentY"; duration: 200; easing.type: Easing.OutCubic }

    // The page itself holds the focus only when what had it went away: the
    // arrows start again from the play button (the retry button on the error view).
    Connections {
        target: pagina.Window
        function onActiveFocusItemChanged() {
            if (pagina.Window.activeFocusItem === pagina)
                Qt.callLater(() => {
                    if (pagina.Window.activeFocusItem === pagina)
                        (estado.error || estado.reintentando ? botonReintentar : botonReproducir).forceActiveFocus()
                })
        }
    }

    // The resume question takes the keyboard while it is open, and gives it
    // back; so does the error view's retry button, once the page has loaded.
    Connections {
        target: estado
        function onCambiado() {
            if (estado.preguntaReanudar !== "" && !dialogoReanudar.activeFocus)
                continuarViendo.forceActiveFocus()
            else if (estado.preguntaReanudar === "" && dialogoReanudar.activeFocus)
                botonReproducir.forceActiveFocus()
            else if (pagina.activeFocus && estado.error && !botonReintentar.activeFocus)
                botonReintentar.forceActiveFocus()
            else if (botonReintentar.activeFocus && !estado.error && !estado.reintentando)
                botonReproducir.forceActiveFocus()
        }
    }

    Rectangle { anchors.fill: parent; color: Theme.page }

    // ---- the details could not be loaded -----------------------------------------------

    Item {
        objectName: "errorPelicula"
        anchors.fill: parent
        visible: estado.error || estado.reintentando
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 420)
            spacing: 18
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56
                VextoIcon { anchors.centerIn: parent; visible: !estado.reintentando; name: "alert"; size: 56; color: Theme.textMuted }
                BusyIndicator { objectName: "reintentandoPelicula"; anchors.fill: parent; visible: estado.reintentando; running: visible }
            }
            Text {
                width: parent.width
                texto: "No se pudo cargar esta película."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: 17
                color: Theme.textDim
            }
            VextoButton {
                id: botonReintentar
                objectName: "reintentarPelicula"
                anchors.horizontalCenter: parent.horizontalCenter
                texto: "REINTENTAR"
                leftPadding: 28
                rightPadding: 28
                onClicked: estado.reintentar()
            }
        }
    }

    // ---- content -------------------------------------------------------------------------

    Flickable {
        id: desplazable
        objectName: "contenidoPelicula"
        anchors.fill: parent
        visible: !estado.error && !estado.reintentando
        contentWidth: width
        contentHeight: columna.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        // The pointer takes over from the keyboard's glide.
        onMovementStarted: deslizar.stop()

        Column {
            id: columna
            width: desplazable.width
            spacing: 18

            // Backdrop with its slow zoom and the fade to the page; over its
            // foot the title, the facts and the two buttons.
            Item {
                id: marco
                width: parent.width
                height: 450
                clip: true
                Rectangle { anchors.fill: parent; color: Theme.card }
                ImagenRemota {
                    id: fondo
                    anchors.fill: parent
                    url: estado.fondo
                    visible: !fallo
                    transformOrigin: Item.Top
                    SequentialAnimation on scale {
                        loops: Animation.Infinite
                        running: pagina.visible
                        NumberAnimation { from: 1.0; to: 1.1; duration: 20000; easing.type: Easing.InOutQuad }
                        NumberAnimation { from: 1.1; to: 1.0; duration: 20000; easing.type: Easing.InOutQuad }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.15) }
                        GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.4) }
                        GradientStop { position: 1.0; color: Theme.page }
                    }
                }
                Column {
                    id: cabecera
                    x: 32
                    width: parent.width - 64
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    spacing: 14
                    Text {
                        id: tituloPelicula
                        objectName: "tituloPelicula"
                        width: parent.width
                        texto: estado.titulo
                        traducir: estado.titulo === "Título no disponible"
                        font.pixelSize: 30
                        font.bold: true
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    FichaDetalle {
                        width: parent.width
                        valoracion: estado.valoracion
                        anio: estado.anio
                        duracion: estado.duracion
                        generos: estado.generos
                    }
                    // Room for the focus ring and the focused button's growth.
                    Row {
                        spacing: 14
                        topPadding: 4
                        bottomPadding: 6
                        BotonReproducirDetalle {
                            id: botonReproducir
                            objectName: "botonReproducir"
                            focus: true
                            continuarDesde: estado.continuarDesde
                            KeyNavigation.down: botonMiLista
                            KeyNavigation.right: botonMiLista
                            onActiveFocusChanged: pagina.mostrar(this)
                            onPulsado: estado.verificarYReproducir(false)
                        }
                        Rectangle {
                            id: botonMiLista
                            objectName: "botonMiLista"
                            KeyNavigation.up: botonReproducir
                            KeyNavigation.left: botonReproducir
                            KeyNavigation.down: similares.visible ? similares : null
                            Keys.onReturnPressed: estado.alternarMiLista()
                            Keys.onEnterPressed: estado.alternarMiLista()
                            Keys.onSpacePressed: estado.alternarMiLista()
                            onActiveFocusChanged: pagina.mostrar(this)
                            width: filaLista.implicitWidth + 32
                            height: 48
                            radius: 12
                            color: estado.enMiLista ? Theme.accentSoft : (areaLista.containsMouse ? Theme.cardRaised : Theme.card)
                            border.color: estado.enMiLista ? Theme.accentBorder : Theme.border
                            Row {
                                id: filaLista
                                anchors.centerIn: parent
                                spacing: 8
                                VextoIcon { name: estado.enMiLista ? "check" : "plus"; size: 18; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    texto: estado.enMiLista ? "EN MI LISTA" : "MI LISTA"
                                    font.pixelSize: 14
                                    font.bold: true
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            MouseArea {
                                id: areaLista
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: estado.alternarMiLista()
                            }
                            VextoAnilloFoco {}
                        }
                    }
                }
            }

            ColumnLayout {
                x: 32
                width: parent.width - 64
                spacing: 16

                Text { texto: "SINOPSIS"; font.pixelSize: 15; font.bold: true; font.letterSpacing: 1.2; color: Theme.textDim }
                Text {
                    Layout.fillWidth: true
                    texto: estado.sinopsis
                    traducir: estado.sinopsis === "Sin descripción disponible para esta película."
                    font.pixelSize: 15
                    color: Theme.textDim
                    wrapMode: Text.WordWrap
                    lineHeight: 1.25
                }

                RepartoPrincipal {
                    Layout.fillWidth: true
                    reparto: estado.reparto
                }

                Text { texto: "TÍTULOS SIMILARES"; font.pixelSize: 15; font.bold: true; font.letterSpacing: 1.2; color: Theme.textDim }
                BusyIndicator {
                    visible: estado.cargandoSimilares
                    running: visible
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                }
                Text {
                    visible: !estado.cargandoSimilares && estado.similares.length === 0
                    texto: "No hay títulos similares disponibles"
                    font.pixelSize: 14
                    color: Theme.textMuted
                }
                FilaTeclado {
                    id: similares
                    objectName: "similares"
                    visible: !estado.cargandoSimilares && estado.similares.length > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 210
                    spacing: 12
                    clip: true
                    model: estado.similares
                    KeyNavigation.up: botonMiLista
                    onActiveFocusChanged: pagina.mostrar(this)
                    onAbrir: (datos) => pagina.abrirSimilar(datos)
                    delegate: Rectangle {
                        required property var modelData
                        width: 140
                        height: 210
                        radius: Theme.radiusSmall
                        color: Theme.card
                        clip: true
                        ImagenRemota {
                            id: poster
                            anchors.fill: parent
                            url: modelData.poster
                            visible: !fallo
                        }
                        VextoIcon { anchors.centerIn: parent; visible: poster.fallo; name: "film"; size: 40; color: Theme.textMuted }
                        // Over the poster: the keyboard's current title.
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: "transparent"
                            border.width: 3
                            border.color: Theme.accent
                            visible: similares.resaltada(parent.ListView.isCurrentItem)
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: pagina.abrirSimilar(modelData)
                        }
                    }
                }
            }
        }
    }

    // Waiting for the streams: modal, a tap outside does not close it; the
    // back action (the button above it included) drops the launch.
    Rectangle {
        objectName: "capaCargando"
        anchors.fill: parent
        visible: estado.cargandoFuentes
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea { anchors.fill: parent }
        BusyIndicator { anchors.centerIn: parent; running: parent.visible; width: 56; height: 56 }
    }

    // Back to where the page was opened from; over the error view and the
    // loading overlay, never over the page's text.
    BarraVolverDetalle {
        desplazable: desplazable
        inicioTexto: cabecera.y
        onAtras: pagina.atras()
    }

    // The resume question.
    FocusScope {
        id: dialogoReanudar
        objectName: "dialogoReanudar"
        anchors.fill: parent
        visible: estado.preguntaReanudar !== ""
        // Modal: no key gets past it; Escape dismisses it.
        Keys.onPressed: (evento) => {
            evento.accepted = true
            if (evento.key === Qt.Key_Escape || evento.key === Qt.Key_Back)
                estado.descartarReanudar()
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.6)
            MouseArea { anchors.fill: parent; onClicked: estado.descartarReanudar() }
            Rectangle {
                anchors.centerIn: parent
                width: Math.min(460, parent.width - 48)
                height: contenido.implicitHeight + 48
                radius: Theme.radius
                color: Theme.dialog
                border.color: Theme.border
                MouseArea { anchors.fill: parent }
                ColumnLayout {
                    id: contenido
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 16
                    Text { texto: "Continuar reproducción"; font.pixelSize: 20; font.bold: true }
                    Text {
                        Layout.fillWidth: true
                        texto: estado.preguntaReanudar
                        wrapMode: Text.WordWrap
                        color: Theme.textDim
                        font.pixelSize: 15
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        spacing: 12
                        VextoButton {
                            id: desdeElPrincipio
                            objectName: "desdeElPrincipio"
                            texto: "Desde el principio"
                            primario: false
                            KeyNavigation.right: continuarViendo
                            // Tab goes round the two buttons only.
                            KeyNavigation.tab: continuarViendo
                            KeyNavigation.backtab: continuarViendo
                            onClicked: estado.responderReanudar(true)
                        }
                        VextoButton {
                            id: continuarViendo
                            objectName: "continuarViendo"
                            texto: "Continuar viendo"
                            primario: true
                            focus: true
                            KeyNavigation.left: desdeElPrincipio
                            KeyNavigation.tab: desdeElPrincipio
                            KeyNavigation.backtab: desdeElPrincipio
                            onClicked: estado.responderReanudar(false)
                        }
                    }
                }
            }
        }
    }
}
