import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexto.Shell

// The signed-in home: a sidebar with the program's sections and a content area
// with its own navigation stack, so detail pages open beside the sidebar.
//
// Keyboard: Up and Down move through the sidebar; Right goes into the content
// and Enter opens the entry and goes into it. In the content, Left at its left
// edge and Escape come back to the sidebar (a detail page takes Escape for
// itself). Both sides are focus scopes, so each one keeps its place.
FocusScope {
    id: root
    objectName: "mainNavigationScreen"

    property string saludo
    property alias estado: estado
    property alias contentStack: contenido
    readonly property bool colapsado: estado.colapsado(width)

    MainNavigationState {
        id: estado
        onPopContentToRoot: contenido.pop(null, StackView.Immediate)
    }

    Component.onCompleted: {
        Navegacion.vextoContentNavigatorKey = contenido
        enfocarBarra()
    }
    Component.onDestruction: {
        if (Navegacion.vextoContentNavigatorKey === contenido)
            Navegacion.vextoContentNavigatorKey = null
    }

    Rectangle {
        id: barra
        objectName: "sidebar"
        width: root.colapsado ? 84 : 220
        Behavior on width { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: "#0F1115"
        clip: true

        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: "#1E2228"
        }

        FocusScope {
            id: barraFoco
            anchors.fill: parent
            Keys.onUpPressed: (evento) => { evento.accepted = root.moverEnBarra(-1) }
            Keys.onDownPressed: (evento) => { evento.accepted = root.moverEnBarra(1) }
            Keys.onRightPressed: root.entrarEnContenido(false)

            ColumnLayout {
                id: columnaBarra
                anchors.fill: parent
                anchors.topMargin: 22
                anchors.bottomMargin: 18
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 6

                Row {
                    Layout.alignment: root.colapsado ? Qt.AlignHCenter : Qt.AlignLeft
                    Layout.leftMargin: root.colapsado ? 0 : 6
                    Layout.bottomMargin: 18
                    spacing: 12
                    Rectangle {
                        width: 42
                        height: 42
                        radius: 12
                        color: "#15181D"
                        clip: true
                        Image {
                            id: logo
                            anchors.fill: parent
                            source: AppInfo.assetUrl("vexto_logo.png")
                            fillMode: Image.PreserveAspectFit
                            sourceSize: Qt.size(84, 84)
                            smooth: true
                        }
                        VextoIcon {
                            anchors.centerIn: parent
                            visible: logo.status !== Image.Ready
                            name: "play"
                            color: Theme.accent
                            size: 26
                        }
                    }
                    Text {
                        visible: !root.colapsado
                        anchors.verticalCenter: parent.verticalCenter
                        texto: "Vexto Dazir"
                        traducir: false
                        font.pixelSize: 18
                        font.weight: Font.ExtraBold
                        maximumLineCount: 1
                    }
                }

                VextoNavTile { etiqueta: "HOME"; icon: "house"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: root.activar(etiqueta, pestana, activeFocus && Navegacion.teclado) }
                VextoNavTile { etiqueta: "MOVIES"; icon: "film"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: root.activar(etiqueta, pestana, activeFocus && Navegacion.teclado) }
                VextoNavTile { etiqueta: "SERIES"; icon: "collection"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: root.activar(etiqueta, pestana, activeFocus && Navegacion.teclado) }
                VextoNavTile { etiqueta: "MY LIST"; icon: "bookmark"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: root.activar(etiqueta, pestana, activeFocus && Navegacion.teclado) }
                Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; height: 1; color: "#1E2228" }
                VextoNavTile { etiqueta: "LIVE TV"; icon: "tv"; pestana: 1; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: root.activar(etiqueta, pestana, activeFocus && Navegacion.teclado) }
                VextoNavTile { etiqueta: "SEARCH"; icon: "search"; pestana: 2; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: root.activar(etiqueta, pestana, activeFocus && Navegacion.teclado) }
                Item { Layout.fillHeight: true }
                Rectangle { Layout.fillWidth: true; Layout.bottomMargin: 8; height: 1; color: "#1E2228" }
                VextoNavTile { etiqueta: "PROFILE"; icon: "person"; pestana: 3; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: root.activar(etiqueta, pestana, activeFocus && Navegacion.teclado) }
            }
        }
    }

    // With several profiles the shell may start by asking who is watching;
    // the profiles layer decides, so it is loaded by address.
    Loader {
        source: "qrc:/qt/qml/Vexto/Profiles/PreguntaPerfilInicio.qml"
        onLoaded: item.shell = root
    }

    // ---- keyboard ------------------------------------------------------------------------

    function entradas() {
        const lista = []
        for (let i = 0; i < columnaBarra.children.length; ++i)
            if (columnaBarra.children[i].etiqueta !== undefined)
                lista.push(columnaBarra.children[i])
        return lista
    }
    function enfocarBarra() {
        const lista = entradas()
        const elegida = lista.find(e => e.seleccionada)
        const entrada = elegida ? elegida : lista[0]
        entrada.forceActiveFocus()
    }
    function moverEnBarra(paso) {
        const lista = entradas()
        const i = lista.findIndex(e => e.activeFocus)
        if (i < 0 || i + paso < 0 || i + paso >= lista.length)
            return false
        lista[i + paso].forceActiveFocus()
        return true
    }
    // A sidebar entry chosen by click or key; from the keyboard the content
    // of the entry gets the focus, from its start.
    function activar(etiqueta, pestana, porTeclado) {
        estado.seleccionarDesktop(etiqueta, pestana)
        if (porTeclado)
            entrarEnContenido(true)
    }
    // Gives the keyboard to the content: the open detail page, or the tab
    // shown (its own entrar(desdeElInicio) when it has one). False when the
    // content has nothing to focus yet.
    function entrarEnContenido(desdeElInicio) {
        if (contenido.depth > 1) {
            contenido.currentItem.forceActiveFocus()
            return true
        }
        const pestanas = contenido.get(0)
        const cargador = pestanas ? pestanas.children[estado.tabIndex] : null
        const pestana = cargador ? cargador.item : null
        if (!pestana)
            return false
        if (typeof pestana.entrar === "function")
            return pestana.entrar(desdeElInicio)
        if (typeof pestana.recuperarFoco === "function") {
            pestana.recuperarFoco()
            return true
        }
        pestana.forceActiveFocus()
        const siguiente = pestana.nextItemInFocusChain(true)
        for (let i = siguiente; i; i = i.parent)
            if (i === pestana) {
                siguiente.forceActiveFocus(Qt.TabFocusReason)
                break
            }
        return true
    }

    StackView {
        id: contenido
        objectName: "contentStack"
        anchors.left: barra.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true
        initialItem: shell
        // What the content does not take for itself leads back to the sidebar.
        Keys.onLeftPressed: root.enfocarBarra()
        Keys.onEscapePressed: root.enfocarBarra()
        Keys.onBackPressed: root.enfocarBarra()
    }

    Component {
        id: shell
        // First page of the content stack: the four tab screens, all kept alive.
        StackLayout {
            objectName: "vexto-desktop-shell"
            currentIndex: estado.tabIndex

            // The home catalogue lives in a higher layer, so it is loaded by address.
            Loader {
                source: "qrc:/qt/qml/Vexto/Catalog/CatalogoGridScreenRD.qml"
                onLoaded: estado.catalogo = item
            }
            // Live TV lives in a higher layer too, so it is loaded by address.
            // It is made the first time it is shown (its playlists are not
            // fetched for someone who never opens it), then kept.
            Loader {
                objectName: "tabLiveTv"
                active: false
                source: "qrc:/qt/qml/Vexto/LiveTv/TvScreen.qml"
                Binding on active {
                    when: estado.tabIndex === 1
                    value: true
                    restoreMode: Binding.RestoreNone
                }
            }
            // The search tab too. It is made the first time it is shown (its
            // discovery rows and their posters cost nothing on the home
            // page), then kept.
            Loader {
                active: false
                source: "qrc:/qt/qml/Vexto/Search/SearchScreenTab.qml"
                focus: true
                Binding on active {
                    when: estado.tabIndex === 2
                    value: true
                    restoreMode: Binding.RestoreNone
                }
            }
            // The profile tab lives in the profiles layer, so it is loaded by address too.
            // It is made the first time it is shown, then kept.
            Loader {
                id: pestanaPerfil
                objectName: "tabProfile"
                active: false
                source: "qrc:/qt/qml/Vexto/Profiles/ProfileScreenTab.qml"
                Binding on active {
                    when: estado.tabIndex === 3
                    value: true
                    restoreMode: Binding.RestoreNone
                }
            }
        }
    }
}
