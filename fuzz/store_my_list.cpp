// The stored My List read back, and its records as QML gets them.

#include "fuzz_input.h"
#include "identity.h"
#include "my_list.h"
#include "variante.h"

#include <QSet>

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<Json> lista = leerLista(fuzz::comoQString(data, size));
    QSet<QString> claves;
    for (const Json &registro : lista) {
        const auto clave = claveContenido(registro);
        // One entry per content key.
        if (!clave || claves.contains(*clave))
            __builtin_trap();
        claves.insert(*clave);
        (void)jsonAVariant(registro);
        (void)esSerie(registro);
    }
    return 0;
}
