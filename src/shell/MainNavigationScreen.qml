import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexto.Shell

// The signed-in home: a sidebar with the program's sections and a content area
// with its own navigation stack, so detail pages open beside the sidebar.
Item {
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

    Component.onCompleted: Navegacion.vextoContentNavigatorKey = contenido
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

        ColumnLayout {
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
                        source: "file:" + AppInfo.assetPath("vexto_logo.png")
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

            VextoNavTile { etiqueta: "HOME"; icon: "house"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: estado.seleccionarDesktop(etiqueta) }
            VextoNavTile { etiqueta: "MOVIES"; icon: "film"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: estado.seleccionarDesktop(etiqueta) }
            VextoNavTile { etiqueta: "SERIES"; icon: "collection"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: estado.seleccionarDesktop(etiqueta) }
            VextoNavTile { etiqueta: "MY LIST"; icon: "bookmark"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: estado.seleccionarDesktop(etiqueta) }
            Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; height: 1; color: "#1E2228" }
            VextoNavTile { etiqueta: "LIVE TV"; icon: "tv"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: estado.seleccionarDesktop(etiqueta, 1) }
            VextoNavTile { etiqueta: "SEARCH"; icon: "search"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: estado.seleccionarDesktop(etiqueta, 2) }
            Item { Layout.fillHeight: true }
            Rectangle { Layout.fillWidth: true; Layout.bottomMargin: 8; height: 1; color: "#1E2228" }
            VextoNavTile { etiqueta: "PROFILE"; icon: "person"; colapsado: root.colapsado; seleccionada: estado.selectedLabel === etiqueta; onActivada: estado.seleccionarDesktop(etiqueta, 3) }
        }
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
            // The search tab too.
            Loader {
                source: "qrc:/qt/qml/Vexto/Search/SearchScreenTab.qml"
                focus: true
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
