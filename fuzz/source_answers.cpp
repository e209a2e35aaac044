// Answers of the account's stream source other than streams: a live-TV
// playlist answer (plain M3U or a Base64 envelope) read into channels, and
// an error answer turned into the message the screens show.

#include "encoding.h"
#include "fuzz_input.h"
#include "m3u.h"
#include "source_service.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString texto = decodeUtf8(fuzz::comoBytes(data, size));
    const Json objeto = VextoSourceService::decodeMap(texto);

    const QByteArray lista = listaTvDeRespuesta(texto, objeto).toUtf8();
    (void)m3u::parsearM3u(std::string_view(lista.constData(), size_t(lista.size())));

    try {
        VextoSourceService::throwSourceResponse(objeto);
    } catch (const VextoContentException &) {
    }
    return 0;
}
