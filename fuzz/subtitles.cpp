// Subtitle list answers of the subtitles addon, and the names the player
// shows for their languages.

#include "fuzz_input.h"
#include "track_languages.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const SubtituloOfrecido &s : subtitulosDeRespuesta(fuzz::comoBytes(data, size))) {
        if (s.url.isEmpty() || s.idioma.isEmpty())
            __builtin_trap();
        (void)nombreIdioma(s.idioma);
        (void)normalizarCodigoIdioma(s.idioma);
        (void)codigoDeclaradoEspanol(s.idioma);
    }
    return 0;
}
