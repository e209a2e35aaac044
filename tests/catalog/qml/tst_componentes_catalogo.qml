import QtQuick
import QtTest
import Vexto.Shell
import Vexto.Catalog

// The pieces other screens reuse, on their own: the poster card and the
// poster grid take everything as properties and report clicks as signals.
Item {
    id: top
    width: 1146
    height: 820

    Component { id: tarjetaComp; TarjetaPoster {} }
    Component { id: rejillaComp; RejillaPosters {} }
    Component { id: espiaComp; SignalSpy {} }

    function textos(item, lista) {
        if (item.texto !== undefined && item.text !== undefined && item.visible)
            lista.push(item.text)
        for (let i = 0; i < item.children.length; ++i)
            textos(item.children[i], lista)
        return lista
    }

    TestCase {
        name: "ComponentesCatalogo"
        when: windowShown

        function init() { Idioma.establecerCodigo("es") }

        function test_tarjeta_data() {
            return [
                { tag: "rated movie", calificacion: "7.3", esSerie: false, estrella: true, tipo: "PELÍCULA" },
                { tag: "unrated series", calificacion: "—", esSerie: true, estrella: false, tipo: "SERIE" }
            ]
        }
        function test_tarjeta(data) {
            const tarjeta = createTemporaryObject(tarjetaComp, top, {
                titulo: "El Faro de Cristal", imagen: "", calificacion: data.calificacion, esSerie: data.esSerie
            })
            const vistos = textos(tarjeta, [])
            verify(vistos.indexOf("El Faro de Cristal") >= 0, vistos)
            verify(vistos.indexOf(data.calificacion) >= 0, vistos)
            compare(vistos.indexOf("★") >= 0, data.estrella)
            verify(vistos.indexOf(data.tipo) >= 0, vistos)
            const espia = createTemporaryObject(espiaComp, top, { target: tarjeta, signalName: "activada" })
            mouseClick(tarjeta)
            compare(espia.count, 1)
        }

        function test_rejilla() {
            const celdas = []
            for (let i = 1; i <= 6; ++i)
                celdas.push({ registro: { id: i, title: "Título " + i }, imagen: "" })
            const rejilla = createTemporaryObject(rejillaComp, top, {
                width: 1014, height: 800, celdas: celdas, columnas: 4, titulo: "MI LISTA"
            })
            compare(rejilla.count, 6)
            tryVerify(() => rejilla.itemAtIndex(4) !== null)
            // Four across: the fifth poster starts the second line.
            compare(rejilla.itemAtIndex(4).x, rejilla.itemAtIndex(0).x)
            verify(rejilla.itemAtIndex(4).y > rejilla.itemAtIndex(0).y)
            compare(rejilla.itemAtIndex(3).y, rejilla.itemAtIndex(0).y)
            // Without a picture the cell shows the title.
            verify(textos(rejilla.itemAtIndex(4), []).indexOf("Título 5") >= 0)

            const espia = createTemporaryObject(espiaComp, top, { target: rejilla, signalName: "activada" })
            mouseClick(rejilla.itemAtIndex(4))
            compare(espia.count, 1)
            compare(espia.signalArguments[0][0].registro.id, 5)
        }
    }
}
