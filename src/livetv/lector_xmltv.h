#pragma once

// Reading XMLTV guides into a GuiaProgramas, streaming: bytes go in as they
// come (from a file or a download), plain or gzip-compressed (told by the
// first bytes, not the name), and nothing holds the whole guide. Built on
// libxml2's SAX2 push parser, which reads ~550 MB/s here against ~110 MB/s for
// QXmlStreamReader (and ~350 MB/s for expat), and converts whatever encoding
// the prolog declares. Several documents one after another (guides joined
// into one file) are read in turn. Never throws: a broken guide gives what
// could be read before the damage.
//
// For worker threads: one reader belongs to one thread at a time.

#include "guia_programas.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace vexto {

struct OpcionesXmltv
{
    // XML bytes after inflating, all sources together: a real guide of tens
    // of thousands of channels is a few hundred MB; past this it is hostile.
    static constexpr qint64 kLimiteBytesPorDefecto = qint64(1) << 30;
    // Reading time: about 5 s for a guide at the byte limit on one core.
    static constexpr qint64 kLimiteMsPorDefecto = 60'000;

    QString idioma = QStringLiteral("en"); // the interface language's code
    qint64 ahoraMs = 0;                    // epoch ms the window is centred on
    qint64 antesMs = 2 * 3600'000;         // kept before now
    qint64 despuesMs = 7 * 24 * 3600'000;  // kept after now
    qint64 limiteBytes = kLimiteBytesPorDefecto;
    qint64 limiteMs = kLimiteMsPorDefecto;
    // Asked between chunks: true stops the reading (what was read is kept).
    const std::atomic<bool> *cancelar = nullptr;
    // Monotonic milliseconds for the time limit; the steady clock when empty.
    std::function<qint64()> relojMs;
};

// How a reading ended. The guide holds what was read in every case.
enum class FinLectura {
    Completa,   // every document read to its end
    Rota,       // a document was malformed or cut short
    Cortada,    // a limit (bytes, time, or the guide store's caps) was reached
    Cancelada,  // the cancel flag was raised
};

class LectorXmltv
{
public:
    explicit LectorXmltv(OpcionesXmltv opciones);
    ~LectorXmltv();
    LectorXmltv(const LectorXmltv &) = delete;
    LectorXmltv &operator=(const LectorXmltv &) = delete;

    // One guide file after another: each is told apart as gzip or plain on
    // its own.
    void empezarFuente();
    // The source's next bytes. False once the reading has stopped (a limit,
    // the cancel flag): more bytes would be ignored.
    bool alimentar(const char *datos, size_t n);
    void terminarFuente();

    // The guide of everything read (the reader is done afterwards).
    GuiaProgramasPtr terminar();

    FinLectura fin() const;
    qint64 bytesXml() const;   // XML bytes read so far, after inflating
    // The first encoding a document declared that libxml2 cannot read (that
    // document is skipped, and the reading is Rota); empty when none.
    const std::string &codificacionIlegible() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

namespace guia {

// An XMLTV time, "YYYYMMDDhhmmss ±hhmm" (seconds, minutes or hours may be
// missing, the offset too, meaning UTC; a few zone names are known), as
// seconds since 1970 UTC. nullopt when it is not one.
std::optional<std::int64_t> leerHoraXmltv(std::string_view texto);

// The episode as shown from an <episode-num>: "onscreen" as written, and
// "xmltv_ns" (zero-based "season.episode.part") as "S2 E10".
std::string episodioLegible(std::string_view sistema, std::string_view valor);

struct LecturaGuia
{
    GuiaProgramasPtr guia;
    FinLectura fin = FinLectura::Completa;
    std::string codificacionIlegible; // see LectorXmltv::codificacionIlegible
};
// Reads each source to its end, in that order, into one guide.
LecturaGuia leerXmltv(const std::vector<QIODevice *> &fuentes, const OpcionesXmltv &opciones);
LecturaGuia leerXmltv(std::string_view bytes, const OpcionesXmltv &opciones);

} // namespace guia

} // namespace vexto
