// The stored watch progress and its records read back (the text of one
// store key each: the input is cut in two at its first NUL byte), and the
// records as QML gets them.

#include "fuzz_input.h"
#include "history.h"
#include "identity.h"
#include "variante.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto textos = fuzz::partes(fuzz::comoTexto(data, size), 2);
    const auto qtexto = [](std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };

    const MapaOrdenado<qint64, qint64> progreso = leerProgreso(qtexto(textos.front()));
    for (const qint64 id : progreso.keys())
        (void)progreso.at(id);

    const MapaOrdenado<qint64, Json> registros = leerRegistros(qtexto(textos.back()));
    for (const qint64 id : registros.keys()) {
        const Json &registro = registros.at(id);
        if (idProgresoContenido(registro) != id)
            __builtin_trap();
        (void)jsonAVariant(registro);
        (void)claveContenido(registro);
    }
    return 0;
}
