import QtQuick
import Vexto.Shell

// The chips above the channel grid (TvScreenState.chips: "Todos",
// "Favoritos", then the groups), the chosen one filled. Keyboard: Left and
// Right move along them, Enter, Return or Space choose; Up and Down, and
// Left or Right past the ends, go on to the tab. Coming in, the chosen chip
// is the current one.
ListView {
    id: fila

    property int elegido: 0
    signal elegir(int indice)

    orientation: ListView.Horizontal
    spacing: 8
    // Room for the focus ring around the chips.
    leftMargin: 5
    rightMargin: 5
    implicitHeight: 46
    clip: true
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightFollowsCurrentItem: false
    boundsBehavior: Flickable.StopAtBounds

    onActiveFocusChanged: if (activeFocus) { currentIndex = elegido; positionViewAtIndex(currentIndex, ListView.Contain) }
    onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
    Keys.onReturnPressed: fila.elegir(currentIndex)
    Keys.onEnterPressed: fila.elegir(currentIndex)
    Keys.onSpacePressed: fila.elegir(currentIndex)

    delegate: Rectangle {
        id: chip
        required property var modelData
        required property int index
        readonly property bool esElegido: index === fila.elegido
        y: 3
        width: etiqueta.implicitWidth + 30
        height: 40
        radius: 20
        color: esElegido ? Theme.accent : (area.containsMouse ? Theme.cardRaised : Theme.card)
        border.color: esElegido ? Theme.accent : Theme.border
        Row {
            anchors.centerIn: parent
            spacing: 6
            VextoIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: name !== ""
                name: chip.modelData.icono || ""
                size: 14
                color: chip.esElegido ? "#0B1220" : Theme.textDim
            }
            Text {
                id: etiqueta
                anchors.verticalCenter: parent.verticalCenter
                texto: chip.modelData.nombre
                traducir: chip.modelData.traducir === true
                font.pixelSize: 14
                font.bold: true
                color: chip.esElegido ? "#0B1220" : Theme.text
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: { fila.currentIndex = chip.index; fila.elegir(chip.index) }
        }
        VextoAnilloFoco { activo: fila.activeFocus && chip.ListView.isCurrentItem; separacion: 3 }
    }
}
