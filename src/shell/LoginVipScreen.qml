import QtQuick
import Vexto.Shell

// Sign-in page shown when no session is stored.
Item {
    id: root
    objectName: "loginScreen"

    Image {
        anchors.fill: parent
        source: "file:" + AppInfo.assetPath("signin_background.jpg")
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0.03, 0.03, 0.04, 0.55)
    }
    Column {
        anchors.centerIn: parent
        spacing: 18
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "file:" + AppInfo.assetPath("vexto_logo.png")
            sourceSize: Qt.size(96, 96)
            width: 96
            height: 96
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            texto: "VEXTO DAZIR"
            font.pixelSize: 34
            font.weight: Font.Black
            font.letterSpacing: 3
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            texto: "SIEMPRE HAY MÁS POR VER"
            color: Theme.textDim
            font.pixelSize: 15
            font.letterSpacing: 2
        }
    }
}
