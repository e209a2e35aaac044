import QtQuick
import QtQuick.Controls
import QtTest
import Vexto.Shell
import Vexto.Account

// A session that ended on its own: whatever pages are open, the app's root
// gives way to the sign-in screen, which says why in the interface language,
// above the fields, at the smallest window too.
Item {
    id: top
    width: 900
    height: 600

    Component { id: appComp; VextoCineApp { anchors.fill: parent; paginaInicial: shellComp } }
    Component { id: shellComp; FocusScope { objectName: "shell" } }
    Component { id: reproductorComp; Rectangle { objectName: "player"; color: "black" } }

    readonly property string mensaje: "Tu sesión no es válida. Inicia sesión nuevamente."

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

    function rect(item) { return item.mapToItem(top, 0, 0, item.width, item.height) }

    TestCase {
        name: "SessionRefused"
        when: windowShown

        property url paginaLogin

        function initTestCase() { paginaLogin = Navegacion.paginaLogin }
        function init() {
            Navegacion.paginaLogin = Qt.resolvedUrl("LoginSinVincular.qml")
            Idioma.establecerCodigo("en")
        }
        function cleanup() {
            Navegacion.paginaLogin = paginaLogin
            Idioma.establecerCodigo("en")
        }

        function test_signInScreenShowsWhy_data() {
            return [
                { tag: "English", idioma: "en", texto: "Your session is not valid. Please sign in again." },
                { tag: "German", idioma: "de", texto: "Deine Sitzung ist ungültig. Melde dich erneut an." },
                { tag: "French", idioma: "fr", texto: "Votre session n’est pas valide. Reconnectez-vous." }
            ]
        }

        function test_signInScreenShowsWhy(d) {
            Idioma.establecerCodigo(d.idioma)
            const app = createTemporaryObject(appComp, top)
            const pila = app.rootStack
            pila.push(reproductorComp)
            tryCompare(pila, "busy", false)
            compare(pila.depth, 2)

            Navegacion.pedirInicioDeSesion(top.mensaje)
            tryCompare(pila, "busy", false)
            compare(pila.depth, 1)
            const login = pila.currentItem
            compare(login.objectName, "loginScreen")
            compare(login.aviso, top.mensaje)

            const aviso = buscar(login, "sessionNotice")
            const texto = buscar(login, "sessionNoticeText")
            verify(aviso.visible)
            compare(texto.text, d.texto)
            // Above the e-mail field, inside the card, not over anything.
            const caja = rect(aviso)
            const campo = rect(buscar(login, "emailField"))
            const tarjeta = rect(buscar(login, "loginCard"))
            verify(caja.y + caja.height <= campo.y, JSON.stringify([caja, campo]))
            verify(caja.x >= tarjeta.x && caja.x + caja.width <= tarjeta.x + tarjeta.width)
            verify(rect(texto).y + rect(texto).height <= caja.y + caja.height)

            // A second refusal arriving now keeps the same screen.
            Navegacion.pedirInicioDeSesion(top.mensaje)
            tryCompare(pila, "busy", false)
            compare(pila.currentItem, login)
            compare(pila.depth, 1)
        }

        // Signing out by hand or opening the screen at start shows no notice.
        function test_noNoticeWithoutAReason() {
            const login = createTemporaryObject(Qt.createComponent(Qt.resolvedUrl("LoginSinVincular.qml")), top,
                                                { width: 900, height: 600 })
            verify(!buscar(login, "sessionNotice").visible)
            compare(buscar(login, "sessionNotice").height, 0)
        }
    }
}
