#include "canales_tv.h"

#include "m3u.h"
#include "source_service.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <unordered_map>

namespace vexto {

namespace {

struct HashTexto
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct IgualTexto
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
template <typename V>
using MapaTexto = std::unordered_map<std::string, V, HashTexto, IgualTexto>;

// A channel of the result while the merge runs. It points into the parsed
// playlists, which stay where they are until the result is built.
struct Fusionado
{
    CanalTv *base;                  // the channel that started it (its name stays)
    std::string_view tvgId;
    std::string_view logo;
    std::vector<FuenteTv *> fuentes;
};

// True when limpiarNombreCanal leaves this already cleaned name unchanged:
// nothing to strip and white space already collapsed.
bool sinNadaQueLimpiar(std::string_view nombre)
{
    return nombre.find_first_of("([\xE2") == std::string_view::npos;
}

} // namespace

namespace canales {

std::string claveId(std::string_view tvgId)
{
    const size_t arroba = tvgId.find('@');
    if (arroba != std::string_view::npos)
        tvgId = tvgId.substr(0, arroba);
    tvgId = m3u::recortar(tvgId);
    // Lower-cased exactly as names are, without folding accents.
    bool ascii = true;
    std::string out(tvgId);
    for (char &c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    if (ascii)
        return out;
    const QString texto = QString::fromUtf8(tvgId.data(), qsizetype(tvgId.size())).toLower();
    return texto.toStdString();
}

std::string claveNombre(std::string_view nombre)
{
    if (sinNadaQueLimpiar(nombre)) {
        // A parsed name is already collapsed and trimmed, and lower-casing or
        // folding never makes white space.
        std::string normalizado = m3u::normalizarTexto(nombre);
        const bool plano = normalizado.find_first_of("\t\n\v\f\r\xC2\xE1\xE2\xE3\xEF") == std::string::npos
                           && normalizado.find("  ") == std::string::npos
                           && (normalizado.empty() || (normalizado.front() != ' ' && normalizado.back() != ' '));
        return plano ? normalizado : m3u::colapsarEspacios(normalizado);
    }
    return m3u::colapsarEspacios(m3u::normalizarTexto(m3u::limpiarNombreCanal(nombre)));
}

// For each channel C of each playlist, in order:
//  - the existing channel E is the one registered under the first of C's
//    addresses that is registered at all; else, when C has an id key, the one
//    under it; else, when C has a name key, among the channels under that name:
//    the only one when C has no id key, or the only one without a tvg-id when
//    it has one;
//  - without E, C becomes a new channel with those of its addresses not seen
//    yet (none left: C is dropped) and is registered under its keys;
//  - with E, E takes C's tvg-id and logo where its own are empty, is
//    registered under C's id key (replacing) and name key, and gets C's
//    addresses not seen yet. E keeps its own name.
std::vector<CanalTv> fusionarCanales(std::vector<std::vector<CanalTv>> listas)
{
    size_t total = 0;
    for (const auto &lista : listas)
        total += lista.size();

    std::vector<Fusionado> resultado;
    resultado.reserve(total);
    std::unordered_map<std::string_view, std::uint32_t> porDireccion;
    porDireccion.reserve(total);
    MapaTexto<std::uint32_t> porId;
    porId.reserve(total);
    MapaTexto<std::vector<std::uint32_t>> porNombre;
    porNombre.reserve(total);

    for (auto &lista : listas) {
        for (CanalTv &c : lista) {
            const std::string id = claveId(c.tvgId);
            const std::string nombre = claveNombre(c.nombre);

            long existente = -1;
            for (const FuenteTv &f : c.fuentes) {
                if (auto it = porDireccion.find(f.url); it != porDireccion.end()) {
                    existente = long(it->second);
                    break;
                }
            }
            if (existente < 0 && !id.empty()) {
                if (auto it = porId.find(id); it != porId.end())
                    existente = long(it->second);
            }
            std::vector<std::uint32_t> *conNombre = nullptr;
            if (!nombre.empty()) {
                if (auto it = porNombre.find(nombre); it != porNombre.end())
                    conNombre = &it->second;
            }
            if (existente < 0 && conNombre) {
                if (id.empty()) {
                    if (conNombre->size() == 1)
                        existente = long(conNombre->front());
                } else {
                    long sinId = -1;
                    int cuantos = 0;
                    for (const std::uint32_t i : *conNombre) {
                        if (resultado[i].tvgId.empty()) {
                            sinId = long(i);
                            ++cuantos;
                        }
                    }
                    if (cuantos == 1)
                        existente = sinId;
                }
            }

            if (existente < 0) {
                Fusionado nuevo{&c, c.tvgId, c.logo, {}};
                const auto indice = std::uint32_t(resultado.size());
                for (FuenteTv &f : c.fuentes) {
                    if (porDireccion.try_emplace(f.url, indice).second)
                        nuevo.fuentes.push_back(&f);
                }
                if (nuevo.fuentes.empty())
                    continue;
                resultado.push_back(std::move(nuevo));
                if (!id.empty())
                    porId.insert_or_assign(id, indice);
                if (!nombre.empty()) {
                    if (conNombre)
                        conNombre->push_back(indice);
                    else
                        porNombre.emplace(nombre, std::vector<std::uint32_t>{indice});
                }
                continue;
            }

            const auto indice = std::uint32_t(existente);
            Fusionado &e = resultado[indice];
            if (e.tvgId.empty() && !c.tvgId.empty())
                e.tvgId = c.tvgId;
            if (!id.empty())
                porId.insert_or_assign(id, indice);
            if (!nombre.empty()) {
                if (!conNombre)
                    porNombre.emplace(nombre, std::vector<std::uint32_t>{indice});
                else if (std::find(conNombre->begin(), conNombre->end(), indice) == conNombre->end())
                    conNombre->push_back(indice);
            }
            if (e.logo.empty() && !c.logo.empty())
                e.logo = c.logo;
            for (FuenteTv &f : c.fuentes) {
                if (porDireccion.try_emplace(f.url, indice).second)
                    e.fuentes.push_back(&f);
            }
        }
    }

    // The maps hold views of the addresses: drop them before moving anything.
    porDireccion = {};
    std::vector<CanalTv> canales;
    canales.reserve(resultado.size());
    for (Fusionado &f : resultado) {
        CanalTv canal;
        canal.tvgId.assign(f.tvgId);
        canal.logo.assign(f.logo);
        canal.nombre = std::move(f.base->nombre);
        canal.fuentes.reserve(f.fuentes.size());
        for (FuenteTv *fuente : f.fuentes)
            canal.fuentes.push_back(std::move(*fuente));
        canales.push_back(std::move(canal));
    }
    return canales;
}

CatalogoCanalesTvPtr construirCatalogo(const QStringList &textos)
{
    std::vector<std::vector<CanalTv>> listas;
    listas.reserve(size_t(textos.size()));
    for (const QString &texto : textos) {
        const QByteArray utf8 = texto.toUtf8();
        listas.push_back(m3u::parsearM3u(std::string_view(utf8.constData(), size_t(utf8.size()))));
    }
    auto catalogo = std::make_shared<CatalogoCanalesTv>();
    catalogo->canales = fusionarCanales(std::move(listas));
    catalogo->canales.shrink_to_fit();
    catalogo->nombresNormalizados.reserve(catalogo->canales.size());
    for (const CanalTv &c : catalogo->canales)
        catalogo->nombresNormalizados.push_back(m3u::normalizarTexto(c.nombre));
    return catalogo;
}

std::vector<std::uint32_t> ordenAleatorio(size_t n)
{
    std::vector<std::uint32_t> orden(n);
    std::iota(orden.begin(), orden.end(), 0u);
    std::random_device semilla;
    std::seed_seq secuencia{semilla(), semilla(), semilla(), semilla()};
    std::mt19937_64 generador(secuencia);
    std::shuffle(orden.begin(), orden.end(), generador);
    return orden;
}

std::vector<std::uint32_t> filtrar(const ListaCanalesTv &lista, const QString &texto)
{
    std::vector<std::uint32_t> posiciones;
    const QByteArray utf8 = texto.toUtf8();
    const std::string consulta =
        m3u::normalizarTexto(m3u::recortar(std::string_view(utf8.constData(), size_t(utf8.size()))));
    posiciones.reserve(lista.orden.size());
    for (size_t i = 0; i < lista.orden.size(); ++i) {
        if (consulta.empty()
            || lista.catalogo->nombresNormalizados[lista.orden[i]].find(consulta) != std::string::npos)
            posiciones.push_back(std::uint32_t(i));
    }
    return posiciones;
}

} // namespace canales

namespace {
ListaCanalesTv &enMemoria()
{
    static ListaCanalesTv lista;
    return lista;
}
} // namespace

const ListaCanalesTv &CanalesTvEnMemoria::lista() { return enMemoria(); }

void CanalesTvEnMemoria::guardar(ListaCanalesTv lista) { enMemoria() = std::move(lista); }

void CanalesTvEnMemoria::vaciar()
{
    enMemoria() = {};
    Q_EMIT avisos()->vaciada();
}

CanalesTvEnMemoria *CanalesTvEnMemoria::avisos()
{
    static CanalesTvEnMemoria *instancia = new CanalesTvEnMemoria();
    return instancia;
}

void CanalesTvEnMemoria::install()
{
    static const bool instalado = [] {
        VextoSourceService::addCacheListener([] { CanalesTvEnMemoria::vaciar(); });
        return true;
    }();
    Q_UNUSED(instalado);
}

} // namespace vexto
