#include "canales_tv.h"

#include "m3u.h"
#include "source_service.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <cstring>
#include <deque>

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

    static std::uint64_t hash(std::string_view clave) { return std::hash<std::string_view>{}(clave); }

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
// The result points into `listas` and `claves`.
std::vector<Fusionado> fusionar(const std::vector<std::vector<CanalTv>> &listas, AlmacenClaves &claves)
{
    size_t total = 0;
    for (const auto &lista : listas)
        total += lista.size();

    std::vector<Fusionado> resultado;
    resultado.reserve(total);
    TablaTexto porDireccion(total);
    TablaTexto porId(total);
    TablaTexto porNombre(total); // name key -> first node of its list
    // Lists of channels by name key, as linked nodes; their order never matters.
    struct Nodo
    {
        std::uint32_t canal;
        std::uint32_t siguiente;
    };
    std::vector<Nodo> nodos;
    nodos.reserve(total + total / 4);
    constexpr std::uint32_t kNinguno = TablaTexto::kNinguno;

    std::string id;
    std::string nombre;
    for (const auto &lista : listas) {
        for (const CanalTv &c : lista) {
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
            for (const FuenteTv &f : c.fuentes) {
                existente = porDireccion.buscar(f.url, TablaTexto::hash(f.url));
                if (existente != kNinguno)
                    break;
            }
            if (existente == kNinguno && !id.empty())
                existente = porId.buscar(id, hId);
            const std::uint32_t cabeza = nombre.empty() ? kNinguno : porNombre.buscar(nombre, hNombre);
            if (existente == kNinguno && cabeza != kNinguno) {
                std::uint32_t elegido = kNinguno;
                int cuantos = 0;
                for (std::uint32_t n = cabeza; n != kNinguno; n = nodos[n].siguiente) {
                    if (id.empty() || resultado[nodos[n].canal].tvgId.empty()) {
                        elegido = nodos[n].canal;
                        ++cuantos;
                    }
                }
                if (cuantos == 1)
                    existente = elegido;
            }
            // Adds a channel to the list of C's name key unless it is there.
            const auto anotarNombre = [&](std::uint32_t indice) {
                if (nombre.empty())
                    return;
                for (std::uint32_t n = cabeza; n != kNinguno; n = nodos[n].siguiente)
                    if (nodos[n].canal == indice)
                        return;
                nodos.push_back({indice, cabeza});
                const auto nodo = std::uint32_t(nodos.size() - 1);
                if (cabeza == kNinguno)
                    porNombre.insertar(claves.guardar(nombre), hNombre, nodo);
                else
                    porNombre.asignar(nombre, hNombre, nodo); // the stored key text stays
            };

            if (existente == kNinguno) {
                const auto indice = std::uint32_t(resultado.size());
                Fusionado nuevo{&c, c.tvgId, c.logo, {}, normalizado, {}};
                for (const FuenteTv &f : c.fuentes)
                    if (porDireccion.insertar(f.url, TablaTexto::hash(f.url), indice))
                        nuevo.fuentes.push_back(&f);
                if (nuevo.fuentes.empty())
                    continue;
                if (normalizado)
                    nuevo.claveNombre = claves.guardar(nombre);
                resultado.push_back(std::move(nuevo));
                if (!id.empty())
                    porId.asignar(claves.guardar(id), hId, indice);
                anotarNombre(indice);
                continue;
            }

            Fusionado &e = resultado[existente];
            if (e.tvgId.empty() && !c.tvgId.empty())
                e.tvgId = c.tvgId;
            if (!id.empty())
                porId.asignar(claves.guardar(id), hId, existente);
            anotarNombre(existente);
            if (e.logo.empty() && !c.logo.empty())
                e.logo = c.logo;
            for (const FuenteTv &f : c.fuentes)
                if (porDireccion.insertar(f.url, TablaTexto::hash(f.url), existente))
                    e.fuentes.push_back(&f);
        }
    }
    return resultado;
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
    std::vector<CanalTv> canales;
    for (const Fusionado &f : fusionar(listas, claves)) {
        CanalTv canal;
        canal.tvgId.assign(f.tvgId);
        canal.logo.assign(f.logo);
        canal.nombre = f.base->nombre;
        for (const FuenteTv *fuente : f.fuentes)
            canal.fuentes.push_back(*fuente);
        canales.push_back(std::move(canal));
    }
    return canales;
}

CatalogoCanalesTvPtr construirCatalogo(const QStringList &textos)
{
    std::vector<std::vector<CanalTv>> listas;
    listas.reserve(size_t(textos.size()));
    size_t bytes = 0;
    for (const QString &texto : textos) {
        const QByteArray utf8 = texto.toUtf8();
        bytes += size_t(utf8.size());
        listas.push_back(m3u::parsearM3u(std::string_view(utf8.constData(), size_t(utf8.size()))));
    }
    auto catalogo = std::make_shared<CatalogoCanalesTv>();
    {
        AlmacenClaves claves;
        const std::vector<Fusionado> fusionados = fusionar(listas, claves);
        catalogo->reservar(fusionados.size(), bytes);
        std::string normalizado;
        for (const Fusionado &f : fusionados) {
            std::string_view plegado = f.claveNombre;
            if (!f.nombreNormalizado || plegado.empty()) {
                normalizado = m3u::normalizarTexto(f.base->nombre);
                plegado = normalizado;
            }
            catalogo->agregar(f.tvgId, f.base->nombre, f.logo, plegado, f.fuentes);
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

void CatalogoCanalesTv::agregar(std::string_view tvgId, std::string_view nombre, std::string_view logo,
                                std::string_view normalizado, const std::vector<const FuenteTv *> &fuentes)
{
    Registro r;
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
    agregar(canal.tvgId, canal.nombre, canal.logo, m3u::normalizarTexto(canal.nombre), fuentes);
}

void CatalogoCanalesTv::cerrar()
{
    m_texto.shrink_to_fit();
    m_canales.shrink_to_fit();
    m_fuentes.shrink_to_fit();
    m_headers.shrink_to_fit();
}

CanalTv CatalogoCanalesTv::canal(size_t i) const
{
    const Registro &r = m_canales[i];
    CanalTv c;
    c.tvgId.assign(texto(r.tvgId));
    c.nombre.assign(texto(r.nombre));
    c.logo.assign(texto(r.logo));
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
