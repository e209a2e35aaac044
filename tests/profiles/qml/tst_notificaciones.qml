import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Profiles

// The notifications switch as a pointer user meets it: a click on its card,
// on the switch and on its knob each flip it, and so does Space; it sits
// inside its card exactly where, and as large as, the playback screen's.
Item {
    id: top
    width: 900
    height: 700

    Component { id: notificacionesComp; NotificacionesVextoScreen {} }
    Component { id: reproduccionComp; ReproduccionVextoScreen {} }

    function buscar(item, nombre) {
        if (!item)
            return null
        if (item.objectName === nombre)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const r = buscar(item.children[i], nombre)
            if (r)
                return r
        }
        return null
    }
    // The card a switch sits on: its ancestor that is a row of the screen's column.
    function tarjetaDe(pantalla, interruptor) {
        let t = interruptor
        while (t && t.parent !== pantalla.columna)
            t = t.parent
        return t
    }
    // Where the switch is inside its card: the gap to the card's right edge and its size.
    function lugar(tarjeta, interruptor) {
        const p = interruptor.mapToItem(tarjeta, 0, 0)
        return { derecha: Math.round(tarjeta.width - p.x - interruptor.width), ancho: interruptor.width,
                 alto: interruptor.height, dentro: p.x >= 0 && p.x + interruptor.width <= tarjeta.width }
    }

    TestCase {
        name: "NotificationsSwitch"
        when: windowShown

        function init() { Idioma.establecerCodigo("en") }
        function cleanup() {
            Preferencias.guardarNotificaciones(false)
            tryCompare(Preferencias, "notificaciones", false)
        }

        function test_clickAnywhereFlipsIt_data() {
            return [
                { tag: "card", donde: "card" },
                { tag: "switch", donde: "switch" },
                { tag: "knob", donde: "knob" }
            ]
        }
        function test_clickAnywhereFlipsIt(data) {
            const p = createTemporaryObject(notificacionesComp, top, { width: 900, height: 700 })
            const interruptor = buscar(p, "notificationsSwitch")
            const tarjeta = tarjetaDe(p, interruptor)
            tryVerify(() => interruptor.width > 0 && lugar(tarjeta, interruptor).dentro)
            compare(interruptor.checked, false)
            for (let vez = 0; vez < 2; ++vez) {
                const antes = Preferencias.notificaciones
                if (data.donde === "card")
                    mouseClick(tarjeta, tarjeta.width * 0.4, tarjeta.height / 2)
                else if (data.donde === "switch")
                    mouseClick(interruptor)
                else  // the knob: at the end the switch is set to
                    mouseClick(interruptor, antes ? interruptor.width - 14 : 14, interruptor.height / 2)
                tryCompare(Preferencias, "notificaciones", !antes)
                tryCompare(p.estado, "guardando", false)
                compare(interruptor.checked, !antes)
            }
            // The keys too.
            tarjeta.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryCompare(Preferencias, "notificaciones", true)
            compare(interruptor.checked, true)
        }

        function test_placedLikeThePlaybackSwitches() {
            const n = createTemporaryObject(notificacionesComp, top, { width: 900, height: 700 })
            const r = createTemporaryObject(reproduccionComp, top, { width: 900, height: 700 })
            const interruptorN = buscar(n, "notificationsSwitch")
            const interruptorR = buscar(r, "continueSwitch")
            const tarjetaN = tarjetaDe(n, interruptorN)
            const tarjetaR = tarjetaDe(r, interruptorR)
            tryVerify(() => lugar(tarjetaN, interruptorN).dentro && lugar(tarjetaR, interruptorR).dentro)
            const a = lugar(tarjetaN, interruptorN)
            const b = lugar(tarjetaR, interruptorR)
            compare(a.derecha, b.derecha)
            compare(a.ancho, b.ancho)
            compare(a.alto, b.alto)
            compare(tarjetaN.width, tarjetaR.width)
        }
    }
}
