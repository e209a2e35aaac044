#include "canales_tv.h"

#include "m3u.h"
#include "source_service.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace vexto {

namespace {

// Open-addressing table from text to a number. The keys are views of text
// that outlives the table (the parsed playlists, or the key store below);
// nothing is allocated per entry.
class TablaTexto
{
public:
    static constexpr std::uint32_t kNinguno = 0xFFFFFFFFu;

    explicit TablaTexto(size_t previstos)
    {
        size_t capacidad = 16;
        while (capacidad < previstos * 2)
            capacidad *= 2;
        m_entradas.resize(capacidad);
        m_mascara = capacidad - 1;
    }

    // Keyed by the process's random seed: a playlist cannot be made of keys
    // that all land in one probe run.
    static std::uint64_t hash(std::string_view clave)
    {
        return qHash(QByteArrayView(clave.data(), qsizetype(clave.size())), QHashSeed::globalSeed());
    }

    // The value stored under clave, or kNinguno.
    std::uint32_t buscar(std::string_view clave, std::uint64_t h) const
    {
        for (size_t i = h & m_mascara;; i = (i + 1) & m_mascara) {
            const Entrada &e = m_entradas[i];
            if (e.valor == kNinguno)
                return kNinguno;
            if (e.hash == h && e.clave == clave)
                return e.valor;
        }
    }
    // The slot's value for clave: inserted with `valor` when missing.
    // Returns true when it was inserted.
    bool insertar(std::string_view clave, std::uint64_t h, std::uint32_t valor)
    {
        return poner(clave, h, valor, false);
    }
    void asignar(std::string_view clave, std::uint64_t h, std::uint32_t valor) { poner(clave, h, valor, true); }

private:
    struct Entrada
    {
        std::uint64_t hash = 0;
        std::string_view clave;
        std::uint32_t valor = kNinguno;
    };

    bool poner(std::string_view clave, std::uint64_t h, std::uint32_t valor, bool reemplazar)
    {
        if ((m_usadas + 1) * 2 > m_entradas.size())
            crecer();
        for (size_t i = h & m_mascara;; i = (i + 1) & m_mascara) {
            Entrada &e = m_entradas[i];
            if (e.valor == kNinguno) {
                e = Entrada{h, clave, valor};
                ++m_usadas;
                return true;
            }
            if (e.hash == h && e.clave == clave) {
                if (reemplazar)
                    e.valor = valor;
                return false;
            }
        }
    }
    void crecer()
    {
        std::vector<Entrada> viejas(m_entradas.size() * 2);
        viejas.swap(m_entradas);
        m_mascara = m_entradas.size() - 1;
        m_usadas = 0;
        for (const Entrada &e : viejas)
            if (e.valor != kNinguno)
                poner(e.clave, e.hash, e.valor, false);
    }

    std::vector<Entrada> m_entradas;
    size_t m_mascara = 0;
    size_t m_usadas = 0;
};

// Keeps computed keys at stable addresses for the life of one merge.
class AlmacenClaves
{
public:
    std::string_view guardar(std::string_view texto)
    {
        if (texto.size() > kBloque)
            return m_grandes.emplace_back(texto);
        if (m_bloques.empty() || m_usado + texto.size() > kBloque) {
            m_bloques.push_back(std::make_unique<char[]>(kBloque));
            m_usado = 0;
        }
        char *destino = m_bloques.back().get() + m_usado;
        std::memcpy(destino, texto.data(), texto.size());
        m_usado += texto.size();
        return {destino, texto.size()};
    }

private:
    static constexpr size_t kBloque = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> m_bloques;
    std::deque<std::string> m_grandes;
    size_t m_usado = 0;
};

// Set of pairs of numbers, open addressing; nothing is allocated per entry.
class ConjuntoPares
{
public:
    explicit ConjuntoPares(size_t previstos)
    {
        size_t capacidad = 16;
        while (capacidad < previstos * 2)
            capacidad *= 2;
        m_entradas.assign(capacidad, kVacia);
        m_mascara = capacidad - 1;
    }

    // True when the pair was not there yet.
    bool insertar(std::uint32_t a, std::uint32_t b)
    {
        if ((m_usadas + 1) * 2 > m_entradas.size())
            crecer();
        return poner((std::uint64_t(a) << 32) | b);
    }

private:
    static constexpr std::uint64_t kVacia = ~std::uint64_t(0); // (kNinguno, kNinguno) never occurs

    static std::uint64_t mezclar(std::uint64_t x)
    {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDULL;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ULL;
        return x ^ (x >> 33);
    }
    bool poner(std::uint64_t clave)
    {
        for (size_t i = mezclar(clave) & m_mascara;; i = (i + 1) & m_mascara) {
            if (m_entradas[i] == clave)
                return false;
            if (m_entradas[i] == kVacia) {
                m_entradas[i] = clave;
                ++m_usadas;
                return true;
            }
        }
    }
    void crecer()
    {
        std::vector<std::uint64_t> viejas(m_entradas.size() * 2, kVacia);
        viejas.swap(m_entradas);
        m_mascara = m_entradas.size() - 1;
        m_usadas = 0;
        for (const std::uint64_t clave : viejas)
            if (clave != kVacia)
                poner(clave);
    }

    std::vector<std::uint64_t> m_entradas;
    size_t m_mascara = 0;
    size_t m_usadas = 0;
};

// A channel of the result while the merge runs. It points into the parsed
// playlists, which stay where they are until the result is built.
struct Fusionado
{
    const CanalTv *base;             // the channel that started it (its name stays)
    std::string_view tvgId;
    std::string_view logo;
    std::string_view claveNombre;    // normalizarTexto(nombre) when nombreNormalizado is set
    bool nombreNormalizado = false;
    std::vector<const FuenteTv *> fuentes;
    std::uint32_t grupo = TablaTexto::kNinguno;       // name groups it is in (see fusionar)
    std::uint32_t otrosGrupos = TablaTexto::kNinguno;
    std::string_view grupoCanal;                      // the group-title it shows under
};

// True when limpiarNombreCanal leaves this already cleaned name unchanged:
// nothing to strip and white space already collapsed.
bool sinNadaQueLimpiar(std::string_view nombre)
{
    return nombre.find_first_of("([\xE2") == std::string_view::npos;
}

// True when the text has no white space to collapse: only single ASCII
// spaces, none at the ends.
bool espaciosSimples(std::string_view t)
{
    return t.find_first_of("\t\n\v\f\r\xC2\xE1\xE2\xE3\xEF") == std::string_view::npos
           && t.find("  ") == std::string_view::npos && (t.empty() || (t.front() != ' ' && t.back() != ' '));
}

// How often a long step asks whether to stop: rare enough to cost nothing.
constexpr size_t kPasosEntrePreguntas = 4096;

// For each channel C of each playlist, in order:
//  - the existing channel E is the one registered under the first of C's
//    addresses that is registered at all; else, when C has an id key, the one
//    under it; else, when C has a name key, among the channels under that name:
//    the only one when C has no id key, or the only one without a tvg-id when
//    it has one;
//  - without E, C becomes a new channel with those of its addresses not seen
//    yet (none left: C is dropped) and is registered under its keys;
//  - with E, E takes C's tvg-id, logo and group where its own are empty, is
//    registered under C's id key (replacing) and name key, and gets C's
//    addresses not seen yet. E keeps its own name.
// The result points into `listas` and `claves`; `conGrupo`, when given, gets
// the channels in the order they took their group. Returns false, with a
// partial result, when `parar` asked to stop.
bool fusionar(const std::vector<std::vector<CanalTv>> &listas, AlmacenClaves &claves,
              std::vector<Fusionado> &resultado, const canales::DebeParar &parar,
              std::vector<std::uint32_t> *conGrupo = nullptr)
{
    size_t total = 0;
    for (const auto &lista : listas)
        total += lista.size();

    constexpr std::uint32_t kNinguno = TablaTexto::kNinguno;
    resultado.clear();
    resultado.reserve(total);
    TablaTexto porDireccion(total);
    TablaTexto porId(total);
    TablaTexto porNombre(total); // name key -> its group
    // The channels under one name key, counted so that choosing among them
    // never walks them: a playlist where every entry has the same name (or
    // none) stays linear.
    struct Grupo
    {
        std::uint32_t miembros = 0;
        std::uint32_t primero = kNinguno; // the only member when miembros == 1
        std::uint32_t sinId = 0;          // members whose tvg-id is empty
        std::uint32_t xorSinId = 0;       // of their indices: the only one when sinId == 1
    };
    std::vector<Grupo> grupos;
    grupos.reserve(total);
    // A channel is in the group of its first name key (Fusionado::grupo) and
    // in those of the names merged into it later, linked from
    // Fusionado::otrosGrupos: a channel that takes a tvg-id leaves the sinId
    // count of each. The memberships of channels in more than one group are
    // also kept in a set, so that "already there?" never walks a list.
    struct Pertenencia
    {
        std::uint32_t grupo;
        std::uint32_t siguiente;
    };
    std::vector<Pertenencia> pertenencias;
    ConjuntoPares miembros(total / 4); // (group, channel)

    const auto anotar = [&](std::uint32_t grupo, std::uint32_t indice) {
        Fusionado &f = resultado[indice];
        if (f.grupo == kNinguno) {
            f.grupo = grupo;
        } else {
            if (f.grupo == grupo)
                return;
            if (f.otrosGrupos == kNinguno)
                miembros.insertar(f.grupo, indice);
            if (!miembros.insertar(grupo, indice))
                return;
            pertenencias.push_back({grupo, f.otrosGrupos});
            f.otrosGrupos = std::uint32_t(pertenencias.size() - 1);
        }
        Grupo &g = grupos[grupo];
        if (g.miembros++ == 0)
            g.primero = indice;
        if (f.tvgId.empty()) {
            ++g.sinId;
            g.xorSinId ^= indice;
        }
    };
    const auto tomarId = [&](std::uint32_t indice, std::string_view tvgId) {
        Fusionado &f = resultado[indice];
        f.tvgId = tvgId;
        const auto salir = [&](std::uint32_t grupo) {
            Grupo &g = grupos[grupo];
            --g.sinId;
            g.xorSinId ^= indice;
        };
        if (f.grupo != kNinguno)
            salir(f.grupo);
        for (std::uint32_t p = f.otrosGrupos; p != kNinguno; p = pertenencias[p].siguiente)
            salir(pertenencias[p].grupo);
    };

    std::string id;
    std::string nombre;
    std::vector<std::uint64_t> hDirecciones;
    size_t pasos = 0;
    for (const auto &lista : listas) {
        for (const CanalTv &c : lista) {
            if (parar && ++pasos % kPasosEntrePreguntas == 0 && parar())
                return false;
            id = canales::claveId(c.tvgId);
            bool normalizado = sinNadaQueLimpiar(c.nombre);
            if (normalizado) {
                nombre = m3u::normalizarTexto(c.nombre);
                if (!espaciosSimples(nombre)) {
                    nombre = m3u::colapsarEspacios(nombre);
                    normalizado = false;
                }
            } else {
                nombre = canales::claveNombre(c.nombre);
            }
            const std::uint64_t hId = id.empty() ? 0 : TablaTexto::hash(id);
            const std::uint64_t hNombre = nombre.empty() ? 0 : TablaTexto::hash(nombre);

            std::uint32_t existente = kNinguno;
            hDirecciones.clear();
            for (const FuenteTv &f : c.fuentes) {
                hDirecciones.push_back(TablaTexto::hash(f.url));
                if (existente == kNinguno)
                    existente = porDireccion.buscar(f.url, hDirecciones.back());
            }
            if (existente == kNinguno && !id.empty())
                existente = porId.buscar(id, hId);
            std::uint32_t grupo = nombre.empty() ? kNinguno : porNombre.buscar(nombre, hNombre);
            if (existente == kNinguno && grupo != kNinguno) {
                const Grupo &g = grupos[grupo];
                if (id.empty() && g.miembros == 1)
                    existente = g.primero;
                else if (!id.empty() && g.sinId == 1)
                    existente = g.xorSinId;
            }
            // Registers a channel under C's name key.
            const auto anotarNombre = [&](std::uint32_t indice) {
                if (nombre.empty())
                    return;
                if (grupo == kNinguno) {
                    grupo = std::uint32_t(grupos.size());
                    grupos.emplace_back();
                    porNombre.insertar(claves.guardar(nombre), hNombre, grupo);
                }
                anotar(grupo, indice);
            };

            if (existente == kNinguno) {
                const auto indice = std::uint32_t(resultado.size());
                Fusionado nuevo{&c, c.tvgId, c.logo, {}, normalizado, {}};
                for (size_t k = 0; k < c.fuentes.size(); ++k)
                    if (porDireccion.insertar(c.fuentes[k].url, hDirecciones[k], indice))
                        nuevo.fuentes.push_back(&c.fuentes[k]);
                if (nuevo.fuentes.empty())
                    continue;
                if (normalizado)
                    nuevo.claveNombre = claves.guardar(nombre);
                nuevo.grupoCanal = c.grupo;
                resultado.push_back(std::move(nuevo));
                if (conGrupo && !c.grupo.empty())
                    conGrupo->push_back(indice);
                if (!id.empty())
                    porId.asignar(claves.guardar(id), hId, indice);
                anotarNombre(indice);
                continue;
            }

            if (resultado[existente].tvgId.empty() && !c.tvgId.empty())
                tomarId(existente, c.tvgId);
            if (!id.empty())
                porId.asignar(claves.guardar(id), hId, existente);
            anotarNombre(existente);
            Fusionado &e = resultado[existente];
            if (e.logo.empty() && !c.logo.empty())
                e.logo = c.logo;
            if (e.grupoCanal.empty() && !c.grupo.empty()) {
                e.grupoCanal = c.grupo;
                if (conGrupo)
                    conGrupo->push_back(existente);
            }
            for (size_t k = 0; k < c.fuentes.size(); ++k)
                if (porDireccion.insertar(c.fuentes[k].url, hDirecciones[k], existente))
                    e.fuentes.push_back(&c.fuentes[k]);
        }
    }
    return true;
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
        return espaciosSimples(normalizado) ? normalizado : m3u::colapsarEspacios(normalizado);
    }
    return m3u::colapsarEspacios(m3u::normalizarTexto(m3u::limpiarNombreCanal(nombre)));
}

std::vector<CanalTv> fusionarCanales(std::vector<std::vector<CanalTv>> listas)
{
    AlmacenClaves claves;
    std::vector<Fusionado> fusionados;
    fusionar(listas, claves, fusionados, {});
    std::vector<CanalTv> canales;
    for (const Fusionado &f : fusionados) {
        CanalTv canal;
        canal.tvgId.assign(f.tvgId);
        canal.logo.assign(f.logo);
        canal.grupo.assign(f.grupoCanal);
        canal.nombre = f.base->nombre;
        for (const FuenteTv *fuente : f.fuentes)
            canal.fuentes.push_back(*fuente);
        canales.push_back(std::move(canal));
    }
    return canales;
}

CatalogoCanalesTvPtr construirCatalogo(const QStringList &textos, const DebeParar &pararPedido)
{
    // Once told to stop, stays stopped, whatever the predicate says later.
    bool parado = false;
    DebeParar parar;
    if (pararPedido)
        parar = [&] { return parado = parado || pararPedido(); };
    std::vector<std::vector<CanalTv>> listas;
    listas.reserve(size_t(textos.size()));
    size_t bytes = 0;
    for (const QString &texto : textos) {
        const QByteArray utf8 = texto.toUtf8();
        bytes += size_t(utf8.size());
        listas.push_back(m3u::parsearM3u(std::string_view(utf8.constData(), size_t(utf8.size())), parar));
        if (parado || (parar && parar()))
            return nullptr;
    }
    auto catalogo = std::make_shared<CatalogoCanalesTv>();
    {
        AlmacenClaves claves;
        std::vector<Fusionado> fusionados;
        std::vector<std::uint32_t> conGrupo;
        if (!fusionar(listas, claves, fusionados, parar, &conGrupo))
            return nullptr;
        catalogo->reservar(fusionados.size(), bytes);
        // One group per folded name ("Sport" and "SPORT" are one chip), in
        // the order channels took them.
        std::vector<std::uint32_t> grupoDe(fusionados.size(), CatalogoCanalesTv::kSinGrupo);
        {
            // Channels share a few spellings: each is folded once.
            TablaTexto porGrafia(64);
            TablaTexto porGrupo(64);
            for (const std::uint32_t indice : conGrupo) {
                const std::string_view grupo = fusionados[indice].grupoCanal;
                const std::uint64_t hGrafia = TablaTexto::hash(grupo);
                std::uint32_t g = porGrafia.buscar(grupo, hGrafia);
                if (g == TablaTexto::kNinguno) {
                    const std::string clave = m3u::normalizarTexto(grupo);
                    const std::uint64_t h = TablaTexto::hash(clave);
                    g = porGrupo.buscar(clave, h);
                    if (g == TablaTexto::kNinguno) {
                        g = catalogo->agregarGrupo(grupo);
                        porGrupo.insertar(claves.guardar(clave), h, g);
                    }
                    porGrafia.insertar(grupo, hGrafia, g);
                }
                grupoDe[indice] = g;
            }
        }
        std::string normalizado;
        size_t pasos = 0;
        for (size_t i = 0; i < fusionados.size(); ++i) {
            const Fusionado &f = fusionados[i];
            if (parar && ++pasos % kPasosEntrePreguntas == 0 && parar())
                return nullptr;
            std::string_view plegado = f.claveNombre;
            if (!f.nombreNormalizado || plegado.empty()) {
                normalizado = m3u::normalizarTexto(f.base->nombre);
                plegado = normalizado;
            }
            catalogo->agregar(f.tvgId, f.base->nombre, f.logo, plegado, f.fuentes, grupoDe[i]);
        }
    }
    catalogo->cerrar();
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
            || lista.catalogo->nombreNormalizado(lista.orden[i]).find(consulta) != std::string_view::npos)
            posiciones.push_back(std::uint32_t(i));
    }
    return posiciones;
}

ListaCanalesTv listaDelChip(const ListaCanalesTv &lista, const ChipCanalesTv &chip,
                            const std::vector<std::uint32_t> &favoritos)
{
    ListaCanalesTv out;
    out.catalogo = lista.catalogo;
    if (!lista.catalogo)
        return out;
    switch (chip.tipo) {
    case ChipCanalesTv::Tipo::Todos:
        out.orden = lista.orden;
        break;
    case ChipCanalesTv::Tipo::Favoritos:
        for (const std::uint32_t i : favoritos)
            if (i < lista.catalogo->size())
                out.orden.push_back(i);
        break;
    case ChipCanalesTv::Tipo::Grupo:
        for (const std::uint32_t i : lista.orden)
            if (lista.catalogo->grupoDe(i) == chip.grupo)
                out.orden.push_back(i);
        break;
    }
    return out;
}

FavoritosEnCatalogo buscarFavoritos(const CatalogoCanalesTv &catalogo, const std::vector<ClaveFavoritoTv> &favoritos)
{
    FavoritosEnCatalogo out;
    out.marcado.assign(catalogo.size(), 0);
    out.porId.assign(favoritos.size(), 0);
    if (favoritos.empty())
        return out;
    // Keyed by the favourites (a few), so the catalogue is walked once.
    std::unordered_map<std::string, std::vector<std::uint32_t>> porId, porDireccion;
    for (size_t f = 0; f < favoritos.size(); ++f) {
        if (!favoritos[f].tvgId.empty())
            porId[favoritos[f].tvgId].push_back(std::uint32_t(f));
        if (!favoritos[f].url.empty())
            porDireccion[favoritos[f].url].push_back(std::uint32_t(f));
    }
    std::vector<std::vector<std::uint32_t>> conId(favoritos.size());
    std::vector<std::uint32_t> conDireccion(favoritos.size(), TablaTexto::kNinguno);
    std::string clave, direccion;
    for (size_t i = 0; i < catalogo.size(); ++i) {
        if (!porId.empty() && !catalogo.tvgId(i).empty()) {
            clave = claveId(catalogo.tvgId(i));
            if (const auto it = porId.find(clave); it != porId.end())
                for (const std::uint32_t f : it->second)
                    conId[f].push_back(std::uint32_t(i));
        }
        if (porDireccion.empty())
            continue;
        for (size_t k = 0; k < catalogo.totalFuentes(i); ++k) {
            direccion.assign(catalogo.direccion(i, k));
            if (const auto it = porDireccion.find(direccion); it != porDireccion.end())
                for (const std::uint32_t f : it->second)
                    if (conDireccion[f] == TablaTexto::kNinguno)
                        conDireccion[f] = std::uint32_t(i);
        }
    }
    const auto marcar = [&out](std::uint32_t i) {
        if (!out.marcado[i]) {
            out.marcado[i] = 1;
            out.orden.push_back(i);
        }
    };
    for (size_t f = 0; f < favoritos.size(); ++f) {
        if (!conId[f].empty()) {
            out.porId[f] = 1;
            for (const std::uint32_t i : conId[f])
                marcar(i);
        } else if (conDireccion[f] != TablaTexto::kNinguno) {
            marcar(conDireccion[f]);
        }
    }
    return out;
}

bool nombraCanal(const ClaveFavoritoTv &favorito, bool porId, const CatalogoCanalesTv &catalogo, size_t i)
{
    if (porId)
        return !catalogo.tvgId(i).empty() && claveId(catalogo.tvgId(i)) == favorito.tvgId;
    for (size_t k = 0; k < catalogo.totalFuentes(i); ++k)
        if (catalogo.direccion(i, k) == favorito.url)
            return true;
    return false;
}

} // namespace canales

CatalogoCanalesTv::Tramo CatalogoCanalesTv::guardar(std::string_view t)
{
    Tramo tramo{std::uint32_t(m_texto.size()), std::uint32_t(t.size())};
    m_texto.append(t);
    return tramo;
}

void CatalogoCanalesTv::reservar(size_t canales, size_t bytes)
{
    m_canales.reserve(canales);
    m_fuentes.reserve(canales + canales / 4);
    m_texto.reserve(bytes);
}

std::uint32_t CatalogoCanalesTv::agregarGrupo(std::string_view nombre)
{
    m_grupos.push_back(guardar(nombre));
    return std::uint32_t(m_grupos.size() - 1);
}

void CatalogoCanalesTv::agregar(std::string_view tvgId, std::string_view nombre, std::string_view logo,
                                std::string_view normalizado, const std::vector<const FuenteTv *> &fuentes,
                                std::uint32_t grupo)
{
    Registro r;
    r.grupo = grupo;
    r.tvgId = guardar(tvgId);
    r.nombre = guardar(nombre);
    r.logo = guardar(logo);
    r.normalizado = normalizado == nombre ? r.nombre : guardar(normalizado);
    r.primeraFuente = std::uint32_t(m_fuentes.size());
    r.fuentes = std::uint32_t(fuentes.size());
    for (const FuenteTv *f : fuentes) {
        Fuente fuente;
        fuente.url = guardar(f->url);
        fuente.primerHeader = std::uint32_t(m_headers.size());
        fuente.headers = std::uint32_t(f->headers.size());
        for (const auto &[k, v] : f->headers)
            m_headers.push_back(Header{guardar(k), guardar(v)});
        m_fuentes.push_back(fuente);
    }
    m_canales.push_back(r);
}

void CatalogoCanalesTv::agregar(const CanalTv &canal)
{
    std::vector<const FuenteTv *> fuentes;
    for (const FuenteTv &f : canal.fuentes)
        fuentes.push_back(&f);
    std::uint32_t grupo = kSinGrupo;
    if (!canal.grupo.empty()) {
        const std::string clave = m3u::normalizarTexto(canal.grupo);
        for (size_t g = 0; g < m_grupos.size() && grupo == kSinGrupo; ++g)
            if (m3u::normalizarTexto(texto(m_grupos[g])) == clave)
                grupo = std::uint32_t(g);
        if (grupo == kSinGrupo)
            grupo = agregarGrupo(canal.grupo);
    }
    agregar(canal.tvgId, canal.nombre, canal.logo, m3u::normalizarTexto(canal.nombre), fuentes, grupo);
}

void CatalogoCanalesTv::cerrar()
{
    m_texto.shrink_to_fit();
    m_canales.shrink_to_fit();
    m_fuentes.shrink_to_fit();
    m_headers.shrink_to_fit();
    m_grupos.shrink_to_fit();
}

CanalTv CatalogoCanalesTv::canal(size_t i) const
{
    const Registro &r = m_canales[i];
    CanalTv c;
    c.tvgId.assign(texto(r.tvgId));
    c.nombre.assign(texto(r.nombre));
    c.logo.assign(texto(r.logo));
    if (r.grupo != kSinGrupo)
        c.grupo.assign(texto(m_grupos[r.grupo]));
    for (std::uint32_t k = 0; k < r.fuentes; ++k) {
        const Fuente &f = m_fuentes[r.primeraFuente + k];
        FuenteTv fuente;
        fuente.url.assign(texto(f.url));
        for (std::uint32_t h = 0; h < f.headers; ++h) {
            const Header &header = m_headers[f.primerHeader + h];
            fuente.headers.emplace_back(std::string(texto(header.clave)), std::string(texto(header.valor)));
        }
        c.fuentes.push_back(std::move(fuente));
    }
    return c;
}

namespace {
ListaCanalesTv &enMemoria()
{
    static ListaCanalesTv lista;
    return lista;
}
std::atomic<quint64> generacionEnMemoria{1};
} // namespace

const ListaCanalesTv &CanalesTvEnMemoria::lista() { return enMemoria(); }

quint64 CanalesTvEnMemoria::generacion() { return generacionEnMemoria.load(std::memory_order_acquire); }

bool CanalesTvEnMemoria::guardar(ListaCanalesTv lista, quint64 generacion)
{
    if (generacion != CanalesTvEnMemoria::generacion())
        return false;
    enMemoria() = std::move(lista);
    return true;
}

void CanalesTvEnMemoria::vaciar()
{
    generacionEnMemoria.fetch_add(1, std::memory_order_acq_rel);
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
