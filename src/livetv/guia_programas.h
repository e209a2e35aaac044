#pragma once

// The programme guide of live TV as read from XMLTV guides: per channel, its
// programmes in time order without overlaps, each with its texts in the
// interface language. Immutable once built, shared between threads; a guide
// of 2 000 channels and a week (half a million programmes) keeps its texts in
// one deduplicated store and costs 64 bytes a programme besides them.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace vexto {

class CatalogoCanalesTv;

// One programme as the screens read it. Times are milliseconds since 1970
// (UTC); texts are UTF-8 views into the guide, valid while it lives.
struct ProgramaTv
{
    qint64 inicioMs = 0;
    qint64 finMs = 0;
    std::string_view titulo;
    std::string_view subtitulo;
    std::string_view descripcion;
    std::string_view categoria;
    std::string_view episodio;   // as the guide shows it ("S2 E10"), or empty
    std::string_view icono;      // http(s) image address, or empty
};

// What a channel shows at a moment: the programme on air (if any) and the one
// after it (if any).
struct AhoraYSiguiente
{
    std::optional<ProgramaTv> ahora;
    std::optional<ProgramaTv> siguiente;
};

class GuiaProgramas
{
public:
    // Index of "no channel" in the matching functions.
    static constexpr int kSinCanal = -1;
    // The texts of a programme, in the order of ProgramaTv.
    enum Campo { kTitulo, kSubtitulo, kDescripcion, kCategoria, kEpisodio, kIcono, kCampos };

    size_t totalCanales() const { return m_canales.size(); }
    size_t totalProgramas() const { return m_programas.size(); }

    // A guide channel: its id as the guide writes it, its display names in
    // the guide's order, its logo.
    std::string_view idCanal(size_t c) const { return texto(m_canales[c].id); }
    size_t totalNombres(size_t c) const { return m_canales[c].nombres; }
    std::string_view nombreCanal(size_t c, size_t i) const
    {
        return texto(m_nombres[m_canales[c].primerNombre + i]);
    }
    std::string_view iconoCanal(size_t c) const { return texto(m_canales[c].icono); }

    // The programmes of a channel, sorted by start, none overlapping the next.
    size_t totalProgramas(size_t c) const { return m_canales[c].programas; }
    ProgramaTv programa(size_t c, size_t i) const;

    // On air at `ahoraMs` (start <= now < end) and the next one after it.
    // O(log n) in the channel's programmes.
    AhoraYSiguiente ahoraYSiguiente(int canal, qint64 ahoraMs) const;
    // Positions [first, last) of the channel's programmes that overlap
    // [desdeMs, hastaMs): the row of the guide page.
    std::pair<size_t, size_t> programasEntre(int canal, qint64 desdeMs, qint64 hastaMs) const;

    // The guide channel of a playlist channel, or kSinCanal: its tvg-id equal
    // to a channel id (ignoring case), else equal up to the "@" of either
    // (`Channel4.us@HD`), else its cleaned and folded name equal to a display
    // name cleaned and folded the same way. The first such channel of the
    // guide wins.
    int buscarCanal(std::string_view tvgId, std::string_view nombre) const;

    // What the guide was read for: the window of time it keeps (ms) and when
    // it was read (epoch ms), for the cache.
    qint64 desdeMs() const { return m_desde * 1000; }
    qint64 hastaMs() const { return m_hasta * 1000; }

    // The compact binary form (versioned, checked by a CRC) and back. A file
    // that is not exactly such a guide reads as null. The key and the time it
    // was made travel with it, so a cache can tell whose and how old it is.
    struct Cabecera
    {
        QString clave;
        qint64 creadaMs = 0;
    };
    bool escribir(QIODevice &destino, const Cabecera &cabecera) const;
    static std::shared_ptr<const GuiaProgramas> leer(QIODevice &origen, Cabecera *cabecera = nullptr);
    // Only the header of a stored guide (cheap): nullopt when it is not one.
    static std::optional<Cabecera> leerCabecera(QIODevice &origen);

    // Byte size of the texts (diagnostics, benchmarks).
    size_t bytesTexto() const { return m_tamTexto; }

    // Field-by-field equality (tests, the fuzz target's round trip).
    bool igualA(const GuiaProgramas &otra) const;

private:
    friend class ConstructorGuia;

    // A run of bytes in the text store. Texts never cross a block of the
    // store, so a view of one is a plain pointer.
    struct Tramo
    {
        std::uint32_t inicio = 0;
        std::uint32_t largo = 0;
    };
    struct Canal
    {
        Tramo id;
        Tramo icono;
        std::uint32_t primerNombre = 0;
        std::uint32_t nombres = 0;
        std::uint32_t primerPrograma = 0;
        std::uint32_t programas = 0;
    };
    struct Programa
    {
        std::int64_t inicio = 0; // seconds since 1970, UTC
        std::int64_t fin = 0;
        Tramo campos[kCampos];
    };
    static_assert(sizeof(Programa) == 64);

    static constexpr unsigned kBitsBloque = 22;               // 4 MiB blocks
    static constexpr size_t kTamBloque = size_t(1) << kBitsBloque;

    std::string_view texto(Tramo t) const
    {
        if (t.largo == 0)
            return {};
        return {m_bloques[t.inicio >> kBitsBloque].get() + (t.inicio & (kTamBloque - 1)), t.largo};
    }
    ProgramaTv vista(const Programa &p) const;
    void indexar();
    int canalPorClave(const std::unordered_map<std::string, std::uint32_t> &tabla, const std::string &clave) const;

    std::vector<std::unique_ptr<char[]>> m_bloques;
    size_t m_tamTexto = 0;   // bytes of the store in use, gaps at block ends included
    std::vector<Canal> m_canales;
    std::vector<Tramo> m_nombres;
    std::vector<Programa> m_programas;
    std::int64_t m_desde = 0;
    std::int64_t m_hasta = 0;

    // Matching keys (rebuilt after reading, never stored).
    std::unordered_map<std::string, std::uint32_t> m_porId;
    std::unordered_map<std::string, std::uint32_t> m_porIdBase;
    std::unordered_map<std::string, std::uint32_t> m_porNombre;
};
using GuiaProgramasPtr = std::shared_ptr<const GuiaProgramas>;

// Collects channels and programmes as a reader finds them (in document order,
// from one guide or several), then puts them in order: programmes with the
// same start on one channel are one programme (each text taken from the one in
// the interface language, else the first), a programme without a usable end
// ends at the next start (kDuracionSinFin when none follows), one that
// overlaps the next ends where the next begins, and what falls outside the
// window is dropped.
class ConstructorGuia
{
public:
    static constexpr std::int64_t kDuracionSinFin = 3600;     // seconds
    // Caps against hostile guides; what comes past them is not kept.
    static constexpr size_t kMaxCanales = 200'000;
    static constexpr size_t kMaxNombresPorCanal = 16;
    static constexpr size_t kMaxProgramas = 3'000'000;
    static constexpr size_t kMaxBytesTexto = size_t(512) << 20;

    // The window kept, in seconds since 1970.
    ConstructorGuia(std::int64_t desde, std::int64_t hasta);
    ~ConstructorGuia();

    // The channel of that id (case-sensitive, as XMLTV ids are), made when new.
    // kSinCanal once kMaxCanales is reached.
    int canal(std::string_view id);
    void agregarNombre(int canal, std::string_view nombre);
    void ponerIcono(int canal, std::string_view icono);

    // One programme's texts as read, each with whether it is in the interface
    // language.
    struct Textos
    {
        std::string_view campos[GuiaProgramas::kCampos];
        bool enIdioma[GuiaProgramas::kCampos] = {};
    };
    // Adds a programme of the channel. fin 0: the guide gave no usable end.
    // False when the caps are reached (nothing more will be kept).
    bool agregarPrograma(int canal, std::int64_t inicio, std::int64_t fin, const Textos &textos);

    bool lleno() const { return m_lleno; }
    size_t programasLeidos() const;

    // The guide; the constructor is left empty.
    GuiaProgramasPtr terminar();

private:
    struct Crudo;
    struct Estado;
    GuiaProgramas::Tramo guardar(std::string_view texto, bool deduplicar);
    std::unique_ptr<GuiaProgramas> m_guia;
    std::vector<Crudo> m_crudos;
    std::unique_ptr<Estado> m_estado;
    bool m_lleno = false;
};

namespace guia {

// For each channel of the catalogue, its guide channel (or kSinCanal), by
// GuiaProgramas::buscarCanal.
std::vector<std::int32_t> emparejarCatalogo(const GuiaProgramas &guia, const CatalogoCanalesTv &catalogo);

// The guide addresses an #EXTM3U line names in its x-tvg-url and url-tvg
// attributes (either spelling, several separated by commas), http(s) only,
// each once, in order.
QStringList direccionesDeCabecera(std::string_view lineaExtm3u);

// Guides one load reads at most: a playlist naming hundreds would otherwise
// keep the store downloading for hours.
inline constexpr qsizetype kMaxDireccionesGuia = 16;
// The guides of a live-TV load: those the sources name, then those of each
// playlist's #EXTM3U line (the first line that holds something, before any
// channel), http(s) only, each once, in that order, at most
// kMaxDireccionesGuia.
QStringList direccionesDeGuia(const QStringList &deFuentes, const QStringList &listas);

// Lower-cased id without white space at its ends: the exact-id key.
std::string claveIdCompleta(std::string_view id);

} // namespace guia

} // namespace vexto
