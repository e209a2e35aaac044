// Translation of texts that come from data (titles, names, server
// messages): the first byte picks the language, the rest is the text.

#include "fuzz_input.h"
#include "translation.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString idiomas[] = {QStringLiteral("en"), QStringLiteral("pt"), QStringLiteral("fr"),
                                      QStringLiteral("it"), QStringLiteral("de"), QStringLiteral("es")};
    if (size == 0)
        return 0;
    const QString &idioma = idiomas[data[0] % 6];
    const QString texto = fuzz::comoQString(data + 1, size - 1);
    const QString traducido = traducirTextoVexto(texto, idioma);
    if (idioma == QLatin1String("es") && traducido != texto)
        __builtin_trap(); // Spanish is the source language
    return 0;
}
