import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Vexto.Shell
import Vexto.Account

// The sign-in screen: e-mail and password on one side, device pairing by QR
// code on the other (stacked on small windows). Its texts are English and are
// not translated; only the notice of why the user is here again is, being one
// of the program's messages. All behaviour lives in LoginVipState.
Item {
    id: root
    objectName: "loginScreen"

    // Pairing starts once the screen is up; layout tests turn it off.
    property bool vincularAlMostrar: true
    property alias estado: estado
    // Why the user is here again (a session the backend no longer takes),
    // shown in the interface language above the fields; "" for none.
    property string aviso

    readonly property bool compacto: width < 720
    readonly property bool ancho: width >= 980 && height >= 650
    readonly property int margen: compacto ? 18 : 32
    readonly property real qrLado: Math.min(ancho ? 220 : 196, Math.max(0.18 * width, 168))

    LoginVipState {
        id: estado
        onSesionIniciada: (saludo) => root.irAlInicio(saludo)
    }

    // The keys start in the e-mail field once the page is on screen: when it
    // replaces the splash it is created before it is in the window.
    StackView.onActivated: {
        if (!password.campo.activeFocus)
            email.campo.forceActiveFocus()
    }

    Component.onCompleted: {
        if (vincularAlMostrar)
            Qt.callLater(estado.startPairing)
    }
    Component.onDestruction: estado.cerrar()

    function iniciarSesion() {
        estado.iniciarSesionReal(email.text, password.text)
    }

    function irAlInicio(saludo) {
        const pila = Navegacion.vextoRootNavigatorKey ? Navegacion.vextoRootNavigatorKey : root.StackView.view
        if (pila)
            pila.replace(root, "qrc:/qt/qml/Vexto/Shell/MainNavigationScreen.qml", { saludo: saludo })
    }

    // ---- background ---------------------------------------------------------

    Rectangle {
        anchors.fill: parent
        color: "#07080B"
    }
    Image {
        anchors.fill: parent
        source: AppInfo.assetUrl("signin_background.jpg")
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
    }
    Shape {
        // Dark diagonal wash, so the card reads on any picture.
        anchors.fill: parent
        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: root.width; y2: root.height
                GradientStop { position: 0.0; color: Qt.rgba(0.02, 0.02, 0.03, 0.90) }
                GradientStop { position: 0.5; color: Qt.rgba(0.02, 0.03, 0.05, 0.58) }
                GradientStop { position: 1.0; color: Qt.rgba(0.01, 0.01, 0.02, 0.95) }
            }
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }
    Shape {
        // Faint blue glow behind the card.
        anchors.fill: parent
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: root.width * 0.62
                centerY: root.height * 0.28
                centerRadius: Math.max(root.width, root.height) * 0.55
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0.0; color: Qt.rgba(0x54 / 255, 0xA5 / 255, 0xEE / 255, 0.16) }
                GradientStop { position: 1.0; color: "transparent" }
            }
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }

    // ---- card -----------------------------------------------------------------

    Flickable {
        id: desplazable
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, tarjeta.height + 2 * root.margen)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Rectangle {
            id: tarjeta
            objectName: "loginCard"
            width: Math.min(1160, root.width - 2 * root.margen)
            height: root.ancho ? Math.max(panelPassword.implicitHeight, panelQr.implicitHeight)
                               : panelPassword.implicitHeight + 1 + panelQr.implicitHeight
            x: (desplazable.width - width) / 2
            y: Math.max(root.margen, (desplazable.height - height) / 2)
            radius: root.compacto ? 22 : 28
            color: Qt.rgba(0.055, 0.063, 0.078, 0.82)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)

            Rectangle {
                // soft shadow
                z: -1
                anchors.fill: parent
                anchors.margins: -1
                anchors.topMargin: 14
                anchors.bottomMargin: -18
                radius: parent.radius + 4
                color: Qt.rgba(0, 0, 0, 0.45)
            }

            // ---- password panel ----------------------------------------------
            Item {
                id: panelPassword
                objectName: "passwordPanel"
                readonly property int relleno: root.compacto ? 24 : 48
                x: 0
                y: 0
                width: root.ancho ? Math.round((tarjeta.width - 1) * 6 / 11) : tarjeta.width
                height: root.ancho ? tarjeta.height : implicitHeight
                implicitHeight: columnaPassword.implicitHeight + 2 * relleno

                Column {
                    id: columnaPassword
                    x: panelPassword.relleno
                    width: panelPassword.width - 2 * panelPassword.relleno
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0

                    Row {
                        spacing: 14
                        Rectangle {
                            width: root.compacto ? 42 : 48
                            height: width
                            radius: 12
                            color: "#0E1116"
                            border.width: 1
                            border.color: Qt.rgba(1, 1, 1, 0.1)
                            clip: true
                            Image {
                                anchors.fill: parent
                                anchors.margins: 5
                                source: AppInfo.assetUrl("vexto_logo.png")
                                sourceSize: Qt.size(96, 96)
                                fillMode: Image.PreserveAspectFit
                                smooth: true
                                mipmap: true
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            texto: "Vexto Dazir"
                            traducir: false
                            font.pixelSize: 20
                            font.weight: Font.Bold
                            font.letterSpacing: 0.5
                        }
                    }
                    Item { width: 1; height: root.compacto ? 26 : 38 }
                    Text {
                        width: parent.width
                        texto: "Welcome back"
                        traducir: false
                        font.pixelSize: root.compacto ? 28 : 36
                        font.weight: Font.Bold
                        wrapMode: Text.WordWrap
                    }
                    Item { width: 1; height: 8 }
                    Text {
                        width: parent.width
                        texto: "Sign in to continue watching on Vexto Dazir."
                        traducir: false
                        color: Theme.textDim
                        font.pixelSize: 15
                        wrapMode: Text.WordWrap
                    }
                    Item { width: 1; height: root.compacto ? 24 : 32 }
                    Rectangle {
                        id: avisoSesion
                        objectName: "sessionNotice"
                        visible: root.aviso !== ""
                        width: parent.width
                        height: visible ? textoAviso.implicitHeight + 24 : 0
                        radius: 12
                        color: Qt.rgba(0xFF / 255, 0x8A / 255, 0x80 / 255, 0.12)
                        border.width: 1
                        border.color: Qt.rgba(0xFF / 255, 0x8A / 255, 0x80 / 255, 0.45)
                        VextoIcon {
                            id: iconoAviso
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            name: "alert"
                            size: 20
                            color: Theme.danger
                        }
                        Text {
                            id: textoAviso
                            objectName: "sessionNoticeText"
                            x: iconoAviso.x + iconoAviso.width + 12
                            width: parent.width - x - 14
                            anchors.verticalCenter: parent.verticalCenter
                            texto: root.aviso
                            font.pixelSize: 14
                            wrapMode: Text.WordWrap
                        }
                    }
                    Item { width: 1; height: avisoSesion.visible ? 16 : 0 }
                    LoginCampo {
                        id: email
                        objectName: "emailField"
                        width: parent.width
                        hint: "Email address"
                        icono: "mail"
                        campo.focus: true
                        onAceptado: password.campo.forceActiveFocus()
                        Component.onCompleted: campo.forceActiveFocus()
                    }
                    Item { width: 1; height: 14 }
                    LoginCampo {
                        id: password
                        objectName: "passwordField"
                        width: parent.width
                        hint: "Password"
                        icono: "lock"
                        esPassword: true
                        oculto: estado.ocultarPassword
                        onAlternarOculto: estado.ocultarPassword = !estado.ocultarPassword
                        onAceptado: root.iniciarSesion()
                    }
                    Item { width: 1; height: 12 }
                    Item {
                        width: parent.width
                        height: olvido.implicitHeight
                        LoginEnlace {
                            id: olvido
                            objectName: "forgotPassword"
                            anchors.right: parent.right
                            texto: "Forgot password?"
                            font.pixelSize: 13
                            onActivado: estado.abrirPaginaCuenta("my-account/lost-password/")
                        }
                    }
                    Item { width: 1; height: 22 }
                    Button {
                        id: botonEntrar
                        objectName: "signInButton"
                        width: parent.width
                        height: 54
                        enabled: !estado.iniciandoSesion
                        focusPolicy: Qt.StrongFocus
                        onClicked: root.iniciarSesion()
                        contentItem: Item {
                            Row {
                                anchors.centerIn: parent
                                spacing: 10
                                visible: !estado.iniciandoSesion
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    texto: "SIGN IN"
                                    traducir: false
                                    color: "#071019"
                                    font.pixelSize: 15
                                    font.weight: Font.Black
                                    font.letterSpacing: 1.5
                                }
                                LoginIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "arrow"
                                    size: 20
                                    color: "#071019"
                                }
                            }
                            VextoSpinner {
                                anchors.centerIn: parent
                                visible: estado.iniciandoSesion
                                size: 22
                                color: "#071019"
                            }
                        }
                        background: Rectangle {
                            radius: 14
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: botonEntrar.down ? "#3F8FD8" : (botonEntrar.hovered ? "#6AB3F3" : "#5AAAF0") }
                                GradientStop { position: 1; color: botonEntrar.down ? "#2F7CC6" : (botonEntrar.hovered ? "#4C9CE6" : "#3E92E2") }
                            }
                            opacity: botonEntrar.enabled ? 1 : 0.6
                            border.width: botonEntrar.visualFocus ? 2 : 0
                            border.color: "white"
                        }
                    }
                    Item { width: 1; height: 24 }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6
                        Text {
                            texto: "New to Vexto Dazir?"
                            traducir: false
                            color: Theme.textDim
                            font.pixelSize: 14
                        }
                        LoginEnlace {
                            objectName: "createAccount"
                            texto: "Create account"
                            onActivado: estado.abrirPaginaCuenta("register/")
                        }
                    }
                }
            }

            // The 1-pixel line between the panels.
            Rectangle {
                objectName: "panelDivider"
                color: Qt.rgba(1, 1, 1, 0.08)
                x: root.ancho ? panelPassword.width : 0
                y: root.ancho ? 0 : panelPassword.height
                width: root.ancho ? 1 : tarjeta.width
                height: root.ancho ? tarjeta.height : 1
            }

            // ---- QR panel -----------------------------------------------------
            Item {
                id: panelQr
                objectName: "qrPanel"
                readonly property int relleno: root.compacto ? 24 : 40
                x: root.ancho ? panelPassword.width + 1 : 0
                y: root.ancho ? 0 : panelPassword.height + 1
                width: root.ancho ? tarjeta.width - panelPassword.width - 1 : tarjeta.width
                height: root.ancho ? tarjeta.height : implicitHeight
                implicitHeight: columnaQr.implicitHeight + 2 * relleno
                Column {
                    id: columnaQr
                    x: panelQr.relleno
                    width: panelQr.width - 2 * panelQr.relleno
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 44
                        height: 44
                        radius: 22
                        color: Theme.accentSoft
                        border.width: 1
                        border.color: Theme.accentBorder
                        LoginIcon { anchors.centerIn: parent; name: "phone"; size: 22; color: Theme.accent }
                    }
                    Item { width: 1; height: 16 }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        texto: "Sign in with your phone"
                        traducir: false
                        font.pixelSize: root.compacto ? 21 : 24
                        font.weight: Font.Bold
                        wrapMode: Text.WordWrap
                    }
                    Item { width: 1; height: 8 }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        texto: "Scan the QR code and approve this device from your account."
                        traducir: false
                        color: Theme.textDim
                        font.pixelSize: 14
                        lineHeight: 1.15
                        wrapMode: Text.WordWrap
                    }
                    Item { width: 1; height: 24 }

                    // The QR area: spinner, message with "TRY AGAIN", or the code.
                    Item {
                        id: areaQr
                        objectName: "qrArea"
                        width: parent.width
                        height: estado.solicitandoCodigo ? root.qrLado + 26
                              : estado.mensajeVinculacion !== "" ? Math.max(root.qrLado + 26, avisoQr.implicitHeight)
                              : baldosa.height

                        VextoSpinner {
                            anchors.centerIn: parent
                            visible: estado.solicitandoCodigo
                            size: 34
                        }

                        Column {
                            id: avisoQr
                            objectName: "pairingError"
                            anchors.centerIn: parent
                            width: parent.width
                            spacing: 14
                            visible: !estado.solicitandoCodigo && estado.mensajeVinculacion !== ""
                            LoginIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: "qr"
                                size: 44
                                color: Theme.textMuted
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                texto: estado.mensajeVinculacion
                                traducir: false
                                color: Theme.textDim
                                font.pixelSize: 14
                                wrapMode: Text.WordWrap
                            }
                            Button {
                                id: reintentar
                                objectName: "tryAgainButton"
                                anchors.horizontalCenter: parent.horizontalCenter
                                height: 42
                                leftPadding: 18
                                rightPadding: 20
                                onClicked: estado.startPairing()
                                contentItem: Row {
                                    spacing: 8
                                    LoginIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "refresh"
                                        size: 18
                                        color: Theme.accent
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        texto: "TRY AGAIN"
                                        traducir: false
                                        color: Theme.accent
                                        font.pixelSize: 13
                                        font.weight: Font.Bold
                                        font.letterSpacing: 1.2
                                    }
                                }
                                background: Rectangle {
                                    radius: 12
                                    color: reintentar.hovered ? Theme.accentSoft : "transparent"
                                    border.width: reintentar.visualFocus ? 2 : 1
                                    border.color: reintentar.visualFocus ? "white" : Theme.accentBorder
                                }
                            }
                        }

                        Rectangle {
                            id: baldosa
                            objectName: "qrTile"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: !estado.solicitandoCodigo && estado.mensajeVinculacion === ""
                            width: root.qrLado + 20
                            height: width
                            radius: 18
                            color: "white"
                            VextoQrCode {
                                id: codigoQr
                                objectName: "qrCode"
                                anchors.centerIn: parent
                                width: root.qrLado
                                height: root.qrLado
                                texto: estado.verificationUri
                            }
                        }
                    }

                    Item { width: 1; height: 22 }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        texto: "PAIRING CODE"
                        traducir: false
                        color: Theme.textMuted
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        font.letterSpacing: 2.4
                    }
                    Item { width: 1; height: 6 }
                    Text {
                        objectName: "pairingCode"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        texto: estado.userCode !== "" ? estado.userCode : "—"
                        traducir: false
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: root.compacto ? 24 : 28
                        font.weight: Font.Bold
                        font.letterSpacing: 6
                    }
                    Item { width: 1; height: 20 }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        LoginIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "lock"
                            size: 14
                            color: Theme.textMuted
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            texto: "Secure device pairing"
                            traducir: false
                            color: Theme.textMuted
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
    }
}
