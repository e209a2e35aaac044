import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexto.Core
import Vexto.Shell
import Vexto.Catalog

// A movie's page on the content stack: backdrop with a slow zoom, play
// button, title, rating, My List, synopsis, cast and similar titles. All
// behaviour lives in DetallePeliculaScreenState; this file lays it out and
// pushes the player when the state asks for it.
//
// Keyboard: the play button has the focus first; Up and Down move between
// play, My List and the similar titles, Left and Right along those, Enter,
// Return or Space presses. The resume question keeps the keyboard while open.
FocusScope {
    id: pagina
    objectName: "detallePeliculaScreen"

    property alias pelicula: estado.pelicula
    property alias reproducirDirecto: estado.reproducirDirecto
    property alias estado: estado

    focus: true

    DetallePeliculaScreenState {
        id: estado
        onAbrirReproductor: (parametros) => {
            const raiz = Navegacion.vextoRootNavigatorKey
            if (raiz)
                raiz.push("qrc:/qt/qml/Vexto/Playback/ReproductorProScreen.qml", parametros)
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
    // arrows start again from the play button.
    Connections {
        target: pagina.Window
        function onActiveFocusItemChanged() {
            if (pagina.Window.activeFocusItem === pagina)
                Qt.callLater(() => { if (pagina.Window.activeFocusItem === pagina) botonReproducir.forceActiveFocus() })
        }
    }

    // The resume question takes the keyboard while it is open, and gives it back.
    Connections {
        target: estado
        function onCambiado() {
            if (estado.preguntaReanudar !== "" && !dialogoReanudar.activeFocus)
                continuarViendo.forceActiveFocus()
            else if (estado.preguntaReanudar === "" && dialogoReanudar.activeFocus)
                botonReproducir.forceActiveFocus()
        }
    }

    Rectangle { anchors.fill: parent; color: Theme.page }

    Flickable {
        id: desplazable
        anchors.fill: parent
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

            // Backdrop with its slow zoom, the fade to the page and the play button.
            Item {
                width: parent.width
                height: 450 + 36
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
                            GradientStop { position: 0.6; color: Qt.rgba(0, 0, 0, 0.35) }
                            GradientStop { position: 1.0; color: Theme.page }
                        }
                    }
                }
                Rectangle {
                    id: botonReproducir
                    objectName: "botonReproducir"
                    focus: true
                    KeyNavigation.down: botonMiLista
                    Keys.onReturnPressed: estado.verificarYReproducir(false)
                    Keys.onEnterPressed: estado.verificarYReproducir(false)
                    Keys.onSpacePressed: estado.verificarYReproducir(false)
                    onActiveFocusChanged: pagina.mostrar(this)
                    scale: activeFocus && Navegacion.teclado ? 1.08 : 1
                    Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
                    width: 76
                    height: 76
                    radius: 38
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.verticalCenter: marco.bottom
                    color: areaReproducir.pressed ? Qt.darker(Theme.accent, 1.2) : Theme.accent
                    border.color: Qt.rgba(1, 1, 1, 0.35)
                    border.width: 2
                    VextoIcon { anchors.centerIn: parent; anchors.horizontalCenterOffset: 3; name: "play"; size: 38; color: "white" }
                    MouseArea {
                        id: areaReproducir
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: estado.verificarYReproducir(false)
                    }
                    VextoAnilloFoco {}
                }
            }

            ColumnLayout {
                x: 32
                width: parent.width - 64
                spacing: 16

                Text {
                    Layout.fillWidth: true
                    texto: estado.titulo
                    traducir: estado.titulo === "Título no disponible"
                    font.pixelSize: 30
                    font.bold: true
                    wrapMode: Text.WordWrap
                }

                Row {
                    spacing: 8
                    VextoIcon { name: "star"; size: 18; color: "#F5C518"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        texto: estado.valoracion
                        traducir: false
                        font.pixelSize: 16
                        color: Theme.textDim
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                Rectangle {
                    id: botonMiLista
                    objectName: "botonMiLista"
                    KeyNavigation.up: botonReproducir
                    KeyNavigation.down: similares.visible ? similares : null
                    Keys.onReturnPressed: estado.alternarMiLista()
                    Keys.onEnterPressed: estado.alternarMiLista()
                    Keys.onSpacePressed: estado.alternarMiLista()
                    onActiveFocusChanged: pagina.mostrar(this)
                    Layout.preferredWidth: filaLista.implicitWidth + 32
                    Layout.preferredHeight: 42
                    radius: 21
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

    // Back to where the page was opened from; over the loading overlay.
    Rectangle {
        objectName: "volverDetalle"
        x: 20
        y: 20
        width: 44
        height: 44
        radius: 22
        color: areaVolver.containsMouse ? Qt.rgba(0, 0, 0, 0.75) : Qt.rgba(0, 0, 0, 0.5)
        VextoIcon { anchors.centerIn: parent; name: "back"; size: 22; color: "white" }
        MouseArea { id: areaVolver; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: pagina.atras() }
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
