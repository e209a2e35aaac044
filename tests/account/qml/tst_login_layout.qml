import QtQuick
import QtQuick.Controls
import QtTest
import Vexto.Shell
import Vexto.Account

Item {
    id: top
    width: 1366
    height: 820

    Component { id: loginComp; LoginVipScreen { vincularAlMostrar: false } }
    // The way the program shows it: replacing the splash in the root stack.
    Component { id: pilaComp; StackView { width: 1366; height: 820; initialItem: splashComp } }
    Component { id: splashComp; FocusScope { focus: true } }

    function buscar(item, nombre) {
        if (!item)
            return null
        if (item.objectName === nombre)
            return item
        const hijos = item.children ? item.children : []
        for (let i = 0; i < hijos.length; ++i) {
            const r = buscar(hijos[i], nombre)
            if (r)
                return r
        }
        return null
    }

    TestCase {
        name: "LoginLayout"
        when: windowShown

        // The keys are in the e-mail field as soon as the page is on screen.
        function test_emailFieldTakesTheKeysAfterTheSplash() {
            const pila = createTemporaryObject(pilaComp, top)
            pila.forceActiveFocus()
            pila.replace(pila.currentItem, loginComp)
            tryCompare(pila, "busy", false)
            const campo = buscar(pila.currentItem, "emailField").campo
            tryVerify(() => campo.activeFocus)
            keyClick(Qt.Key_A)
            compare(campo.text, "a")
        }

        function test_layout_data() {
            return [
                { tag: "1366x820 side by side", w: 1366, h: 820, lado: true },
                { tag: "900x600 stacked", w: 900, h: 600, lado: false },
                { tag: "1000x600 stacked (too short)", w: 1000, h: 600, lado: false },
                { tag: "980x650 side by side", w: 980, h: 650, lado: true }
            ]
        }

        function test_layout(d) {
            const s = createTemporaryObject(loginComp, top, { width: d.w, height: d.h })
            verify(s)
            const pw = buscar(s, "passwordPanel")
            const qr = buscar(s, "qrPanel")
            const card = buscar(s, "loginCard")
            verify(pw && qr && card)
            verify(card.width <= 1160)
            if (d.lado) {
                compare(qr.y, pw.y)
                compare(qr.x, pw.x + pw.width + 1)
                // 6 : 5, give or take the rounding of one pixel
                fuzzyCompare(pw.width / qr.width, 6 / 5, 0.01)
                compare(pw.height, qr.height)
            } else {
                compare(qr.x, pw.x)
                compare(qr.y, pw.y + pw.height + 1)
                compare(qr.width, pw.width)
            }
            // Nothing of either panel sticks out of the card.
            verify(qr.x + qr.width <= card.width + 0.5)
        }

        // The two links show the keyboard's ring when Tab reaches them.
        function test_linksShowAFocusRing_data() {
            return [ { tag: "forgot password", nombre: "forgotPassword" }, { tag: "create account", nombre: "createAccount" } ]
        }
        function test_linksShowAFocusRing(data) {
            const s = createTemporaryObject(loginComp, top, { width: 1366, height: 820 })
            const enlace = buscar(s, data.nombre)
            let anillo = null
            for (let i = 0; i < enlace.children.length; ++i)
                if (enlace.children[i].separacion !== undefined)
                    anillo = enlace.children[i]
            verify(anillo, "no ring around " + data.nombre)
            // Once the e-mail field has taken the keys the page gives it.
            tryVerify(() => buscar(s, "emailField").campo.activeFocus)
            verify(Navegacion)   // made now: it watches the keys from here on
            keyClick(Qt.Key_Tab)   // the keyboard drives
            enlace.forceActiveFocus(Qt.TabFocusReason)
            verify(enlace.activeFocus)
            verify(Navegacion.teclado)
            verify(anillo.visible && anillo.border.width > 0 && anillo.width > enlace.width)
            enlace.focus = false
            verify(!anillo.visible)
        }

        function test_passwordEye() {
            const s = createTemporaryObject(loginComp, top, { width: 1366, height: 820 })
            const campo = buscar(s, "passwordFieldInput")
            verify(campo)
            compare(campo.echoMode, TextInput.Password)
            const ojo = buscar(buscar(s, "passwordField"), "togglePassword")
            waitForRendering(s)
            mouseClick(ojo)
            verify(!s.estado.ocultarPassword)
            compare(campo.echoMode, TextInput.Normal)
        }
    }
}
