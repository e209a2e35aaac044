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
    // A top-10 section as the catalogue page lays it out: its heading, 16
    // pixels, the carousel.
    Component {
        id: seccionTopComp
        Item {
            property alias cabecera: cabecera
            property alias carrusel: carrusel
            height: carrusel.y + carrusel.height
            VextoSectionHeader {
                id: cabecera
                x: 32
                width: parent.width - 64
                titulo: "TOP 10 PELÍCULAS EN ESTADOS UNIDOS"
                icon: "premium"
            }
            CarruselTop {
                id: carrusel
                y: cabecera.height + 16
                width: parent.width
                clave: "TOP 10 PELÍCULAS EN ESTADOS UNIDOS"
                tipoSeccion: "top10"
                tarjetas: {
                    const items = []
                    for (let r = 1; r <= 10; ++r)
                        items.push({ registro: { id: r, title: "Título " + r }, rango: r, imagen: "",
                                     margenImagen: r >= 10 ? 84 : 56 })
                    return items
                }
            }
        }
    }

    function buscar(item, nombre) {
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

        // The page's width for the smallest window (collapsed sidebar), the
        // default window and a wide one: no rank, one digit or two, paints
        // over the heading or above its row, drawn as the screen draws it.
        function test_rangosBajoLaCabecera_data() {
            return [
                { tag: "900 px window", ancho: 816 },
                { tag: "narrower still", ancho: 640 },
                { tag: "1366 px window", ancho: 1030 },
                { tag: "1920 px window", ancho: 1700 }
            ]
        }
        function test_rangosBajoLaCabecera(data) {
            const seccion = createTemporaryObject(seccionTopComp, top, { width: data.ancho })
            const carrusel = seccion.carrusel
            tryVerify(() => carrusel.count === 10)
            const finCabecera = seccion.cabecera.y + seccion.cabecera.height
            // The accent fill of the numbers (the heading is white, its icon
            // tile left of x 70).
            const esNumero = (c) => c.a > 0.5 && c.b > 0.75 && c.b - c.r > 0.3
            for (const inicio of [0, 9]) {
                carrusel.positionViewAtIndex(inicio, inicio === 0 ? ListView.Beginning : ListView.End)
                wait(50)
                const imagen = grabImage(seccion)
                let arriba = imagen.height
                for (let y = 0; y < carrusel.y + carrusel.height && arriba === imagen.height; ++y)
                    for (let x = 70; x < imagen.width; x += 1)
                        if (esNumero(imagen.pixel(x, y))) {
                            arriba = y
                            break
                        }
                const tag = "ink from y " + arriba + ", heading to " + finCabecera + ", row from " + carrusel.y
                          + " to " + (carrusel.y + carrusel.height)
                verify(arriba < carrusel.y + carrusel.height, "no rank drawn: " + tag)
                verify(arriba >= finCabecera, tag)
                verify(arriba >= carrusel.y - 2, tag)
                // A short row shrinks the ranks to its height, not further.
                verify(arriba <= carrusel.y + Math.max(8, carrusel.height - 130), tag)
            }
        }
    }
}
