// Stream answers of the sources: a stream resource answer {"streams": [...]}
// (what the source service reads) ranked as a movie and as an episode, with
// the titles and episode numbers taken from the same object when present.

#include "fuzz_input.h"
#include "json.h"
#include "ranking.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Json respuesta = json::decodeObjectOrEmpty(fuzz::comoBytes(data, size));
    const Json *streams = json::find(respuesta, "streams");
    const Json lista = streams ? *streams : Json::array();

    QStringList titulos;
    if (const Json *t = json::find(respuesta, "titles"); t && t->is_array())
        for (const Json &titulo : *t)
            titulos << (titulo.is_null() ? QString() : json::textOf(titulo));

    OpcionesFuentes opciones;
    const auto entero = [&](const char *clave) {
        const Json *v = json::find(respuesta, clave);
        return v ? int(json::truncToInt(*v).value_or(0)) : 0;
    };
    opciones.temporada = entero("temporada");
    opciones.episodio = entero("episodio");

    const QList<FuenteVideo> pelicula = extraerFuentesStreaming(lista, titulos);
    if (pelicula.size() > maxFuentesStreaming)
        __builtin_trap();
    (void)fuentesParaReproductor(pelicula);

    opciones.esEpisodio = true;
    const QList<FuentePuntuada> episodio = extraerFuentesPuntuadas(lista, titulos, opciones);
    for (qsizetype i = 1; i < episodio.size(); ++i)
        if (episodio[i].score < episodio[i - 1].score)
            __builtin_trap(); // best first

    HeadersFuente headers = headersPorDefectoFuente();
    if (const Json *h = json::find(respuesta, "headers"))
        incorporarHeaders(headers, *h);
    return 0;
}
