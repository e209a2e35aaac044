// XMLTV guides: the input after its first byte is one guide (plain or gzip),
// fed in pieces whose size and interface language that byte picks. The guide
// read must not depend on the pieces, must hold its order (programmes sorted,
// none overlapping the next, each ending after it starts), answer now/next as
// a plain scan does, find each channel by its id, and come back unchanged
// from its stored form.

#include "fuzz_input.h"
#include "guia_programas.h"
#include "lector_xmltv.h"

#include <QBuffer>

using namespace vexto;

namespace {

void comprobar(bool condicion)
{
    if (!condicion)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const idiomas[] = {"en", "es", "fr", "ru"};
    const size_t trozo = size_t(data[0] & 0x3f) * 37 + 1;
    const std::string_view guiaTexto = fuzz::comoTexto(data + 1, size - 1);

    OpcionesXmltv op;
    op.idioma = QString::fromLatin1(idiomas[data[0] >> 6]);
    op.ahoraMs = 1'615'636'800'000; // 2021-03-13 12:00 UTC
    op.antesMs = 20LL * 365 * 24 * 3600'000;
    op.despuesMs = 20LL * 365 * 24 * 3600'000;
    op.limiteBytes = 8 << 20;

    const GuiaProgramasPtr entero = guia::leerXmltv(guiaTexto, op).guia;
    LectorXmltv lector(op);
    lector.empezarFuente();
    for (size_t i = 0; i < guiaTexto.size(); i += trozo)
        lector.alimentar(guiaTexto.data() + i, std::min(trozo, guiaTexto.size() - i));
    const GuiaProgramasPtr g = lector.terminar();
    comprobar(g && entero && g->igualA(*entero));

    for (size_t c = 0; c < g->totalCanales(); ++c) {
        comprobar(g->buscarCanal(g->idCanal(c), {}) >= 0);
        for (size_t n = 0; n < g->totalNombres(c); ++n)
            comprobar(g->buscarCanal({}, g->nombreCanal(c, n)) >= 0);
        const size_t total = g->totalProgramas(c);
        for (size_t i = 0; i < total; ++i) {
            const ProgramaTv p = g->programa(c, i);
            comprobar(p.finMs > p.inicioMs);
            if (i + 1 < total)
                comprobar(p.finMs <= g->programa(c, i + 1).inicioMs);
            // On air at its start, and just before its end.
            for (const qint64 t : {p.inicioMs, p.finMs - 1}) {
                const AhoraYSiguiente a = g->ahoraYSiguiente(int(c), t);
                comprobar(a.ahora && a.ahora->inicioMs == p.inicioMs);
                comprobar(bool(a.siguiente) == (i + 1 < total));
            }
        }
    }

    QBuffer escrito;
    escrito.open(QIODevice::WriteOnly);
    comprobar(g->escribir(escrito, {QStringLiteral("clave"), 1}));
    QBuffer lectura;
    lectura.setData(escrito.data());
    lectura.open(QIODevice::ReadOnly);
    const GuiaProgramasPtr otra = GuiaProgramas::leer(lectura);
    comprobar(otra && otra->igualA(*g));
    return 0;
}
