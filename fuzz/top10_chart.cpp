// Chart answers of the top-10: the chart entries of an answer body, the year
// each stands for, and each matched against the TMDB results carried in the
// same body under "results" (what the TMDB search would answer).

#include "fuzz_input.h"
#include "top10.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Json cuerpo = json::decodeObjectOrEmpty(fuzz::comoBytes(data, size));
    const QList<Json> entradas = top10::entradasDeRespuesta(cuerpo);
    if (entradas.size() > top10::kEntradasPedidas)
        __builtin_trap();

    const Json *resultados = json::find(cuerpo, "results");
    const Json candidatos = resultados ? *resultados : Json::array();
    for (const Json &entrada : entradas) {
        const Json *year = json::find(entrada, "year");
        const std::optional<int> anio = year ? top10::anioDeEntrada(*year) : std::nullopt;
        const QString query = json::textOfMember(entrada, "query").trimmed();
        (void)top10::normalizarTituloTop(json::textOfMember(entrada, "title"));
        for (const bool esSerie : {false, true}) {
            const top10::Candidato c = top10::mejorCandidato(query, anio, esSerie, candidatos);
            if (c.elegido && (!c.puntuacion || *c.puntuacion < top10::kMinimoCoincidencia))
                __builtin_trap();
        }
    }
    return 0;
}
