// The stored profile list read back, and what it is shown and saved as.

#include "fuzz_input.h"
#include "profiles.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<VextoProfile> perfiles = leerPerfiles(fuzz::comoQString(data, size));
    if (perfiles.size() > PerfilVextoService::kMaximoPerfiles)
        __builtin_trap();
    Json guardado = Json::array();
    for (const VextoProfile &p : perfiles) {
        (void)p.toVariantMap();
        guardado.push_back(p.toJson());
    }
    // What is written back reads back the same.
    if (leerPerfiles(json::dump(guardado)) != perfiles)
        __builtin_trap();
    return 0;
}
