// Live-TV playlists: up to four playlists (cut at NUL bytes) parsed, merged
// and folded into the channel catalogue with its groups, then searched by the
// first line; the same load told to stop part-way yields nothing.

#include "canales_tv.h"
#include "fuzz_input.h"
#include "m3u.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto textos = fuzz::partes(fuzz::comoTexto(data, size), 4);

    // The program holds playlists as QString (malformed UTF-8 already
    // replaced); the merge is fed the same text, as UTF-8 bytes.
    std::vector<std::vector<CanalTv>> listas;
    QStringList qtextos;
    for (std::string_view t : textos) {
        qtextos << QString::fromUtf8(t.data(), qsizetype(t.size()));
        const QByteArray utf8 = qtextos.back().toUtf8();
        listas.push_back(m3u::parsearM3u(std::string_view(utf8.constData(), size_t(utf8.size()))));
    }
    const std::vector<CanalTv> canales = canales::fusionarCanales(std::move(listas));

    ListaCanalesTv lista;
    lista.catalogo = canales::construirCatalogo(qtextos);
    // Both paths merge the same playlists the same way.
    if (lista.catalogo->size() != canales.size())
        __builtin_trap();
    lista.orden.resize(lista.catalogo->size());
    std::iota(lista.orden.begin(), lista.orden.end(), 0u);
    for (size_t i = 0; i < lista.catalogo->size(); ++i) {
        // The same group, spelled as the first channel to take it did.
        if (m3u::normalizarTexto(lista.catalogo->canal(i).grupo) != m3u::normalizarTexto(canales[i].grupo))
            __builtin_trap();
    }
    // One group per folded name; a group's chip holds only its channels.
    std::set<std::string> plegados;
    for (size_t g = 0; g < lista.catalogo->totalGrupos(); ++g) {
        if (!plegados.insert(m3u::normalizarTexto(lista.catalogo->grupo(g))).second)
            __builtin_trap();
        if (g < 8) {
            const ListaCanalesTv delGrupo =
                canales::listaDelChip(lista, {canales::ChipCanalesTv::Tipo::Grupo, std::uint32_t(g)}, {});
            for (const std::uint32_t i : delGrupo.orden)
                if (lista.catalogo->grupoDe(i) != g)
                    __builtin_trap();
        }
    }

    // Told to stop at its n-th question (and only then), a load yields
    // nothing; never told, it yields the whole catalogue.
    const int pararEn = int(size % 3);
    int preguntas = 0;
    bool parada = false;
    const auto detenido = canales::construirCatalogo(qtextos, [&] {
        const bool ahora = preguntas++ == pararEn;
        parada = parada || ahora;
        return ahora;
    });
    if (parada ? bool(detenido) : (!detenido || detenido->size() != canales.size()))
        __builtin_trap();

    // The first line's attributes read together as one by one.
    const std::string_view primera = textos.front().substr(0, textos.front().find('\n'));
    {
        const std::string_view nombres[] = {"tvg-id", "tvg-logo", "group-title"};
        std::string valores[3];
        m3u::leerAtributos(primera, nombres, valores);
        for (size_t k = 0; k < 3; ++k)
            if (valores[k] != m3u::leerAtributo(primera, nombres[k]))
                __builtin_trap();
    }
    canales::filtrar(lista, QString::fromUtf8(primera.data(), qsizetype(std::min<size_t>(primera.size(), 64))));
    return 0;
}
