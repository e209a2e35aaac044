import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Profiles

// The playback settings as a user meets them: every row reached with the
// arrow keys alone, the subtitle size, the box and hardware decoding chosen
// by keys and by clicks, the preview following, and the texts in the
// interface language.
Item {
    id: top
    width: 1000
    height: 1400

    Component { id: pantallaComp; ReproduccionVextoScreen {} }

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
    function textos(item, lista) {
        if (item.texto !== undefined && item.text !== undefined && item.visible)
            lista.push(item.text)
        for (let i = 0; i < item.children.length; ++i)
            textos(item.children[i], lista)
        return lista
    }

    TestCase {
        name: "PlaybackSettings"
        when: windowShown

        function init() { Idioma.establecerCodigo("en") }

        function cleanup() {
            // Back to the defaults for whatever runs next in this process.
            const p = createTemporaryObject(pantallaComp, top, { width: 1000, height: 1400 })
            p.estado.cambiarTamanoSubtitulos(1)
            p.estado.cambiarFondoSubtitulos(false)
            p.estado.cambiarDecodificacionHardware(true)
        }

        function test_everyRowByTheArrowKeys() {
            const p = createTemporaryObject(pantallaComp, top, { width: 1000, height: 1400 })
            buscar(p, "nextEpisodeCard").forceActiveFocus(Qt.TabFocusReason)
            const visitados = []
            for (let i = 0; i < 12; ++i) {
                visitados.push(top.Window.activeFocusItem.objectName)
                keyClick(Qt.Key_Down)
            }
            const esperados = ["nextEpisodeCard", "continueCard", "hardwareDecoding-0", "hardwareDecoding-1",
                               "subtitleSize-0", "subtitleSize-1", "subtitleSize-2", "subtitleSize-3",
                               "subtitleBoxCard"]
            for (let k = 0; k < esperados.length; ++k)
                verify(visitados.indexOf(esperados[k]) >= 0, esperados[k] + " not reached: " + visitados)
            // Up walks back.
            buscar(p, "subtitleBoxCard").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Up)
            compare(top.Window.activeFocusItem.objectName, "subtitleSize-3")
        }

        // Each switch at the end of its card, clear of the icon and the texts.
        function test_switchesSitAtTheEndOfTheirCards() {
            const p = createTemporaryObject(pantallaComp, top, { width: 1000, height: 1400 })
            const pares = [["nextEpisodeCard", "nextEpisodeSwitch"], ["continueCard", "continueSwitch"],
                           ["subtitleBoxCard", "subtitleBoxSwitch"]]
            for (let i = 0; i < pares.length; ++i) {
                const tarjeta = buscar(p, pares[i][0])
                const interruptor = buscar(tarjeta, pares[i][1])
                verify(interruptor.width >= 40, pares[i][1] + " " + interruptor.width)
                // The row places it when it lays out.
                tryVerify(function () {
                    const x = interruptor.mapToItem(tarjeta, 0, 0).x
                    return x > tarjeta.width * 0.7 && x + interruptor.width <= tarjeta.width
                }, 2000, pares[i][1] + " at " + interruptor.mapToItem(tarjeta, 0, 0).x)
            }
        }

        function test_sizeBoxAndDecodingByKeysAndClicks() {
            const p = createTemporaryObject(pantallaComp, top, { width: 1000, height: 1400 })
            const muestra = buscar(p, "subtitlePreviewText")
            compare(p.estado.tamanoSubtitulos, 1)
            const normal = muestra.font.pixelSize

            buscar(p, "subtitleSize-3").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(p.estado.tamanoSubtitulos, 3)
            verify(muestra.font.pixelSize > normal)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Space)
            compare(p.estado.tamanoSubtitulos, 2)
            mouseClick(buscar(p, "subtitleSize-0"))
            compare(p.estado.tamanoSubtitulos, 0)
            verify(muestra.font.pixelSize < normal)

            verify(!buscar(p, "subtitlePreviewBox").visible)
            buscar(p, "subtitleBoxCard").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(p.estado.fondoSubtitulos)
            verify(buscar(p, "subtitleBoxSwitch").checked)
            verify(buscar(p, "subtitlePreviewBox").visible)
            mouseClick(buscar(p, "subtitleBoxSwitch"))
            verify(!p.estado.fondoSubtitulos)

            verify(p.estado.decodificacionAutomatica)
            mouseClick(buscar(p, "hardwareDecoding-1"))
            verify(!p.estado.decodificacionAutomatica)
            buscar(p, "hardwareDecoding-0").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Enter)
            verify(p.estado.decodificacionAutomatica)

            // Kept for the profile: a screen opened again shows the choices.
            mouseClick(buscar(p, "subtitleSize-2"))
            const otra = createTemporaryObject(pantallaComp, top, { width: 1000, height: 1400 })
            compare(otra.estado.tamanoSubtitulos, 2)
            compare(buscar(otra, "subtitleSize-2").marcada, true)
        }

        function test_textsInTheInterfaceLanguage() {
            const p = createTemporaryObject(pantallaComp, top, { width: 1000, height: 1400 })
            const en = textos(p, [])
            const esperados = ["Hardware decoding", "Automatic", "Off", "SUBTITLES", "Subtitle size", "Small",
                               "Normal", "Large", "Very large", "Background behind subtitles",
                               "This is how subtitles will look."]
            for (let i = 0; i < esperados.length; ++i)
                verify(en.indexOf(esperados[i]) >= 0, esperados[i] + " missing: " + en)
            Idioma.establecerCodigo("de")
            const de = textos(p, [])
            verify(de.indexOf("Sehr groß") >= 0, de)
            verify(de.indexOf("Hardware-Decodierung") >= 0, de)
            verify(de.indexOf("Very large") < 0, de)
        }
    }
}
