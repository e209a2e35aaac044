/*
 * Turns XMLTV bytes, plain or gzip, into a guide by way of a libxml2 push parser. Bytes given to
 * alimentar() are inflated by pasar(), regrouped into fixed pieces by alimentarXml(), then checked
 * against the limits and split into documents by procesarXml(). The SAX handlers track the element
 * depth and hand channels and programmes to one ConstructorGuia shared by all sources. Each source
 * is opened with empezarFuente() and fed until alimentar() returns false or it runs out;
 * terminar() comes last, and only then is fin() final. A stop is permanent, while a broken
 * document only marks the result and reading goes on.
 */
#include "lector_xmltv.h"

#include "m3u.h"

#include <QIODevice>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

namespace vexto {

namespace {

using G = GuiaProgramas;

constexpr std::int64_t kDia = 86400;
constexpr size_t kTrozo = 256 * 1024;   // inflated bytes handed to the parser at a time
constexpr std::string_view kDeclaracion = "<?xml";

// Longest text kept of each programme field, of a display name and of an id.
constexpr size_t kMaxCampo[G::kCampos] = {512, 512, 4096, 128, 64, 2048};
constexpr size_t kMaxNombre = 256;
constexpr size_t kMaxId = 256;
constexpr size_t kMaxCodificacion = 64;

// ---- times --------------------------------------------------------------------

std::int64_t diasDesde1970(std::int64_t y, unsigned m, unsigned d)
{
    // Howard Hinnant's days_from_civil.
    y -= m <= 2;
    // The year is counted from March, so the leap day comes last and January and February belong
    // to the year before; subtracting 399 makes the division round down for negative years. For
    // 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 -
    // 719468 gives 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

bool bisiesto(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Offsets of the zone names guides use instead of numbers, in minutes.
std::optional<int> zonaConNombre(std::string_view z)
{
    struct Zona
    {
        const char *nombre;
        int minutos;
    };
    static constexpr Zona zonas[] = {
        {"UTC", 0},     {"GMT", 0},     {"Z", 0},       {"UT", 0},      {"WET", 0},     {"WEST", 60},
        {"BST", 60},    {"IST", 60},    {"CET", 60},    {"CEST", 120},  {"MET", 60},    {"MEST", 120},
        {"EET", 120},   {"EEST", 180},  {"MSK", 180},   {"EST", -300},  {"EDT", -240},  {"CST", -360},
        {"CDT", -300},  {"MST", -420},  {"MDT", -360},  {"PST", -480},  {"PDT", -420},  {"AEST", 600},
        {"AEDT", 660},  {"JST", 540},   {"KST", 540},   {"HKT", 480},   {"SGT", 480},   {"NZST", 720},
    };
    // The table is in capitals, so the ASCII letters of the name are raised first: "cest" finds
    // 120.
    std::string mayus;
    for (char c : z)
        mayus.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
    for (const Zona &x : zonas)
        if (mayus == x.nombre)
            return x.minutos;
    // leerHoraXmltv() takes an unlisted name as UTC instead of dropping the time.
    return std::nullopt;
}

// ---- texts --------------------------------------------------------------------

bool mismoIdioma(std::string_view lang, std::string_view idioma)
{
    // "en", "en-GB", "EN_us" are all English.
    const auto primario = [](std::string_view t) {
        const size_t corte = t.find_first_of("-_");
        return corte == std::string_view::npos ? t : t.substr(0, corte);
    };
    // A missing or blank lang leaves `a` empty and matches nothing, so a text without a language
    // never counts as being in the interface language.
    const std::string_view a = primario(m3u::recortar(lang));
    const std::string_view b = primario(idioma);
    if (a.empty() || a.size() != b.size())
        return false;
    // Setting bit 0x20 makes ASCII letters compare without regard to case.
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

// At most `maximo` bytes, cut at a UTF-8 character boundary.
std::string_view cortarUtf8(std::string_view t, size_t maximo)
{
    if (t.size() <= maximo)
        return t;
    // t[n] is the first byte left out. If it continues a character, the cut moves back to where
    // that character starts: with a limit of 512 and a two-byte character at 511 and 512, n drops
    // to 511 and the whole character goes.
    size_t n = maximo;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80)
        --n;
    return t.substr(0, n);
}

// Only the local name is compared, so "lang" also finds xml:lang. The value is not
// null-terminated, hence the length taken from its end pointer. The view points into the parser's
// memory and must be copied if it is needed after the handler returns. A missing attribute reads
// as empty.
std::string_view atributo(int n, const xmlChar **atributos, const char *nombre)
{
    // SAX2 hands attributes as (localname, prefix, URI, value, end).
    for (int i = 0; i < n; ++i) {
        const xmlChar **a = atributos + 5 * i;
        if (std::strcmp(reinterpret_cast<const char *>(a[0]), nombre) == 0)
            return {reinterpret_cast<const char *>(a[3]), size_t(a[4] - a[3])};
    }
    return {};
}

bool igual(const xmlChar *a, const char *b) { return std::strcmp(reinterpret_cast<const char *>(a), b) == 0; }

// ---- libxml2 set-up -----------------------------------------------------------

xmlParserInputPtr sinEntidadesExternas(const char *, const char *, xmlParserCtxtPtr) { return nullptr; }
void errorCallado(void *, const char *, ...) {}
void errorEstructuradoCallado(void *, xmlErrorPtr) {}

// Run for each reader: the parser set-up and the entity loader are process-wide and done once, but
// the silent error handlers have to be set again on whichever thread builds a reader.
void iniciarLibxml()
{
    static std::once_flag hecho;
    std::call_once(hecho, [] {
        xmlInitParser();
        // A guide never makes us open a file or an address.
        xmlSetExternalEntityLoader(sinEntidadesExternas);
    });
    // Per thread: libxml2 would print its complaints to stderr.
    xmlSetGenericErrorFunc(nullptr, errorCallado);
    xmlSetStructuredErrorFunc(nullptr, errorEstructuradoCallado);
}

} // namespace

// ---- the reader -----------------------------------------------------------------

struct LectorXmltv::Impl
{
    OpcionesXmltv op;
    std::string idioma;
    ConstructorGuia constructor;
    // Starts as the best outcome and can only get worse: marcarRota() replaces Completa alone,
    // while the first parar() replaces either value and is final.
    FinLectura fin = FinLectura::Completa;
    bool parado = false;
    // Counts inflated bytes over all the sources, so the limit also bounds a small gzip file that
    // expands enormously.
    qint64 bytes = 0;
    qint64 comienzoMs = 0;
    std::chrono::steady_clock::time_point comienzo = std::chrono::steady_clock::now();

    // The source: undecided until its first two bytes are known.
    enum class Tipo { PorSaber, Plano, Gzip, Acabado };
    Tipo tipo = Tipo::PorSaber;
    std::string primeros;
    z_stream z{};
    bool zIniciado = false;
    bool entreMiembros = false;   // a gzip member ended; another may follow
    std::vector<char> inflado = std::vector<char>(kTrozo);

    // The document being parsed.
    xmlSAXHandler sax{};
    xmlParserCtxtPtr ctxt = nullptr;
    bool raizTerminada = false;
    bool descartando = false;     // a broken document: skip to the next one
    std::string codificacionIlegible; // the first one with no converter
    std::string retenido;         // a tail that may begin "<?xml"
    std::string pendiente;        // bytes waiting to make up a piece

    // Where the parser is.
    int profundidad = 0;
    enum class Modo { Nada, Canal, Programa };
    Modo modo = Modo::Nada;
    int canal = G::kSinCanal;
    std::string ultimoId;
    int ultimoCanal = G::kSinCanal;
    std::int64_t inicio = 0;
    std::int64_t finPrograma = 0;
    bool inicioValido = false;

    // The element whose text is being collected.
    enum Destino { kNingunoDestino = -1, kNombreCanal = G::kCampos };
    // Either a Campo or kNombreCanal, which lies one past the fields and must not index campos;
    // cerrarCampo() deals with it before touching that array.
    int destino = kNingunoDestino;
    bool destinoEnIdioma = false;
    int prioridadEpisodio = 0;
    std::string texto;
    std::string sistemaEpisodio;
    struct Variante
    {
        std::string texto;
        bool enIdioma = false;
        bool tiene = false;
        int prioridad = 0;
    };
    // The best text found so far for each field of the open programme.
    Variante campos[G::kCampos];

    // Per channel, the state of the midnight-wrap repair (see cerrarPrograma).
    struct Envoltura
    {
        // Both starts are kept as the document writes them, before any day is added, because the
        // next programme is compared by its written date too.
        std::int64_t inicioPrevio = 0;
        std::int64_t inicioEnvoltura = 0;
        bool previoEnvolvio = false;
        bool desfasado = false;
    };
    std::vector<Envoltura> envolturas;

    // Members are initialised in declaration order, so op already holds the options when idioma
    // and constructor read them; o has been moved from by then. The window goes from milliseconds
    // to the seconds ConstructorGuia works in.
    explicit Impl(OpcionesXmltv o)
        : op(std::move(o)), idioma(op.idioma.toStdString()),
          constructor((op.ahoraMs - op.antesMs) / 1000, (op.ahoraMs + op.despuesMs) / 1000)
    {
        iniciarLibxml();
        comienzoMs = relojMs();
        xmlSAXVersion(&sax, 2);
        sax.startElementNs = &Impl::alEmpezar;
        sax.endElementNs = &Impl::alTerminar;
        // CDATA and white space take the same path as ordinary text, so a title made up of several
        // kinds is collected whole.
        sax.characters = &Impl::alTexto;
        sax.cdataBlock = &Impl::alTexto;
        sax.ignorableWhitespace = &Impl::alTexto;
        sax.startElement = nullptr;
        sax.endElement = nullptr;
        // Nothing is built from the document but what the handlers keep.
        sax.comment = nullptr;
        sax.processingInstruction = nullptr;
        sax.reference = nullptr;
        sax.externalSubset = nullptr;
        sax.warning = errorCallado;
        sax.error = errorCallado;
        sax.fatalError = errorCallado;
        sax.serror = errorEstructuradoCallado;
    }

    ~Impl()
    {
        cerrarDocumento(false);
        if (zIniciado)
            inflateEnd(&z);
    }

    qint64 relojMs() const
    {
        if (op.relojMs)
            return op.relojMs();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - comienzo).count();
    }

    // The first reason stays; later calls just stop the parser again. This is also reached from
    // inside libxml2's handlers, so the context is only stopped here and is freed later by
    // cerrarDocumento().
    void parar(FinLectura motivo)
    {
        if (!parado) {
            parado = true;
            fin = motivo;
        }
        if (ctxt)
            xmlStopParser(ctxt);
    }

    void marcarRota()
    {
        if (fin == FinLectura::Completa)
            fin = FinLectura::Rota;
    }

    // ---- sources and gzip ----

    void empezarFuente()
    {
        // A source the caller left open is finished first, so that its held-back bytes and its
        // document do not run into the new one.
        terminarFuente();
        tipo = Tipo::PorSaber;
        primeros.clear();
    }

    // Returns false once the reader has stopped, which tells the caller to read no more. A source
    // that is already Acabado still returns true: its remaining bytes are ignored, but other
    // sources may follow.
    bool alimentar(const char *datos, size_t n)
    {
        if (op.cancelar && op.cancelar->load(std::memory_order_relaxed))
            parar(FinLectura::Cancelada);
        if (parado || tipo == Tipo::Acabado)
            return !parado;
        if (tipo == Tipo::PorSaber) {
            // The first two bytes may arrive in separate calls. They gather in primeros and, once
            // the kind is decided, are passed on ahead of the rest so the stream stays complete.
            const size_t toma = std::min(n, 2 - primeros.size());
            primeros.append(datos, toma);
            datos += toma;
            n -= toma;
            if (primeros.size() < 2)
                return true;
            decidir();
            const std::string antes = std::move(primeros);
            primeros.clear();
            pasar(antes.data(), antes.size());
        }
        pasar(datos, n);
        return !parado;
    }

    void decidir()
    {
        // Every gzip member begins with 1f 8b. A source of a single byte, decided from
        // terminarFuente(), fails the size test and is taken as plain.
        const bool gzip = primeros.size() >= 2 && static_cast<unsigned char>(primeros[0]) == 0x1f
                          && static_cast<unsigned char>(primeros[1]) == 0x8b;
        tipo = gzip ? Tipo::Gzip : Tipo::Plano;
        if (gzip) {
            if (zIniciado)
                inflateEnd(&z);
            z = z_stream{};
            // 15 allows the largest window, and the added 16 makes zlib expect a gzip header and
            // trailer instead of its own format.
            zIniciado = inflateInit2(&z, 15 + 16) == Z_OK;
            entreMiembros = false;
            if (!zIniciado) {
                marcarRota();
                tipo = Tipo::Acabado;
            }
        }
    }

    void pasar(const char *datos, size_t n)
    {
        if (n == 0 || parado)
            return;
        if (tipo == Tipo::Plano) {
            while (n > 0 && !parado) {
                const size_t trozo = std::min(n, kTrozo);
                alimentarXml(std::string_view(datos, trozo), false);
                datos += trozo;
                n -= trozo;
            }
            return;
        }
        if (tipo != Tipo::Gzip)
            return;
        // zlib's input pointer is not const, but inflate() only reads through it. Each turn offers
        // the whole output buffer again, so input that expands far beyond kTrozo is handed on one
        // buffer at a time.
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos));
        z.avail_in = uInt(n);
        while (z.avail_in > 0 && !parado) {
            z.next_out = reinterpret_cast<Bytef *>(inflado.data());
            z.avail_out = uInt(inflado.size());
            const int r = inflate(&z, Z_NO_FLUSH);
            const size_t salida = inflado.size() - z.avail_out;
            if (salida > 0) {
                // Output proves that a new member is under way, so a source that ends before the
                // next Z_STREAM_END counts as cut short.
                entreMiembros = false;
                alimentarXml(std::string_view(inflado.data(), salida), false);
            }
            if (r == Z_STREAM_END) {
                // Another gzip member may follow (files joined with cat),
                // in these bytes or in later ones.
                inflateReset(&z);
                entreMiembros = true;
                continue;
            }
            if (r == Z_DATA_ERROR && entreMiembros) {
                tipo = Tipo::Acabado; // bytes after the last member: padding
                return;
            }
            // Z_BUF_ERROR only says that no progress was possible with the bytes and room at hand.
            // The other codes left here end this source, but the programmes already taken from it
            // stay.
            if (r != Z_OK && r != Z_BUF_ERROR) {
                marcarRota();
                tipo = Tipo::Acabado;
                return;
            }
        }
    }

    void terminarFuente()
    {
        if (tipo == Tipo::PorSaber && !primeros.empty()) {
            decidir();
            const std::string antes = std::move(primeros);
            primeros.clear();
            pasar(antes.data(), antes.size());
        }
        if (tipo == Tipo::Gzip && !entreMiembros && !parado)
            marcarRota(); // the compressed stream stopped before its end
        // The end flag releases what pendiente and retenido still hold back. The document is
        // closed only after that, or its last bytes would be missing and it would count as broken.
        if (!parado)
            alimentarXml({}, true);
        cerrarDocumento(!parado);
        // With this set and no parser open, the further call that terminar() makes does not mark
        // the source as broken again.
        tipo = Tipo::Acabado;
    }

    // ---- documents ----

    // The parser is always handed the same pieces (kTrozo bytes, then the
    // rest), however the bytes arrived: libxml2's recovery from a broken
    // document depends on where its input is cut, and a guide must read the
    // same from a download as from the file it was saved to.
    void alimentarXml(std::string_view v, bool finFuente)
    {
        if (parado)
            return;
        // Whole pieces go straight through only when nothing is waiting; otherwise the new bytes
        // must first fill up the piece begun. After the two bytes held by alimentar(), a block of
        // 262144 bytes completes a piece with its first 262142 and leaves 2 waiting.
        if (pendiente.empty()) {
            while (v.size() >= kTrozo && !parado) {
                procesarXml(v.substr(0, kTrozo), false);
                v.remove_prefix(kTrozo);
            }
        }
        while (!v.empty() && !parado) {
            const size_t toma = std::min(v.size(), kTrozo - pendiente.size());
            pendiente.append(v.substr(0, toma));
            v.remove_prefix(toma);
            if (pendiente.size() == kTrozo) {
                procesarXml(pendiente, false);
                pendiente.clear();
            }
        }
        // Runs even when pendiente is empty, since retenido may still hold the last few bytes of
        // the previous piece.
        if (finFuente && !parado) {
            procesarXml(pendiente, true);
            pendiente.clear();
        }
    }

    void procesarXml(std::string_view v, bool finFuente)
    {
        if (parado)
            return;
        // Counted before parsing, so the piece that crosses the limit is dropped whole. Size,
        // cancelling and time are checked once per piece of at most 256 KiB, which sets how soon a
        // stop takes effect.
        bytes += qint64(v.size());
        if (bytes > op.limiteBytes) {
            parar(FinLectura::Cortada);
            return;
        }
        if (op.cancelar && op.cancelar->load(std::memory_order_relaxed)) {
            parar(FinLectura::Cancelada);
            return;
        }
        if (relojMs() - comienzoMs > op.limiteMs) {
            parar(FinLectura::Cortada);
            return;
        }
        std::string junto;
        if (!retenido.empty()) {
            junto = std::move(retenido);
            retenido.clear();
            junto.append(v);
            v = junto;
        }
        if (!finFuente) {
            // A "<?xml" cut between two chunks is looked for whole.
            for (size_t k = std::min<size_t>(kDeclaracion.size() - 1, v.size()); k > 0; --k) {
                // A piece ending in "</tv><?x" matches at k = 3: those three bytes wait in
                // retenido and are put before the next piece. If that one begins with "ml" the
                // declaration is found whole; if not, they are parsed as ordinary input.
                if (kDeclaracion.substr(0, k) == v.substr(v.size() - k)) {
                    retenido.assign(v.substr(v.size() - k));
                    v.remove_suffix(k);
                    break;
                }
            }
        }
        while (!v.empty() && !parado) {
            const size_t marca = v.find(kDeclaracion);
            if (marca == std::string_view::npos) {
                alParser(v);
                break;
            }
            // What comes before the declaration must reach the parser first, because
            // dentroDeTexto() judges by the parser's state at exactly this point.
            alParser(v.substr(0, marca));
            v.remove_prefix(marca);
            // Otherwise a declaration starts a new document: guides joined
            // into one file, or one cut short and another after it.
            if (!dentroDeTexto()) {
                cerrarDocumento(true);
                abrirDocumento();
            }
            // Fed by itself and then removed, so the next find() starts beyond it and cannot meet
            // the same declaration again.
            alParser(v.substr(0, kDeclaracion.size()));
            v.remove_prefix(kDeclaracion.size());
        }
    }

    // True when "<?xml" here belongs to the open document: before anything
    // of it, or inside a comment or a CDATA section, where it is plain text.
    bool dentroDeTexto() const
    {
        // With no parser, or one that gave up, there is no open document for the declaration to
        // belong to, so it starts a new one. This is how reading resumes after a broken document.
        if (!ctxt || descartando || !ctxt->input || !ctxt->input->cur || !ctxt->input->end)
            return false;
        // Nothing parsed yet (a byte-order mark): the declaration is this
        // document's.
        if (ctxt->instate == XML_PARSER_START || ctxt->instate == XML_PARSER_CDATA_SECTION
            || ctxt->instate == XML_PARSER_COMMENT)
            return true;
        // The state alone is not enough: a comment or CDATA section that the parser has not
        // consumed yet still lies at its read position, so the unread bytes are looked at as well.
        const std::string_view pendiente(reinterpret_cast<const char *>(ctxt->input->cur),
                                         size_t(ctxt->input->end - ctxt->input->cur));
        return pendiente.starts_with("<!--") || pendiente.starts_with("<![CDATA[");
    }

    void abrirDocumento()
    {
        // Only the position within the document is reset. The channels, the programmes and the
        // midnight state carry over, so several documents build one guide.
        raizTerminada = false;
        profundidad = 0;
        modo = Modo::Nada;
        destino = kNingunoDestino;
        // No user data is given, so libxml2 passes the context itself to the handlers. de()
        // depends on that to find the reader through _private, which therefore has to be set
        // before any byte is parsed.
        ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
        if (!ctxt) {
            parar(FinLectura::Cortada);
            return;
        }
        ctxt->_private = this;
        // Entities of the internal subset are replaced; external ones are
        // never loaded (see sinEntidadesExternas), and libxml2's own limits
        // on entity expansion stay on (no XML_PARSE_HUGE).
        xmlCtxtUseOptions(ctxt, XML_PARSE_RECOVER | XML_PARSE_NOENT | XML_PARSE_NONET);
    }

    void alParser(std::string_view v)
    {
        if (v.empty() || descartando || parado)
            return;
        if (!ctxt) {
            abrirDocumento();
            if (!ctxt)
                return;
        }
        // The handlers run inside this call, so programmes may be added, and parar() called,
        // before it returns.
        xmlParseChunk(ctxt, v.data(), int(v.size()), 0);
        // Testing parado tells a parser that gave up by itself from one that parar() stopped; only
        // the first kind leaves a next document to look for.
        if (ctxt && ctxt->instate == XML_PARSER_EOF && !parado) {
            // The parser gave up: what follows is skipped up to the next
            // document, if any.
            if (!raizTerminada)
                marcarRota();
            anotarCodificacion();
            descartando = true;
        }
    }

    // libxml2 stops at a declared encoding it has no converter for (an
    // unknown name, or one this system's iconv lacks): the name is kept for
    // the log, which would otherwise only see a guide with nothing in it.
    void anotarCodificacion()
    {
        if (!ctxt || ctxt->errNo != XML_ERR_UNSUPPORTED_ENCODING || !codificacionIlegible.empty())
            return;
        const xmlChar *nombre = ctxt->input && ctxt->input->encoding ? ctxt->input->encoding : ctxt->encoding;
        // libxml2 takes only [A-Za-z][A-Za-z0-9._-]* as a name: safe to log.
        codificacionIlegible = nombre ? std::string(reinterpret_cast<const char *>(nombre)) : std::string("?");
        if (codificacionIlegible.size() > kMaxCodificacion)
            codificacionIlegible.resize(kMaxCodificacion);
    }

    void cerrarDocumento(bool terminarParser)
    {
        if (!ctxt)
            return;
        // The final call makes libxml2 parse what it still buffers and can run handlers, so ctxt
        // must stay set until it returns. When terminarParser is false, as in the destructor or
        // after a stop, the document is freed without being judged.
        if (terminarParser && !descartando && ctxt->instate != XML_PARSER_EOF) {
            xmlParseChunk(ctxt, nullptr, 0, 1);
            anotarCodificacion();
        }
        // Recovered errors (an undefined entity, a stray tag) count too.
        if (terminarParser && (!raizTerminada || !ctxt->wellFormed))
            marcarRota();
        // Freeing a parser context does not free the document it points to, so that goes first.
        if (ctxt->myDoc) {
            xmlFreeDoc(ctxt->myDoc);
            ctxt->myDoc = nullptr;
        }
        xmlFreeParserCtxt(ctxt);
        ctxt = nullptr;
        descartando = false;
    }

    // ---- elements ----

    static Impl *de(void *ctx) { return static_cast<Impl *>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

    static void alEmpezar(void *ctx, const xmlChar *nombre, const xmlChar *, const xmlChar *, int, const xmlChar **,
                          int nAtributos, int, const xmlChar **atributos)
    {
        de(ctx)->empezarElemento(nombre, nAtributos, atributos);
    }
    static void alTerminar(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) { de(ctx)->terminarElemento(); }
    static void alTexto(void *ctx, const xmlChar *t, int n)
    {
        // Only text directly inside a field counts: `<title>a<b>x</b>c</title>` gives "ac",
        // because "x" arrives at depth 4. libxml2 may deliver one text in several calls, hence the
        // appending.
        Impl *self = de(ctx);
        if (self->destino == kNingunoDestino || self->profundidad != 3 || n <= 0)
            return;
        const size_t maximo = self->destino == kNombreCanal ? kMaxNombre : kMaxCampo[self->destino];
        // Kept a little past the limit, so the cut lands on a character.
        if (self->texto.size() < maximo + 4)
            self->texto.append(reinterpret_cast<const char *>(t),
                               std::min(size_t(n), maximo + 4 - self->texto.size()));
    }

    // Gives kSinCanal for an empty id, one over kMaxId or one past the channel cap, and the
    // element's contents are then ignored. A long id is refused, not cut, since two long ids could
    // become equal once cut.
    int canalDe(std::string_view id)
    {
        id = m3u::recortar(id);
        if (id.empty() || id.size() > kMaxId)
            return G::kSinCanal;
        // Consecutive programmes of one channel reuse the last answer and skip the constructor's
        // lookup. A failed lookup is never remembered.
        if (ultimoCanal != G::kSinCanal && id == ultimoId)
            return ultimoCanal;
        const int c = constructor.canal(id);
        if (c != G::kSinCanal) {
            ultimoId.assign(id);
            ultimoCanal = c;
        }
        return c;
    }

    void empezarElemento(const xmlChar *nombre, int n, const xmlChar **a)
    {
        // Depth 1 is the root, whatever its name; depth 2 holds channels and programmes, and depth
        // 3 their fields. Anything deeper only moves the counter.
        ++profundidad;
        if (profundidad == 2) {
            modo = Modo::Nada;
            if (igual(nombre, "channel")) {
                modo = Modo::Canal;
                canal = canalDe(atributo(n, a, "id"));
            } else if (igual(nombre, "programme")) {
                modo = Modo::Programa;
                canal = canalDe(atributo(n, a, "channel"));
                // The two times are not equally important: without a readable start the programme
                // is dropped when its element closes, while an unreadable stop becomes 0, meaning
                // no usable end.
                const auto i = guia::leerHoraXmltv(atributo(n, a, "start"));
                const auto f = guia::leerHoraXmltv(atributo(n, a, "stop"));
                inicioValido = i.has_value();
                inicio = i.value_or(0);
                finPrograma = f.value_or(0);
                // Needed here as well as in cerrarPrograma(): a programme dropped for its start
                // never gets that far, and its texts would pass to the next one.
                limpiarCampos();
            }
            return;
        }
        if (profundidad != 3 || canal == G::kSinCanal)
            return;
        destino = kNingunoDestino;
        texto.clear();
        destinoEnIdioma = mismoIdioma(atributo(n, a, "lang"), idioma);
        if (modo == Modo::Canal) {
            if (igual(nombre, "display-name"))
                destino = kNombreCanal;
            else if (igual(nombre, "icon"))
                constructor.ponerIcono(canal, cortarUtf8(atributo(n, a, "src"), kMaxCampo[G::kIcono]));
        } else if (modo == Modo::Programa) {
            if (igual(nombre, "title"))
                destino = G::kTitulo;
            else if (igual(nombre, "sub-title"))
                destino = G::kSubtitulo;
            else if (igual(nombre, "desc"))
                destino = G::kDescripcion;
            else if (igual(nombre, "category"))
                destino = G::kCategoria;
            else if (igual(nombre, "episode-num")) {
                destino = G::kEpisodio;
                // Copied because it is used when the element closes, after the attribute's memory
                // has ceased to be valid.
                sistemaEpisodio.assign(atributo(n, a, "system"));
            } else if (igual(nombre, "icon")) {
                Variante &v = campos[G::kIcono];
                // The first icon with a non-empty address wins; language plays no part.
                if (!v.tiene) {
                    v.texto.assign(cortarUtf8(m3u::recortar(atributo(n, a, "src")), kMaxCampo[G::kIcono]));
                    v.tiene = !v.texto.empty();
                }
            }
        }
    }

    void terminarElemento()
    {
        // The tests use the depth of the element being closed, so the counter goes down only after
        // them.
        if (profundidad == 3 && destino != kNingunoDestino) {
            cerrarCampo();
            destino = kNingunoDestino;
        } else if (profundidad == 2) {
            if (modo == Modo::Programa && canal != G::kSinCanal && inicioValido)
                cerrarPrograma();
            modo = Modo::Nada;
            canal = G::kSinCanal;
        } else if (profundidad == 1) {
            raizTerminada = true;
        }
        --profundidad;
    }

    void cerrarCampo()
    {
        // Names go straight to the constructor as they close, since a channel keeps several of
        // them and none has to be chosen.
        if (destino == kNombreCanal) {
            constructor.agregarNombre(canal, cortarUtf8(m3u::recortar(texto), kMaxNombre));
            return;
        }
        std::string_view t = cortarUtf8(m3u::recortar(texto), kMaxCampo[destino]);
        std::string episodio;
        int prioridad = 0;
        if (destino == G::kEpisodio) {
            // The result must outlive this block because `t` becomes a view of it. A value with no
            // readable number gives an empty string and so never displaces a text already kept.
            episodio = guia::episodioLegible(sistemaEpisodio, t);
            t = episodio;
            // What the viewer reads beats the machine's numbering.
            prioridad = sistemaEpisodio == "onscreen" ? 2 : sistemaEpisodio == "xmltv_ns" ? 1 : 0;
        }
        if (t.empty())
            return;
        Variante &v = campos[destino];
        // The first text stays unless a later one is in the interface language and the kept one is
        // not: with Spanish as the interface, titles in German, Spanish and Spanish leave the
        // second. Episodes go by priority alone, and a tie keeps the earlier one.
        const bool mejor = !v.tiene || (destino == G::kEpisodio ? prioridad > v.prioridad
                                                                 : (destinoEnIdioma && !v.enIdioma));
        if (mejor) {
            v.texto.assign(t);
            v.tiene = true;
            v.enIdioma = destinoEnIdioma;
            v.prioridad = prioridad;
        }
    }

    // Guides grabbed day by day sometimes write a programme that runs past
    // midnight with the stop on its start's date (23:20 -> 01:00), and the
    // ones after it still on that date too. Such a stop is taken on the next
    // day, and the programmes that follow it in the document and start before
    // it (by less than a day, in increasing order) are moved a day on with it.
    void cerrarPrograma()
    {
        // Channel indices come from the constructor, so the table grows as they appear. The
        // reference is taken after the resize, which could move the elements.
        if (size_t(canal) >= envolturas.size())
            envolturas.resize(size_t(canal) + 1);
        Envoltura &e = envolturas[size_t(canal)];
        std::int64_t i = inicio;
        std::int64_t f = finPrograma;
        // Take 23:20 -> 01:00 followed by 01:00, 02:00 and then 06:00 of the next date. The 01:00
        // start lies before 23:20 by less than a day, so the shift begins; 02:00 is not before
        // 01:00, so it continues; 06:00 is past 23:20 as written, so it ends and that programme
        // keeps its date. Only the programme right after a wrapped one can begin a shift.
        if (e.desfasado) {
            if (!(i >= e.inicioPrevio && i < e.inicioEnvoltura))
                e.desfasado = false;
        } else if (e.previoEnvolvio && i < e.inicioEnvoltura && i > e.inicioEnvoltura - kDia) {
            e.desfasado = true;
        }
        e.inicioPrevio = i;
        // Tested on the written times, before any shift. A stop a day or more before the start is
        // no midnight wrap and ends up as 0 below.
        const bool envuelve = f != 0 && f < i && f > i - kDia;
        // The reference start stays fixed during a shift, so all the shifted programmes are
        // measured against the wrap that began it.
        if (!e.desfasado) {
            e.previoEnvolvio = envuelve;
            if (envuelve)
                e.inicioEnvoltura = i;
        }
        if (e.desfasado) {
            i += kDia;
            if (f != 0)
                f += kDia;
        }
        // Comes on top of the shift: inside a shifted run, a programme that itself wraps has its
        // start moved one day and its stop two, which keeps its length right.
        if (envuelve)
            f += kDia;
        // A stop not after the start says nothing: it ends at the next start.
        if (f <= i)
            f = 0;

        // These are views into campos, so the fields may be cleared only after agregarPrograma()
        // has returned.
        ConstructorGuia::Textos t;
        for (int c = 0; c < G::kCampos; ++c) {
            if (campos[c].tiene) {
                t.campos[c] = campos[c].texto;
                t.enIdioma[c] = campos[c].enIdioma;
            }
        }
        // False means that the guide has reached its caps, so reading any further would add
        // nothing.
        if (!constructor.agregarPrograma(canal, i, f, t))
            parar(FinLectura::Cortada);
        limpiarCampos();
    }

    void limpiarCampos()
    {
        for (Variante &v : campos) {
            v.tiene = false;
            v.enIdioma = false;
            v.prioridad = 0;
            v.texto.clear();
        }
    }
};

LectorXmltv::LectorXmltv(OpcionesXmltv opciones) : d(std::make_unique<Impl>(std::move(opciones))) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
LectorXmltv::~LectorXmltv() = default;

void LectorXmltv::empezarFuente() { d->empezarFuente(); }

bool LectorXmltv::alimentar(const char *datos, size_t n) { return d->alimentar(datos, n); }

void LectorXmltv::terminarFuente() { d->terminarFuente(); }

GuiaProgramasPtr LectorXmltv::terminar()
{
    // Lets a caller go straight from alimentar() to terminar(). The pending bytes have to be
    // parsed before the constructor gives up the guide, or the last programmes would be lost.
    d->terminarFuente();
    return d->constructor.terminar();
}

FinLectura LectorXmltv::fin() const { return d->fin; }

qint64 LectorXmltv::bytesXml() const { return d->bytes; }

const std::string &LectorXmltv::codificacionIlegible() const { return d->codificacionIlegible; }

// ---- free functions -------------------------------------------------------------

namespace guia {

// Reads a date with optional hour, minute and second and an optional zone into UTC seconds.
// "20240229120000 +0100" is day 19782 at 11:00 UTC, which gives 1709204400. Without a zone the
// time is taken as UTC.
std::optional<std::int64_t> leerHoraXmltv(std::string_view t)
{
    t = m3u::recortar(t);
    size_t n = 0;
    while (n < t.size() && n < 14 && t[n] >= '0' && t[n] <= '9')
        ++n;
    // The date is required and each later part needs both digits: 8, 10, 12 or 14 digits pass, and
    // parts left out count as zero.
    if (n < 8 || n % 2 != 0)
        return std::nullopt;
    const auto num = [&](size_t desde, size_t largo) {
        int v = 0;
        for (size_t i = desde; i < desde + largo; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    const int y = num(0, 4), mo = num(4, 2), d = num(6, 2);
    const int h = n >= 10 ? num(8, 2) : 0, mi = n >= 12 ? num(10, 2) : 0;
    int s = n >= 14 ? num(12, 2) : 0;
    static constexpr int diasMes[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes diasMes in the next test. Second 60 is let through
    // here and lowered to 59 afterwards.
    if (y < 1900 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    if (d > diasMes[mo - 1] + (mo == 2 && bisiesto(y) ? 1 : 0))
        return std::nullopt;
    s = std::min(s, 59); // a leap second

    // Fractions of a second, then the zone.
    std::string_view resto = t.substr(n);
    while (!resto.empty() && resto.front() >= '0' && resto.front() <= '9')
        resto.remove_prefix(1);
    resto = m3u::recortar(resto);
    int minutos = 0;
    if (!resto.empty() && (resto.front() == '+' || resto.front() == '-')) {
        const int signo = resto.front() == '-' ? -1 : 1;
        std::string cifras;
        // Colons are skipped, so "+01:00" and "+0100" both give 60 minutes, and "+01" means whole
        // hours. Reading stops at four digits or at another character.
        for (size_t i = 1; i < resto.size() && cifras.size() < 4; ++i) {
            if (resto[i] >= '0' && resto[i] <= '9')
                cifras.push_back(resto[i]);
            else if (resto[i] != ':')
                break;
        }
        // A malformed offset rejects the whole time, since taking it as UTC could place the
        // programme hours away.
        if (cifras.size() != 2 && cifras.size() != 4)
            return std::nullopt;
        const int hh = (cifras[0] - '0') * 10 + (cifras[1] - '0');
        const int mm = cifras.size() == 4 ? (cifras[2] - '0') * 10 + (cifras[3] - '0') : 0;
        if (hh > 14 || mm > 59)
            return std::nullopt;
        minutos = signo * (hh * 60 + mm);
    } else if (!resto.empty()) {
        // Only the first word counts as the zone name; text after it is ignored.
        const size_t fin = resto.find_first_of(" \t");
        minutos = zonaConNombre(resto.substr(0, fin)).value_or(0);
    }
    // The offset is subtracted because a positive zone is ahead of UTC.
    return diasDesde1970(y, unsigned(mo), unsigned(d)) * kDia + h * 3600 + mi * 60 + s - std::int64_t(minutos) * 60;
}

std::string episodioLegible(std::string_view sistema, std::string_view valor)
{
    valor = m3u::recortar(valor);
    if (sistema != "xmltv_ns")
        return std::string(valor);
    // "season/total . episode/total . part/total", each zero-based, any empty.
    std::string_view partes[3];
    size_t p = 0;
    // Splits on dots into at most three parts and ignores what follows. Parts that are not there
    // stay empty, so "1" alone is a season.
    for (size_t desde = 0; p < 3;) {
        const size_t punto = valor.find('.', desde);
        partes[p++] = valor.substr(desde, punto == std::string_view::npos ? std::string_view::npos : punto - desde);
        if (punto == std::string_view::npos)
            break;
        desde = punto + 1;
    }
    const auto numero = [](std::string_view t) -> int {
        // Drops the "/total" first, then turns the zero-based number into one that starts at 1. An
        // empty or non-numeric part gives -1, so a valid result is always above zero.
        t = m3u::recortar(t.substr(0, t.find('/')));
        // Six digits at most keep the sum well inside an int.
        if (t.empty() || t.size() > 6)
            return -1;
        int v = 0;
        for (char c : t) {
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v + 1;
    };
    const int temporada = numero(partes[0]);
    const int episodio = numero(partes[1]);
    // "1.9." gives "S2 E10", ".4." gives "E5", "1.." gives "S2" and ".." gives an empty string.
    if (episodio <= 0)
        return temporada > 0 ? "S" + std::to_string(temporada) : std::string();
    return (temporada > 0 ? "S" + std::to_string(temporada) + " " : std::string()) + "E" + std::to_string(episodio);
}

LecturaGuia leerXmltv(const std::vector<QIODevice *> &fuentes, const OpcionesXmltv &opciones)
{
    LectorXmltv lector(opciones);
    std::vector<char> buffer(kTrozo);
    for (QIODevice *f : fuentes) {
        lector.empezarFuente();
        bool seguir = true;
        while (seguir) {
            const qint64 n = f->read(buffer.data(), qint64(buffer.size()));
            // An error and the end of the data both finish the source here. If that leaves the XML
            // or the gzip stream incomplete, terminarFuente() marks it as broken.
            if (n <= 0)
                break;
            seguir = lector.alimentar(buffer.data(), size_t(n));
        }
        lector.terminarFuente();
        // A stopped reader accepts nothing more, so the remaining sources are not even opened in
        // it; what was read up to then still makes a guide.
        if (!seguir)
            break;
    }
    LecturaGuia out;
    out.guia = lector.terminar();
    // Read after terminar(), because closing the last document can still turn Completa into Rota.
    out.fin = lector.fin();
    out.codificacionIlegible = lector.codificacionIlegible();
    return out;
}

LecturaGuia leerXmltv(std::string_view bytes, const OpcionesXmltv &opciones)
{
    LectorXmltv lector(opciones);
    lector.empezarFuente();
    // The result can be ignored: there is nothing more to feed, and fin() tells whether the reader
    // stopped.
    lector.alimentar(bytes.data(), bytes.size());
    LecturaGuia out;
    out.guia = lector.terminar();
    out.fin = lector.fin();
    out.codificacionIlegible = lector.codificacionIlegible();
    return out;
}

} // namespace guia

} // namespace vexto
