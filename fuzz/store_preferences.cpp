// A profile's stored playback preferences read back.

#include "fuzz_input.h"
#include "preferences.h"

using namespace vexto;

// Reads the input, decoded as UTF-8 text, into playback preferences, then looks up each key that
// the audio and subtitle maps list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const PreferenciasReproduccionGuardadas p = leerPreferenciasReproduccion(fuzz::comoQString(data, size));
    for (const QString &id : p.audio.keys())
        (void)p.audio.at(id);
    for (const QString &id : p.subtitulos.keys())
        (void)p.subtitulos.at(id);
    return 0;
}
