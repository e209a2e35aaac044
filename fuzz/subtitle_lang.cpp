// The subtitle language check: the declared code (the input's first line,
// as the addon's "lang") and the start of the subtitle file (the rest).

#include "fuzz_input.h"
#include "track_languages.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view todo = fuzz::comoTexto(data, size);
    const size_t fin = std::min(todo.find('\n'), todo.size());
    const QString declarado = QString::fromUtf8(todo.data(), qsizetype(fin));
    std::string_view archivo = todo.substr(std::min(fin + 1, todo.size()));
    archivo = archivo.substr(0, size_t(kBytesVerificacionSubtitulo));

    const QString codigo =
        idiomaDeTextoSubtitulo(declarado, QByteArray(archivo.data(), qsizetype(archivo.size())));
    // Only a Spanish declaration is ever changed.
    if (codigo != declarado && !codigoDeclaradoEspanol(declarado))
        __builtin_trap();
    (void)nombreIdioma(codigo);
    return 0;
}
