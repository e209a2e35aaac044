/*
 * Builds, stores and queries a TV programme guide. The builder collects channels, names and
 * programmes, with texts packed into fixed-size blocks, and terminar() sorts them, settles the end
 * times and hands over an indexed guide. That guide keeps each channel's programmes in one run,
 * ordered and without overlaps, which the time queries need for their bisections. The stored form
 * is a memory image closed by a CRC, and reading it back checks those same rules before any query
 * can run. The free functions at the end match catalogue channels to guide channels and collect
 * guide addresses from playlist headers.
 */
#include "guia_programas.h"

#include "canales_tv.h"
#include "m3u.h"

#include <QIODevice>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace vexto {

static_assert(std::endian::native == std::endian::little, "the stored guide is written in memory order");

namespace {

// Marks a text that came with its enIdioma flag set. terminar() uses it to choose between
// duplicates and then clears it, because largo is a plain length everywhere else.
constexpr std::uint32_t kBitIdioma = 0x8000'0000u; // in Tramo::largo while building
// kNunca and kSiempre are the starting values of the per-channel minimum and maximum in Estado:
// nothing seen after the window, and nothing seen before it.
constexpr std::int64_t kNunca = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSiempre = std::numeric_limits<std::int64_t>::min();

// Stored form: magic, version, then the fields below. A change of layout
// changes the version, and an older file is simply read again from the guide.
constexpr char kMagia[8] = {'V', 'X', 'G', 'U', 'I', 'A', '\r', '\n'};
constexpr std::uint32_t kVersion = 1;

bool esHttp(std::string_view url)
{
    auto empieza = [&](std::string_view p) {
        if (url.size() < p.size())
            return false;
        for (size_t i = 0; i < p.size(); ++i)
            if ((url[i] | 0x20) != p[i])
                return false;
        return true;
    };
    return (empieza("http://") && url.size() > 7) || (empieza("https://") && url.size() > 8);
}

// Writes and reads plain values, keeping the CRC of everything that passed.
class Escritor
{
public:
    explicit Escritor(QIODevice &d) : m_d(d) {}
    bool bytes(const void *p, size_t n)
    {
        const auto *c = static_cast<const char *>(p);
        while (n > 0) {
            // zlib's crc32() takes a 32-bit length, so large arrays go through in pieces of at
            // most 1 GiB.
            const unsigned trozo = unsigned(std::min<size_t>(n, 1u << 30));
            m_crc = crc32(m_crc, reinterpret_cast<const Bytef *>(c), trozo);
            if (m_d.write(c, qint64(trozo)) != qint64(trozo))
                return false;
            c += trozo;
            n -= trozo;
        }
        return true;
    }
    template <typename T>
    bool valor(T v) { return bytes(&v, sizeof v); }
    // Goes straight to the device and not through bytes(), so the sum does not include itself.
    bool crc() { const std::uint32_t c = std::uint32_t(m_crc); return m_d.write(reinterpret_cast<const char *>(&c), 4) == 4; }

private:
    QIODevice &m_d;
    uLong m_crc = crc32(0, nullptr, 0);
};

// Mirror of Escritor: values must be read in the order they were written, and a short read is a
// failure.
class Lector
{
public:
    explicit Lector(QIODevice &d) : m_d(d) {}
    bool bytes(void *p, size_t n)
    {
        auto *c = static_cast<char *>(p);
        while (n > 0) {
            const unsigned trozo = unsigned(std::min<size_t>(n, 1u << 30));
            if (m_d.read(c, qint64(trozo)) != qint64(trozo))
                return false;
            m_crc = crc32(m_crc, reinterpret_cast<const Bytef *>(c), trozo);
            c += trozo;
            n -= trozo;
        }
        return true;
    }
    template <typename T>
    bool valor(T &v) { return bytes(&v, sizeof v); }
    // Reads the stored sum past bytes(), so m_crc still covers only what came before it. Call it
    // after the last field.
    bool crcCorrecto()
    {
        std::uint32_t c = 0;
        return m_d.read(reinterpret_cast<char *>(&c), 4) == 4 && c == std::uint32_t(m_crc);
    }
    // Bytes left when the device knows its size; -1 otherwise.
    qint64 restantes() const { return m_d.isSequential() ? -1 : m_d.size() - m_d.pos(); }

private:
    QIODevice &m_d;
    uLong m_crc = crc32(0, nullptr, 0);
};

// Written as one piece. The fields add up to 24 bytes and fall on their natural alignment, so
// there is no padding between them.
struct CabeceraFija
{
    char magia[8];
    std::uint32_t version;
    std::uint32_t bytesClave;
    std::int64_t creadaMs;
};

// The key length is limited to 1 MiB before the buffer is allocated, since at this point the CRC
// has not vouched for anything.
std::optional<GuiaProgramas::Cabecera> leerCabeceraCon(Lector &l)
{
    CabeceraFija f{};
    if (!l.valor(f) || std::memcmp(f.magia, kMagia, sizeof kMagia) != 0 || f.version != kVersion
        || f.bytesClave > 1u << 20)
        return std::nullopt;
    QByteArray clave(qsizetype(f.bytesClave), Qt::Uninitialized);
    if (!l.bytes(clave.data(), size_t(clave.size())))
        return std::nullopt;
    return GuiaProgramas::Cabecera{QString::fromUtf8(clave), f.creadaMs};
}

} // namespace

// ---- GuiaProgramas ------------------------------------------------------------

ProgramaTv GuiaProgramas::vista(const Programa &p) const
{
    ProgramaTv v;
    // Times are kept in seconds and handed out in milliseconds: inicio 1700 becomes inicioMs 1 700
    // 000.
    v.inicioMs = p.inicio * 1000;
    v.finMs = p.fin * 1000;
    v.titulo = texto(p.campos[kTitulo]);
    v.subtitulo = texto(p.campos[kSubtitulo]);
    v.descripcion = texto(p.campos[kDescripcion]);
    v.categoria = texto(p.campos[kCategoria]);
    v.episodio = texto(p.campos[kEpisodio]);
    v.icono = texto(p.campos[kIcono]);
    return v;
}

ProgramaTv GuiaProgramas::programa(size_t c, size_t i) const
{
    return vista(m_programas[m_canales[c].primerPrograma + i]);
}

// An end is exclusive: with programmes at 0-60 s and 60-120 s, asking at 60 000 ms gives the
// second as current. A channel index out of range, or a time after the last end, gives an empty
// answer.
AhoraYSiguiente GuiaProgramas::ahoraYSiguiente(int canal, qint64 ahoraMs) const
{
    AhoraYSiguiente out;
    if (canal < 0 || size_t(canal) >= m_canales.size())
        return out;
    const Canal &c = m_canales[size_t(canal)];
    const Programa *b = m_programas.data() + c.primerPrograma;
    const Programa *e = b + c.programas;
    // Ends grow with starts (no overlaps), so the first programme still
    // running is found by bisection.
    const Programa *p = std::partition_point(b, e, [ahoraMs](const Programa &x) { return x.fin * 1000 <= ahoraMs; });
    if (p == e)
        return out;
    if (p->inicio * 1000 <= ahoraMs) {
        out.ahora = vista(*p);
        if (p + 1 != e)
            out.siguiente = vista(p[1]);
    } else {
        // The time falls in a gap, or before the first programme: nothing is on, but the next one
        // is known.
        out.siguiente = vista(*p);
    }
    return out;
}

// Returns a half-open range of positions within the channel, as programa() takes them, covering
// programmes that touch the interval. With programmes at 0-60, 60-120 and 120-180 s, asking from
// 60 000 to 120 000 ms gives {1, 2}: the first has ended and the third has not begun.
std::pair<size_t, size_t> GuiaProgramas::programasEntre(int canal, qint64 desdeMs, qint64 hastaMs) const
{
    if (canal < 0 || size_t(canal) >= m_canales.size() || hastaMs <= desdeMs)
        return {0, 0};
    const Canal &c = m_canales[size_t(canal)];
    const Programa *b = m_programas.data() + c.primerPrograma;
    const Programa *e = b + c.programas;
    const Programa *primero = std::partition_point(b, e, [desdeMs](const Programa &x) { return x.fin * 1000 <= desdeMs; });
    // Searching from primero on keeps the range from turning inside out.
    const Programa *ultimo = std::partition_point(primero, e, [hastaMs](const Programa &x) { return x.inicio * 1000 < hastaMs; });
    return {size_t(primero - b), size_t(ultimo - b)};
}

int GuiaProgramas::canalPorClave(const std::unordered_map<std::string, std::uint32_t> &tabla,
                                 const std::string &clave) const
{
    // Channels without a usable key are not indexed, so an empty key must not match either.
    if (clave.empty())
        return kSinCanal;
    const auto it = tabla.find(clave);
    return it == tabla.end() ? kSinCanal : int(it->second);
}

// Goes from the strictest key to the loosest: "La1.es@HD" is looked up as "la1.es@hd", then as
// "la1.es", and last by the channel's name. An id that matches nothing does not stop the name from
// being tried.
int GuiaProgramas::buscarCanal(std::string_view tvgId, std::string_view nombre) const
{
    if (!m3u::recortar(tvgId).empty()) {
        int c = canalPorClave(m_porId, guia::claveIdCompleta(tvgId));
        if (c == kSinCanal)
            c = canalPorClave(m_porIdBase, canales::claveId(tvgId));
        if (c != kSinCanal)
            return c;
    }
    if (nombre.empty())
        return kSinCanal;
    return canalPorClave(m_porNombre, canales::claveNombre(nombre));
}

// The tables are not part of the stored form, so both terminar() and leer() end by calling this.
// It must run again if channels or names change.
void GuiaProgramas::indexar()
{
    m_porId.clear();
    m_porIdBase.clear();
    m_porNombre.clear();
    m_porId.reserve(m_canales.size());
    m_porIdBase.reserve(m_canales.size());
    m_porNombre.reserve(m_nombres.size());
    for (size_t c = 0; c < m_canales.size(); ++c) {
        const std::string_view id = idCanal(c);
        // The first channel of a key wins: emplace keeps it.
        if (std::string k = guia::claveIdCompleta(id); !k.empty())
            m_porId.emplace(std::move(k), std::uint32_t(c));
        // Several variants share this key: "la1.es@SD" and "la1.es@HD" both give "la1.es", which
        // leads to whichever comes first in m_canales.
        if (std::string k = canales::claveId(id); !k.empty())
            m_porIdBase.emplace(std::move(k), std::uint32_t(c));
        for (size_t i = 0; i < totalNombres(c); ++i)
            if (std::string k = canales::claveNombre(nombreCanal(c, i)); !k.empty())
                m_porNombre.emplace(std::move(k), std::uint32_t(c));
    }
}

// The counts go before the arrays so that leer() can size them. The order here, the one in leer()
// and kVersion belong together. The first failed write stops the rest, and what was already
// written stays in the device.
bool GuiaProgramas::escribir(QIODevice &destino, const Cabecera &cabecera) const
{
    Escritor w(destino);
    const QByteArray clave = cabecera.clave.toUtf8();
    CabeceraFija f{};
    std::memcpy(f.magia, kMagia, sizeof kMagia);
    f.version = kVersion;
    f.bytesClave = std::uint32_t(clave.size());
    f.creadaMs = cabecera.creadaMs;
    bool ok = w.valor(f) && w.bytes(clave.constData(), size_t(clave.size()));
    ok = ok && w.valor(m_desde) && w.valor(m_hasta) && w.valor(std::uint64_t(m_canales.size()))
         && w.valor(std::uint64_t(m_nombres.size())) && w.valor(std::uint64_t(m_programas.size()))
         && w.valor(std::uint64_t(m_tamTexto));
    ok = ok && w.bytes(m_canales.data(), m_canales.size() * sizeof(Canal))
         && w.bytes(m_nombres.data(), m_nombres.size() * sizeof(Tramo))
         && w.bytes(m_programas.data(), m_programas.size() * sizeof(Programa));
    // Blocks go out whole except the last, which is cut at m_tamTexto, so the offsets held in each
    // Tramo are still right when read back.
    for (size_t b = 0; ok && b < m_bloques.size(); ++b)
        ok = w.bytes(m_bloques[b].get(), std::min(kTamBloque, m_tamTexto - b * kTamBloque));
    return ok && w.crc();
}

// Reads just the key and the creation time, to judge a stored guide without loading it; the CRC at
// the end is not checked.
std::optional<GuiaProgramas::Cabecera> GuiaProgramas::leerCabecera(QIODevice &origen)
{
    Lector l(origen);
    return leerCabeceraCon(l);
}

// Returns null for any mismatch, and fills cabecera, which may be null, only on success.
GuiaProgramasPtr GuiaProgramas::leer(QIODevice &origen, Cabecera *cabecera)
{
    // The arrays are stored as raw memory, so a change in these sizes is a change of layout and
    // needs a new kVersion.
    static_assert(sizeof(Canal) == 32 && sizeof(Tramo) == 8);
    Lector l(origen);
    const std::optional<Cabecera> cab = leerCabeceraCon(l);
    if (!cab)
        return nullptr;
    auto g = std::unique_ptr<GuiaProgramas>(new GuiaProgramas);
    std::uint64_t canales = 0, nombres = 0, programas = 0, tamTexto = 0;
    if (!l.valor(g->m_desde) || !l.valor(g->m_hasta) || !l.valor(canales) || !l.valor(nombres)
        || !l.valor(programas) || !l.valor(tamTexto))
        return nullptr;
    // The channel count is tested first, so it is already bounded when the limit on names is
    // derived from it.
    if (canales > ConstructorGuia::kMaxCanales || nombres > canales * ConstructorGuia::kMaxNombresPorCanal
        || programas > ConstructorGuia::kMaxProgramas || tamTexto > ConstructorGuia::kMaxBytesTexto + kTamBloque)
        return nullptr;
    // The last 4 bytes are the CRC. The remaining size must match exactly, so a file with extra
    // bytes is refused as well as a short one. A sequential device has no known size and skips
    // this test.
    const std::uint64_t cuerpo = canales * sizeof(Canal) + nombres * sizeof(Tramo) + programas * sizeof(Programa)
                                 + tamTexto + 4;
    // A damaged count must not make us allocate what the file cannot hold.
    if (const qint64 quedan = l.restantes(); quedan >= 0 && std::uint64_t(quedan) != cuerpo)
        return nullptr;
    g->m_canales.resize(size_t(canales));
    g->m_nombres.resize(size_t(nombres));
    g->m_programas.resize(size_t(programas));
    g->m_tamTexto = size_t(tamTexto);
    if (!l.bytes(g->m_canales.data(), g->m_canales.size() * sizeof(Canal))
        || !l.bytes(g->m_nombres.data(), g->m_nombres.size() * sizeof(Tramo))
        || !l.bytes(g->m_programas.data(), g->m_programas.size() * sizeof(Programa)))
        return nullptr;
    // Splits the text back into the blocks it had. The last one is allocated in full but filled
    // only up to m_tamTexto.
    for (size_t hecho = 0; hecho < g->m_tamTexto; hecho += kTamBloque) {
        const size_t n = std::min(kTamBloque, g->m_tamTexto - hecho);
        g->m_bloques.emplace_back(new char[kTamBloque]);
        if (!l.bytes(g->m_bloques.back().get(), n))
            return nullptr;
    }
    if (!l.crcCorrecto())
        return nullptr;

    // Everything the views and the bisections rely on.
    const auto tramoValido = [&](Tramo t) {
        // A text must lie inside the stored bytes and within a single block, since it is viewed as
        // one continuous piece: one that starts 10 bytes before a block's end may be 10 long but
        // not 11. The sums are done in 64 bits so that large values cannot wrap round.
        return t.largo == 0
               || (std::uint64_t(t.inicio) + t.largo <= g->m_tamTexto
                   && (t.inicio & (kTamBloque - 1)) + std::uint64_t(t.largo) <= kTamBloque);
    };
    for (const Tramo &t : g->m_nombres)
        if (!tramoValido(t))
            return nullptr;
    // Channels must share out m_programas in order, without gaps or overlaps: if the first has 3
    // programmes, the second has to start at 3.
    std::uint64_t siguientePrograma = 0;
    for (const Canal &c : g->m_canales) {
        if (!tramoValido(c.id) || !tramoValido(c.icono) || c.nombres > ConstructorGuia::kMaxNombresPorCanal
            || std::uint64_t(c.primerNombre) + c.nombres > nombres || c.primerPrograma != siguientePrograma
            || std::uint64_t(c.primerPrograma) + c.programas > programas)
            return nullptr;
        siguientePrograma += c.programas;
        const Programa *p = g->m_programas.data() + c.primerPrograma;
        for (std::uint32_t i = 0; i < c.programas; ++i) {
            // Each programme ends after it starts and no later than the next start; touching is
            // allowed. partition_point() gives meaningless results on a run that breaks this.
            if (p[i].fin <= p[i].inicio || (i + 1 < c.programas && p[i].fin > p[i + 1].inicio))
                return nullptr;
            for (const Tramo &t : p[i].campos)
                if (!tramoValido(t))
                    return nullptr;
        }
    }
    // Programmes left over would belong to no channel.
    if (siguientePrograma != programas)
        return nullptr;
    g->indexar();
    if (cabecera)
        *cabecera = *cab;
    return g;
}

// Compares the texts themselves and not their offsets, so guides whose texts were stored in a
// different order can still be equal. The order of channels, names and programmes does count.
bool GuiaProgramas::igualA(const GuiaProgramas &o) const
{
    if (m_desde != o.m_desde || m_hasta != o.m_hasta || totalCanales() != o.totalCanales()
        || totalProgramas() != o.totalProgramas())
        return false;
    for (size_t c = 0; c < totalCanales(); ++c) {
        if (idCanal(c) != o.idCanal(c) || iconoCanal(c) != o.iconoCanal(c) || totalNombres(c) != o.totalNombres(c)
            || totalProgramas(c) != o.totalProgramas(c))
            return false;
        for (size_t i = 0; i < totalNombres(c); ++i)
            if (nombreCanal(c, i) != o.nombreCanal(c, i))
                return false;
        for (size_t i = 0; i < totalProgramas(c); ++i) {
            const ProgramaTv a = programa(c, i), b = o.programa(c, i);
            if (a.inicioMs != b.inicioMs || a.finMs != b.finMs || a.titulo != b.titulo || a.subtitulo != b.subtitulo
                || a.descripcion != b.descripcion || a.categoria != b.categoria || a.episodio != b.episodio
                || a.icono != b.icono)
                return false;
        }
    }
    return true;
}

// ---- ConstructorGuia ----------------------------------------------------------

struct ConstructorGuia::Crudo
{
    // Until terminar() is done, fin may be 0 for a missing stop and the lengths in campos may
    // carry kBitIdioma.
    GuiaProgramas::Programa p;
    std::uint32_t canal;
    std::uint32_t orden; // document order, for ties
};

// What only the building needs. The vectors per channel run parallel to m_canales, so canal() must
// extend all of them whenever it adds a channel.
struct ConstructorGuia::Estado
{
    // Keyed by the id exactly as given: ids that differ only in case are separate channels here,
    // and meet only in the lookup keys.
    std::unordered_map<std::string, std::uint32_t> porId;
    // Per channel: the latest start among programmes dropped for ending
    // before the window, and the earliest among those starting after it.
    std::vector<std::int64_t> ultimoInicioPasado;
    std::vector<std::int64_t> primerInicioFuturo;
    std::vector<std::vector<GuiaProgramas::Tramo>> nombres;

    // Texts already stored, for sharing repeated ones (titles, categories and
    // reruns' descriptions repeat across a week): open addressing over
    // (tramo, hash).
    struct Entrada
    {
        std::uint32_t inicio = 0;
        std::uint32_t largo = 0; // 0: empty slot
        std::uint64_t hash = 0;
    };
    // The size must stay a power of two, because a slot is chosen by masking the hash.
    std::vector<Entrada> textos = std::vector<Entrada>(1u << 16);
    size_t ocupados = 0;
};

ConstructorGuia::ConstructorGuia(std::int64_t desde, std::int64_t hasta)
    : m_guia(new GuiaProgramas), m_estado(std::make_unique<Estado>())
{
    m_guia->m_desde = desde;
    m_guia->m_hasta = hasta;
}

ConstructorGuia::~ConstructorGuia() = default;

size_t ConstructorGuia::programasLeidos() const { return m_crudos.size(); }

// Returns an empty Tramo for an empty text, for one longer than a block and when there is no room
// left. Only the last case sets m_lleno, so callers that must tell them apart look at that flag.
GuiaProgramas::Tramo ConstructorGuia::guardar(std::string_view texto, bool deduplicar)
{
    using G = GuiaProgramas;
    if (texto.empty() || texto.size() > G::kTamBloque)
        return {};
    Estado &e = *m_estado;
    const std::uint64_t h = deduplicar ? std::hash<std::string_view>{}(texto) : 0;
    size_t mascara = e.textos.size() - 1;
    size_t i = h & mascara;
    if (deduplicar) {
        // Linear probing. It ends because the table is never more than half full, and then i is
        // the free slot where a new text goes. The hash and length are compared first to avoid
        // touching the text of most other entries.
        for (;; i = (i + 1) & mascara) {
            const Estado::Entrada &x = e.textos[i];
            if (x.largo == 0)
                break;
            if (x.hash == h && x.largo == texto.size() && m_guia->texto({x.inicio, x.largo}) == texto)
                return {x.inicio, x.largo};
        }
    }
    // A new text: at the end of the last block, or at the start of a new one
    // when it does not fit there.
    size_t pos = m_guia->m_tamTexto;
    // With 5 bytes left in the last block, a text of 8 starts a new block and those 5 stay unused;
    // no text is ever split.
    const size_t capacidad = m_guia->m_bloques.size() * G::kTamBloque;
    if (pos + texto.size() > capacidad) {
        pos = capacidad;
        if (pos + G::kTamBloque > kMaxBytesTexto) {
            m_lleno = true;
            return {};
        }
        m_guia->m_bloques.emplace_back(new char[G::kTamBloque]);
    }
    std::memcpy(m_guia->m_bloques[pos >> G::kBitsBloque].get() + (pos & (G::kTamBloque - 1)), texto.data(),
                texto.size());
    m_guia->m_tamTexto = pos + texto.size();
    const G::Tramo t{std::uint32_t(pos), std::uint32_t(texto.size())};
    if (deduplicar) {
        // Doubles the table before it gets more than half full: with 65 536 slots, when the 32
        // 769th text arrives. Stored texts are all different, so moving them needs only their
        // saved hashes.
        if ((e.ocupados + 1) * 2 > e.textos.size()) {
            std::vector<Estado::Entrada> nuevas(e.textos.size() * 2);
            mascara = nuevas.size() - 1;
            for (const Estado::Entrada &x : e.textos) {
                if (x.largo == 0)
                    continue;
                size_t j = x.hash & mascara;
                while (nuevas[j].largo != 0)
                    j = (j + 1) & mascara;
                nuevas[j] = x;
            }
            e.textos.swap(nuevas);
            // The slot found earlier belongs to the old table and mask, so it has to be searched
            // again.
            i = h & mascara;
            while (e.textos[i].largo != 0)
                i = (i + 1) & mascara;
        }
        e.textos[i] = {t.inicio, t.largo, h};
        ++e.ocupados;
    }
    return t;
}

// Gives the index of the channel with this id, adding it on first sight. At the limit new ids get
// kSinCanal, while known ones still resolve.
int ConstructorGuia::canal(std::string_view id)
{
    Estado &e = *m_estado;
    const auto it = e.porId.find(std::string(id));
    if (it != e.porId.end())
        return int(it->second);
    if (m_guia->m_canales.size() >= kMaxCanales)
        return GuiaProgramas::kSinCanal;
    const std::uint32_t n = std::uint32_t(m_guia->m_canales.size());
    GuiaProgramas::Canal c;
    // Not shared: porId already lets each id through once, so looking it up among the stored texts
    // would gain nothing.
    c.id = guardar(id, false);
    m_guia->m_canales.push_back(c);
    e.porId.emplace(std::string(id), n);
    e.ultimoInicioPasado.push_back(kSiempre);
    e.primerInicioFuturo.push_back(kNunca);
    e.nombres.emplace_back();
    return int(n);
}

void ConstructorGuia::agregarNombre(int canal, std::string_view nombre)
{
    if (canal < 0 || nombre.empty())
        return;
    auto &nombres = m_estado->nombres[size_t(canal)];
    if (nombres.size() >= kMaxNombresPorCanal)
        return;
    // Names are compared as spelled. A linear search is enough because kMaxNombresPorCanal bounds
    // the list.
    for (const GuiaProgramas::Tramo &t : nombres)
        if (m_guia->texto(t) == nombre)
            return;
    const GuiaProgramas::Tramo t = guardar(nombre, true);
    if (t.largo != 0)
        nombres.push_back(t);
}

// The first http(s) icon stored for a channel stays; later ones are ignored.
void ConstructorGuia::ponerIcono(int canal, std::string_view icono)
{
    if (canal < 0 || !esHttp(icono))
        return;
    GuiaProgramas::Canal &c = m_guia->m_canales[size_t(canal)];
    if (c.icono.largo == 0)
        c.icono = guardar(icono, true);
}

// False means the guide is full and the reading can stop. A programme that is merely skipped, for
// its channel or its time, returns true.
bool ConstructorGuia::agregarPrograma(int canal, std::int64_t inicio, std::int64_t fin, const Textos &textos)
{
    if (m_lleno)
        return false;
    if (canal < 0)
        return true;
    Estado &e = *m_estado;
    const size_t c = size_t(canal);
    // Dropped, but its start is remembered: it limits the end of the last programme kept in this
    // channel.
    if (inicio >= m_guia->m_hasta) {
        e.primerInicioFuturo[c] = std::min(e.primerInicioFuturo[c], inicio);
        return true;
    }
    // A fin of 0 means no stop was given, so such a programme cannot be judged yet and is kept for
    // terminar().
    if (fin != 0 && fin <= m_guia->m_desde) {
        e.ultimoInicioPasado[c] = std::max(e.ultimoInicioPasado[c], inicio);
        return true;
    }
    if (m_crudos.size() >= kMaxProgramas) {
        m_lleno = true;
        return false;
    }
    Crudo r{};
    r.p.inicio = inicio;
    r.p.fin = fin;
    r.canal = std::uint32_t(canal);
    r.orden = std::uint32_t(m_crudos.size());
    for (int f = 0; f < GuiaProgramas::kCampos; ++f) {
        std::string_view t = textos.campos[f];
        // An unusable icon address costs only the icon, not the programme.
        if (f == GuiaProgramas::kIcono && !esHttp(t))
            t = {};
        r.p.campos[f] = guardar(t, true);
        // An empty result is normal for a missing or overlong text, so only m_lleno tells that
        // room ran out.
        if (m_lleno)
            return false;
        // The bit is set only on a stored text, so a largo of 0 still means that there is none.
        if (textos.enIdioma[f] && r.p.campos[f].largo != 0)
            r.p.campos[f].largo |= kBitIdioma;
    }
    // Grows by half instead of leaving the factor to the library: 1024, 1536, 2304 and so on.
    if (m_crudos.capacity() == m_crudos.size())
        m_crudos.reserve(std::max<size_t>(1024, m_crudos.size() * 3 / 2));
    m_crudos.push_back(r);
    return true;
}

// Works in passes over m_crudos: sort, merge programmes with the same start, settle the ends and
// apply the window, then copy into the guide. Each pass relies on the order left by the one before
// it.
GuiaProgramasPtr ConstructorGuia::terminar()
{
    using G = GuiaProgramas;
    Estado &e = *m_estado;
    G &g = *m_guia;
    // The document order breaks ties, so the result does not depend on std::sort() being unstable.
    std::sort(m_crudos.begin(), m_crudos.end(), [](const Crudo &a, const Crudo &b) {
        if (a.canal != b.canal)
            return a.canal < b.canal;
        if (a.p.inicio != b.p.inicio)
            return a.p.inicio < b.p.inicio;
        return a.orden < b.orden;
    });

    // One programme per start, in place.
    size_t w = 0;
    // The group i..j shares a channel and a start. Its first entry is the base, and later ones
    // supply a missing stop or text. A text marked with kBitIdioma replaces an unmarked one, but
    // between two marked ones the earlier stays. Since w never passes i, writing in place does not
    // overwrite entries still to be read.
    for (size_t i = 0; i < m_crudos.size();) {
        size_t j = i + 1;
        while (j < m_crudos.size() && m_crudos[j].canal == m_crudos[i].canal
               && m_crudos[j].p.inicio == m_crudos[i].p.inicio)
            ++j;
        Crudo r = m_crudos[i];
        for (size_t k = i + 1; k < j; ++k) {
            const Crudo &o = m_crudos[k];
            if (r.p.fin == 0)
                r.p.fin = o.p.fin;
            for (int f = 0; f < G::kCampos; ++f) {
                const bool tieneIdioma = r.p.campos[f].largo & kBitIdioma;
                if ((r.p.campos[f].largo == 0 && o.p.campos[f].largo != 0)
                    || (!tieneIdioma && (o.p.campos[f].largo & kBitIdioma)))
                    r.p.campos[f] = o.p.campos[f];
            }
        }
        // A programme that starts before one that ended before the window
        // ends before the window too, whatever its stop says.
        if (r.p.inicio >= e.ultimoInicioPasado[r.canal])
            m_crudos[w++] = r;
        i = j;
    }
    m_crudos.resize(w);

    // Ends, then the window.
    size_t kept = 0;
    for (size_t i = 0; i < m_crudos.size(); ++i) {
        Crudo &r = m_crudos[i];
        const bool ultimo = i + 1 == m_crudos.size() || m_crudos[i + 1].canal != r.canal;
        // The last programme of a channel is limited by the first start after the window, if one
        // was seen.
        const std::int64_t siguiente = ultimo ? e.primerInicioFuturo[r.canal] : m_crudos[i + 1].p.inicio;
        // Covers a missing stop and one not after the start. Starting at 100 with the next at 160,
        // it ends at 160; with no next one it lasts kDuracionSinFin.
        if (r.p.fin <= r.p.inicio)
            r.p.fin = siguiente != kNunca ? siguiente : r.p.inicio + kDuracionSinFin;
        // Cuts overlaps: 100-200 followed by a start at 160 becomes 100-160. With kNunca nothing
        // is cut.
        r.p.fin = std::min(r.p.fin, siguiente);
        for (G::Tramo &t : r.p.campos)
            t.largo &= ~kBitIdioma;
        // The window is applied only now because an end that was missing or cut is not final
        // before this point.
        if (r.p.fin > g.m_desde && r.p.inicio < g.m_hasta && r.p.fin > r.p.inicio)
            m_crudos[kept++] = r;
    }
    m_crudos.resize(kept);

    g.m_programas.resize(m_crudos.size());
    size_t i = 0;
    // Both runs are laid out in channel order. A channel without programmes still gets the current
    // position and a count of 0, which keeps the sequence that leer() checks.
    for (std::uint32_t c = 0; c < g.m_canales.size(); ++c) {
        G::Canal &canal = g.m_canales[c];
        canal.primerPrograma = std::uint32_t(i);
        while (i < m_crudos.size() && m_crudos[i].canal == c) {
            g.m_programas[i] = m_crudos[i].p;
            ++i;
        }
        canal.programas = std::uint32_t(i - canal.primerPrograma);
        canal.primerNombre = std::uint32_t(g.m_nombres.size());
        canal.nombres = std::uint32_t(e.nombres[c].size());
        g.m_nombres.insert(g.m_nombres.end(), e.nombres[c].begin(), e.nombres[c].end());
    }
    m_crudos = {};
    m_estado = std::make_unique<Estado>();
    g.indexar();
    GuiaProgramasPtr out(m_guia.release());
    // Leaves the builder with a valid, empty guide. The window is not carried over, so another
    // guide needs another builder.
    m_guia.reset(new GuiaProgramas);
    return out;
}

// ---- free functions -------------------------------------------------------------

namespace guia {

// Keeps the "@" suffix, unlike canales::claveId(). Plain ASCII is lowered byte by byte; at the
// first other byte the partial result is dropped and Qt lowers the whole id.
std::string claveIdCompleta(std::string_view id)
{
    id = m3u::recortar(id);
    std::string out(id);
    for (char &c : out) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(id.data(), qsizetype(id.size())).toLower().toStdString();
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    return out;
}

// The result runs parallel to the catalogue: entry i is the guide channel of catalogue channel i,
// or kSinCanal.
std::vector<std::int32_t> emparejarCatalogo(const GuiaProgramas &guia, const CatalogoCanalesTv &catalogo)
{
    std::vector<std::int32_t> out(catalogo.size(), GuiaProgramas::kSinCanal);
    for (size_t i = 0; i < catalogo.size(); ++i)
        out[i] = guia.buscarCanal(catalogo.tvgId(i), catalogo.nombre(i));
    return out;
}

QStringList direccionesDeCabecera(std::string_view linea)
{
    QStringList out;
    const auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    const auto esNombre = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    };
    // Walks the attributes name=value (value quoted with " or ', or bare up
    // to white space), keeping the values of the two guide attributes.
    size_t i = 0;
    while (i < linea.size()) {
        if (!esNombre(linea[i])) {
            ++i;
            continue;
        }
        const size_t inicioNombre = i;
        while (i < linea.size() && esNombre(linea[i]))
            ++i;
        std::string nombre;
        for (size_t k = inicioNombre; k < i; ++k)
            nombre.push_back(minuscula(linea[k]));
        // A word without "=", such as the EXTM3U of the tag itself, is not an attribute. The loop
        // goes on from the character after it.
        if (i >= linea.size() || linea[i] != '=')
            continue;
        ++i;
        std::string_view valor;
        if (i < linea.size() && (linea[i] == '"' || linea[i] == '\'')) {
            const char comilla = linea[i++];
            const size_t cierre = linea.find(comilla, i);
            // A quote that is never closed takes the rest of the line as its value.
            const size_t fin = cierre == std::string_view::npos ? linea.size() : cierre;
            valor = linea.substr(i, fin - i);
            i = cierre == std::string_view::npos ? linea.size() : cierre + 1;
        } else {
            const size_t inicio = i;
            while (i < linea.size() && linea[i] != ' ' && linea[i] != '\t' && linea[i] != '\r' && linea[i] != '\n')
                ++i;
            valor = linea.substr(inicio, i - inicio);
        }
        if (nombre != "x-tvg-url" && nombre != "url-tvg")
            continue;
        size_t desde = 0;
        // One attribute may list several addresses separated by commas. At the last piece coma
        // equals the size, so desde goes one past it and the loop ends; an empty value makes one
        // pass and adds nothing.
        while (desde <= valor.size()) {
            size_t coma = valor.find(',', desde);
            if (coma == std::string_view::npos)
                coma = valor.size();
            const std::string_view d = m3u::recortar(valor.substr(desde, coma - desde));
            if (esHttp(d)) {
                const QString texto = QString::fromUtf8(d.data(), qsizetype(d.size()));
                const QUrl url(texto, QUrl::StrictMode);
                if (url.isValid() && !url.host().isEmpty() && !out.contains(texto))
                    out.append(texto);
            }
            desde = coma + 1;
        }
    }
    return out;
}

// Addresses from deFuentes go first, so they are the ones that stay when kMaxDireccionesGuia is
// reached. Repeated addresses are kept once.
QStringList direccionesDeGuia(const QStringList &deFuentes, const QStringList &listas)
{
    QStringList out;
    const auto agregar = [&out](const QString &d) {
        if (out.size() < kMaxDireccionesGuia && !out.contains(d))
            out.append(d);
    };
    for (const QString &d : deFuentes) {
        const QString texto = d.trimmed();
        const QUrl url(texto, QUrl::StrictMode);
        const QString esquema = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty()
            && (esquema == QLatin1String("http") || esquema == QLatin1String("https")))
            agregar(texto);
    }
    for (const QString &lista : listas) {
        QStringView resto(lista);
        // Reads only the top of each playlist, line by line over views, so a long list is neither
        // split nor copied.
        while (!resto.isEmpty()) {
            const qsizetype salto = resto.indexOf(QLatin1Char('\n'));
            QStringView linea = (salto < 0 ? resto : resto.left(salto)).trimmed();
            resto = salto < 0 ? QStringView() : resto.mid(salto + 1);
            // trimmed() does not remove a byte order mark, and with it in front the header would
            // not be recognised.
            if (linea.startsWith(QChar(0xFEFF)))
                linea = linea.mid(1).trimmed();
            if (linea.isEmpty())
                continue;
            if (linea.startsWith(QLatin1String("#EXTM3U"), Qt::CaseInsensitive)) {
                for (const QString &d : direccionesDeCabecera(linea.toUtf8().toStdString()))
                    agregar(d);
                break;
            }
            // A channel entry or an address means the header part is over. Other lines starting
            // with "#" are passed over, and the search goes on.
            if (linea.startsWith(QLatin1String("#EXTINF"), Qt::CaseInsensitive) || !linea.startsWith(QLatin1Char('#')))
                break;
        }
    }
    return out;
}

} // namespace guia

} // namespace vexto
