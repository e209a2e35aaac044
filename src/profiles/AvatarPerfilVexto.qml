import QtQuick
import Vexto.Shell

// A profile's avatar drawn as a circle. The index picks one of the 36 pictures
// (clamped into 0…35); a picture that cannot be loaded gives way to a white
// person icon on dark grey.
Item {
    id: root
    objectName: "avatarPerfil"

    property int indice: 0
    property real diametro: 68
    property real tamanoIcono: diametro * 0.5
    readonly property int indiceValido: Math.max(0, Math.min(35, indice))
    readonly property string archivo: "avatars/avatar_" + (indiceValido < 9 ? "0" : "") + (indiceValido + 1) + ".png"
    // Where the pictures are read from (tests point it at a missing folder).
    property string carpeta: AppInfo.assetUrl("")
    readonly property bool cargada: imagen.status === Image.Ready

    implicitWidth: diametro
    implicitHeight: diametro

    Rectangle {
        objectName: "avatarFallback"
        anchors.fill: parent
        radius: width / 2
        color: "#2E2E2E"
        visible: !root.cargada
        VextoIcon {
            anchors.centerIn: parent
            name: "person"
            size: root.tamanoIcono
            color: "white"
        }
    }
    Image {
        id: imagen
        anchors.fill: parent
        visible: false
        source: root.carpeta + (root.carpeta.endsWith("/") ? "" : "/") + root.archivo
        sourceSize: Qt.size(Math.ceil(root.diametro * 2), Math.ceil(root.diametro * 2))
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
        mipmap: true
    }
    ShaderEffect {
        anchors.fill: parent
        visible: root.cargada
        property variant source: imagen
        property real suavizado: 1.5 / Math.max(1, width)
        fragmentShader: "qrc:/qt/qml/Vexto/Profiles/shaders/circulo.frag.qsb"
    }
}
