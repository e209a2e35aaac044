// The stored source list read back, and what it is saved as.

#include "fuzz_input.h"
#include "source_service.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<VextoUserSource> fuentes = leerFuentesGuardadas(fuzz::comoQString(data, size));
    if (fuentes.size() > 1)
        __builtin_trap();
    Json guardado = Json::array();
    for (const VextoUserSource &s : fuentes) {
        (void)s.supportsLiveTv();
        guardado.push_back(s.toJson());
    }
    // What is written back reads back the same.
    if (leerFuentesGuardadas(json::dump(guardado)) != fuentes)
        __builtin_trap();
    return 0;
}
