import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Profiles

// Choosing a language through the preferences changes every visible text of
// the navigation shell at once.
Item {
    id: top
    width: 1366
    height: 820

    Component { id: navComp; MainNavigationScreen {} }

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
        name: "LanguageThroughPreferences"
        when: windowShown

        function test_guardarIdiomaSwitchesTheShell() {
            const nav = createTemporaryObject(navComp, top, { width: 1366, height: 820 })
            // The search tab: unlike the catalogue, its texts do not depend on
            // what the catalogue could load.
            mouseClick(buscar(nav, "nav-SEARCH"))
            const inicio = buscar(nav, "tabSearch")
            Preferencias.guardarIdioma("en")
            tryCompare(Idioma, "codigo", "en")
            verify(textos(inicio, []).indexOf("FIND YOUR NEXT STORY") >= 0)

            Preferencias.guardarIdioma("fr")
            tryCompare(Idioma, "codigo", "fr")
            compare(Preferencias.idioma, "fr")
            const enFrances = textos(inicio, [])
            verify(enFrances.indexOf("TROUVEZ VOTRE PROCHAINE HISTOIRE") >= 0, enFrances)
            verify(enFrances.indexOf("FIND YOUR NEXT STORY") < 0, enFrances)
            // The sidebar labels stay in English.
            verify(textos(buscar(nav, "nav-HOME"), []).indexOf("HOME") >= 0)

            Preferencias.guardarIdioma("xx")   // not a language of the program
            tryCompare(Idioma, "codigo", "en")
            verify(textos(inicio, []).indexOf("FIND YOUR NEXT STORY") >= 0)
        }
    }
}
