import QtQuick
import Vexto.Shell
import Vexto.Profiles

// The interface language. Choosing one switches every visible text at once;
// the choice is stored for the profile meanwhile.
PantallaAjustesVexto {
    id: root
    objectName: "idiomaScreen"
    titulo: "IDIOMA DE LA APLICACIÓN"

    property alias estado: estado
    IdiomaScreenState { id: estado }

    Rectangle {
        width: parent.width
        height: nota.implicitHeight + 28
        radius: 14
        color: Theme.accentSoft
        border.width: 1
        border.color: Theme.accentBorder
        Row {
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 12
            VextoIcon { name: "translate"; size: 22; color: Theme.accent }
            Text {
                id: nota
                width: parent.width - 34
                texto: "Este idioma se usa únicamente para la interfaz de VEXTO DAZIR. No cambia el audio de las películas ni los subtítulos."
                color: Theme.textDim
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
        }
    }

    Repeater {
        model: estado.opciones
        delegate: Rectangle {
            id: fila
            objectName: "languageRow-" + modelData.codigo
            readonly property bool actual: Idioma.codigo === modelData.codigo
            readonly property bool guardandose: estado.guardando === modelData.codigo
            // The Spanish name in the current language, shown when it says something else.
            readonly property string traducido: Idioma.traducir(modelData.nombre, Idioma.codigo)
            width: parent.width
            height: 68
            radius: 14
            color: zona.containsMouse || activeFocus ? Theme.cardRaised : Theme.card
            border.width: activeFocus ? 2 : (actual ? 1.5 : 1)
            border.color: activeFocus ? "white" : (actual ? Theme.accent : Theme.border)
            activeFocusOnTab: true
            Keys.onReturnPressed: estado.seleccionarIdioma(modelData.codigo)
            Keys.onEnterPressed: estado.seleccionarIdioma(modelData.codigo)
            Keys.onSpacePressed: estado.seleccionarIdioma(modelData.codigo)

            Column {
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.right: marca.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "nativeName"
                    width: parent.width
                    texto: modelData.nativo
                    traducir: false
                    color: fila.actual ? Theme.textDim : Theme.text
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "translatedName"
                    width: parent.width
                    visible: fila.traducido !== modelData.nativo
                    texto: fila.traducido
                    traducir: false
                    color: Theme.textMuted
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
            Item {
                id: marca
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26
                Rectangle {
                    objectName: "currentMark"
                    anchors.fill: parent
                    radius: 13
                    visible: fila.actual && !fila.guardandose
                    color: Theme.accent
                    VextoIcon { anchors.centerIn: parent; name: "check"; size: 18; color: "#0B1220" }
                }
                VextoSpinner {
                    objectName: "savingMark"
                    anchors.centerIn: parent
                    visible: fila.guardandose
                    size: 22
                }
            }
            MouseArea {
                id: zona
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: estado.seleccionarIdioma(modelData.codigo)
            }
        }
    }
}
