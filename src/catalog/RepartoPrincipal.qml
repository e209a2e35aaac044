import QtQuick
import Vexto.Shell
import Vexto.Catalog

// The main cast of a detail page: "REPARTO PRINCIPAL" and a row of round
// photos with the actor's name and character. `reparto` holds the rows built
// by the page's state ({nombre, personaje, foto}); nothing is drawn without them.
Column {
    id: root
    property var reparto: []
    visible: reparto.length > 0
    spacing: 14

    Text {
        texto: "REPARTO PRINCIPAL"
        font.pixelSize: 15
        font.bold: true
        font.letterSpacing: 1.2
        color: Theme.textDim
    }

    ListView {
        width: root.width
        height: 170
        orientation: ListView.Horizontal
        spacing: 18
        clip: true
        model: root.reparto
        delegate: Column {
            required property var modelData
            width: 96
            spacing: 6
            Rectangle {
                width: 84
                height: 84
                radius: 42
                anchors.horizontalCenter: parent.horizontalCenter
                color: Theme.card
                clip: true
                ImagenRemota {
                    id: foto
                    anchors.fill: parent
                    url: modelData.foto
                    visible: !fallo && status === Image.Ready
                }
                VextoIcon {
                    anchors.centerIn: parent
                    visible: !foto.visible
                    name: "person"
                    size: 40
                    color: Theme.textMuted
                }
                // Rounds the square photo off: a ring in the page colour over its corners.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -18
                    radius: width / 2
                    color: "transparent"
                    border.width: 18
                    border.color: Theme.page
                    antialiasing: true
                }
            }
            Text {
                width: parent.width
                texto: modelData.nombre
                traducir: modelData.nombre === "Sin nombre"
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: modelData.personaje !== ""
                texto: modelData.personaje
                traducir: false
                font.pixelSize: 12
                color: Theme.textMuted
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
        }
    }
}
