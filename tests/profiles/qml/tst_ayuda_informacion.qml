import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Profiles

// The help screen's cards, and the installed version it names.
Item {
    id: top
    width: 1280
    height: 800

    Component { id: ayudaComp; AyudaInformacionVextoScreen { width: 1280; height: 800 } }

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

    TestCase {
        name: "AyudaInformacion"
        when: windowShown

        function init() { Idioma.establecerCodigo("es") }

        function test_versionInstalada() {
            const p = createTemporaryObject(ayudaComp, top)
            const tarjeta = buscar(p, "versionCard")
            verify(tarjeta)
            compare(buscar(tarjeta, "tileTitle").text, "Versión instalada")
            compare(buscar(tarjeta, "tileSubtitle").text, "VEXTO DAZIR")
            tryVerify(() => buscar(tarjeta, "versionText") !== null)
            compare(buscar(tarjeta, "versionText").text, "1.0.0")
        }
    }
}
