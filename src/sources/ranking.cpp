/*
 * Turns the raw stream objects of the sources into a short list, best first, by adding up
 * penalties. prepararContexto computes what one ranking shares: title words and episode marks. For
 * each stream, textosStream joins and lowers its texts, buscarPiezas scans them into a bit set,
 * and puntuar adds penalties from those bits, the title match and the file size.
 * extraerFuentesPuntuadas drops unusable and repeated addresses, sorts by score, filters the
 * coarse classes and cuts the list. The bit set also decides whether a regular expression runs at
 * all, so pieces and patterns must be changed together.
 */
#include "ranking.h"

#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>
#include <QStringView>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

namespace vexto {

namespace {

// Addons write stream text in any language, so a word boundary must see
// accented and non-Latin letters as letters: "ñts" is not the release tag
// "ts". Hence Unicode properties on every pattern that relies on \b or \s.
QRegularExpression compilar(const char *patron)
{
    // The patterns carry no case option, so callers must pass lower-case text. Groups are not
    // captured because callers ask only whether there is a match.
    QRegularExpression re(QString::fromLatin1(patron),
                          QRegularExpression::UseUnicodePropertiesOption
                              | QRegularExpression::DontCaptureOption);
    re.optimize();
    return re;
}

const QRegularExpression &reCamExtraccion()
{
    // Wider than reCamPuntuacion: this one sets esCam, which can remove a stream from the list,
    // while the other adds to the score. A text with "ts" as a word gets the flag but not the 2200
    // penalty.
    static const QRegularExpression re = compilar(
        R"(\b(cam|camrip|hdcam|webcam|ts|hdts|telesync|tc|telecine|screener|dvdscr|scr)\b)");
    return re;
}

const QRegularExpression &reBajaResolucion()
{
    static const QRegularExpression re = compilar(R"(\b(144p|240p|360p)\b)");
    return re;
}

const QRegularExpression &reNoVideo()
{
    // The extension must be followed by white space or the end of the text: "movie.srt" matches,
    // "movie.sub.mkv" does not.
    static const QRegularExpression re =
        compilar(R"(\.(srt|ass|ssa|sub|nfo|txt|exe|torrent|zip|rar)(\s|$))");
    return re;
}

const QRegularExpression &reCamPuntuacion()
{
    static const QRegularExpression re = compilar(R"(\b(cam|camrip|hdcam|telesync|telecine)\b)");
    return re;
}

// Every fixed piece of text the ranking looks for. The stream text is
// scanned once for all of them instead of once per piece: with a thousand
// streams of a popular title that is most of the ranking's time.
enum Pieza : int {
    // The order matters: rango() builds masks from the first and last name of a group, and kPiezas
    // lists its texts in the same order. A new piece goes inside its group in both places.
    TbDownloadCorchetes, TbDownload, TbReloj, DownloadToDebrid, // needs a download
    TbMas, TbRayo, Cached,                                       // ready to play
    Trailer, Sample, Featurette, BehindTheScenes, Interview, Reaction, Parody, Reenactment, Soundtrack,
    BonusFeature, ExtrasOnly, SubtitlesOnly, // extras
    P2160, K4, P720, P1080, P480, P576, P360, P240, P144, Av1,
    // Cheap pre-tests: a pattern below cannot match without one of these.
    Srt, Ass, Ssa, Sub, Nfo, Txt, Exe, Torrent, Zip, Rar,
    Cam, Ts, Tc, Tele, Scr,
    NumPiezas
};

// Entry i is the text of Pieza i, in lower case because the scanned text is. A text needs at least
// two characters and an ASCII first one, as buscarPiezas compares the second character directly
// and indexes by the first.
constexpr std::array<std::u16string_view, NumPiezas> kPiezas{
    u"[tb download]", u"tb download", u"tb\u23F3", u"download to debrid",
    u"[tb+]", u"tb\u26A1", u"cached",
    u" trailer", u"sample", u"featurette", u"behind the scenes", u"interview", u"reaction", u"parody",
    u"reenactment", u"soundtrack", u"bonus feature", u"extras only", u"subtitles only",
    u"2160p", u"4k", u"720p", u"1080p", u"480p", u"576p", u"360p", u"240p", u"144p", u"av1",
    u".srt", u".ass", u".ssa", u".sub", u".nfo", u".txt", u".exe", u".torrent", u".zip", u".rar",
    u"cam", u"ts", u"tc", u"tele", u"scr"};

using Piezas = std::uint64_t;
// Each piece owns one bit of a 64-bit word; 44 are in use.
static_assert(NumPiezas <= 64);

constexpr Piezas bit(Pieza p) { return Piezas(1) << p; }
// Mask of the pieces from desde to hasta, both included: rango(TbMas, Cached) sets bits 4, 5 and
// 6.
constexpr Piezas rango(Pieza desde, Pieza hasta)
{
    Piezas m = 0;
    for (int p = desde; p <= hasta; ++p)
        m |= Piezas(1) << p;
    return m;
}
constexpr Piezas kDescarga = rango(TbDownloadCorchetes, DownloadToDebrid);
constexpr Piezas kListo = rango(TbMas, Cached);
constexpr Piezas kExtras = rango(Trailer, SubtitlesOnly);
constexpr Piezas kBajaResolucion = bit(P360) | bit(P240) | bit(P144);
constexpr Piezas kNoVideo = rango(Srt, Rar);
// This mask and the next must cover every alternative of their pattern: "camrip" and "webcam"
// contain "cam", "telesync" contains "tele", "screener" contains "scr". An alternative without its
// piece would never be tried.
constexpr Piezas kCamPuntuacion = bit(Cam) | bit(Tele);
constexpr Piezas kCamExtraccion = rango(Cam, Scr);

// Which pieces occur in texto.
Piezas buscarPiezas(QStringView texto)
{
    // Pieces by their first character (all of them start with ASCII).
    struct Indice
    {
        std::array<std::uint8_t, 129> inicio{}; // pieces of initial c: orden[inicio[c]..inicio[c + 1])
        std::array<Pieza, NumPiezas> orden{};
    };
    // Built once by walking through the ASCII characters. '1' gets the two entries for 1080p and
    // 144p, so inicio['2'] is inicio['1'] + 2; a character that starts no piece gets an empty
    // range.
    static const Indice indice = [] {
        Indice ix;
        int k = 0;
        for (int c = 0; c < 128; ++c) {
            ix.inicio[c] = std::uint8_t(k);
            for (int p = 0; p < NumPiezas; ++p)
                if (kPiezas[p].front() == c)
                    ix.orden[k++] = Pieza(p);
        }
        ix.inicio[128] = std::uint8_t(k);
        return ix;
    }();

    Piezas halladas = 0;
    const char16_t *d = texto.utf16();
    const std::size_t n = std::size_t(texto.size());
    for (std::size_t i = 0; i + 1 < n; ++i) { // every piece has two characters or more
        const char16_t c = d[i];
        if (c >= 128)
            continue;
        for (int k = indice.inicio[c]; k < indice.inicio[c + 1]; ++k) {
            const Pieza p = indice.orden[k];
            const std::u16string_view pieza = kPiezas[p];
            // The second character is compared first to reject cheaply; the length test must come
            // before the view, which would otherwise read past the end. Pieces may overlap: "[tb
            // download]" also sets TbDownload.
            if (d[i + 1] == pieza[1] && n - i >= pieza.size()
                && std::u16string_view(d + i, pieza.size()) == pieza)
                halladas |= bit(p);
        }
    }
    return halladas;
}

// A member as text; missing and null read as "" (the network sends null for
// "nothing" more often than it omits the key).
QString textoMiembro(const Json &objeto, std::string_view clave)
{
    const Json *m = json::find(objeto, clave);
    if (!m || m->is_null())
        return {};
    if (m->is_string()) {
        const auto &s = m->get_ref<const std::string &>();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    return json::textOf(*m);
}

const Json *objetoMiembro(const Json &objeto, std::string_view clave)
{
    const Json *m = json::find(objeto, clave);
    return m && m->is_object() ? m : nullptr;
}

QChar plegarAcento(char16_t c)
{
    switch (c) {
    case u'\u00E1': case u'\u00E0': case u'\u00E4': case u'\u00E2': case u'\u00E3':
        return u'a';
    case u'\u00E9': case u'\u00E8': case u'\u00EB': case u'\u00EA':
        return u'e';
    case u'\u00ED': case u'\u00EC': case u'\u00EF': case u'\u00EE':
        return u'i';
    case u'\u00F3': case u'\u00F2': case u'\u00F6': case u'\u00F4': case u'\u00F5':
        return u'o';
    case u'\u00FA': case u'\u00F9': case u'\u00FC': case u'\u00FB':
        return u'u';
    case u'\u00F1':
        return u'n';
    // Whatever is not folded becomes a separator, so "ß" or a Cyrillic letter splits words just as
    // punctuation does.
    default:
        return QChar(u' ');
    }
}

// Normalisation of a text that is already lower-case.
QString normalizarMinusculas(QStringView texto)
{
    // The result never outgrows the input: a space is written only after at least one skipped
    // character, so a buffer of the same size is enough.
    QString out(texto.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    qsizetype n = 0;
    bool separador = false;
    for (QChar qc : texto) {
        char16_t c = qc.unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            c = plegarAcento(c).unicode();
        if (c == u' ') {
            separador = true;
            continue;
        }
        // A separator is written late, when a further word character arrives, which drops it at
        // both ends and joins runs: "¡spider-man: no!" becomes "spider man no".
        if (separador && n > 0)
            d[n++] = u' ';
        separador = false;
        d[n++] = c;
    }
    out.truncate(n);
    return out;
}

// QString::toLower without its slow general path for the ASCII that makes up
// most stream text; gives the same result for any text.
QString aMinusculas(const QString &texto)
{
    const qsizetype n = texto.size();
    QString out(2 * n, Qt::Uninitialized); // a character lowers to two at most
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const char16_t *d = reinterpret_cast<const char16_t *>(texto.constData());
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c < 128) {
            o[k++] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        } else if (c == 0x0130) { // the one letter that lowers to two characters
            o[k++] = u'i';
            o[k++] = 0x0307;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
            const char32_t l = QChar::toLower(QChar::surrogateToUcs4(c, d[i + 1]));
            o[k++] = QChar::highSurrogate(l);
            o[k++] = QChar::lowSurrogate(l);
            ++i;
        } else {
            o[k++] = QChar::toLower(char32_t(c));
        }
    }
    out.truncate(k);
    return out;
}

const QSet<QString> &palabrasVacias()
{
    static const QSet<QString> set{
        QStringLiteral("the"), QStringLiteral("and"),  QStringLiteral("for"), QStringLiteral("with"),
        QStringLiteral("from"), QStringLiteral("una"), QStringLiteral("uno"), QStringLiteral("las"),
        QStringLiteral("los"), QStringLiteral("del"),  QStringLiteral("con"), QStringLiteral("por"),
        QStringLiteral("para"), QStringLiteral("que")};
    return set;
}

// Title words of every title that has any: the distinct words of all
// titles, and for each title the indices of its words.
struct PalabrasTitulos
{
    QStringList palabras;
    QList<QList<int>> titulos;
};

PalabrasTitulos tokensTitulos(const QStringList &titles)
{
    PalabrasTitulos out;
    for (const QString &titulo : titles) {
        if (titulo.isEmpty())
            continue;
        QList<int> indices;
        const QString n = normalizarTextoFuente(titulo);
        for (const QString &palabra : n.split(u' ', Qt::SkipEmptyParts)) {
            // "It" or "Up" leaves no word, and such a title is left out altogether. If no title
            // keeps a word, puntuar skips the title penalty instead of treating each stream as a
            // mismatch.
            if (palabra.size() < 3 || palabrasVacias().contains(palabra))
                continue;
            // Words are stored once and shared by index: "The Matrix" gives [0] and then "Matrix
            // Reloaded" gives [0, 1].
            qsizetype i = out.palabras.indexOf(palabra);
            if (i < 0) {
                i = out.palabras.size();
                out.palabras.append(palabra);
            }
            if (!indices.contains(int(i)))
                indices.append(int(i));
        }
        if (!indices.isEmpty())
            out.titulos.append(indices);
    }
    return out;
}

// Best share (0-100) of a title's words found among the words of n.
int mejorCoincidencia(QStringView n, const PalabrasTitulos &t)
{
    // One mark per distinct word, so the stream's text is walked once however many titles there
    // are. Whole words are compared: "matrixes" does not count for "matrix".
    QVarLengthArray<bool, 32> hallada(t.palabras.size(), false);
    for (QStringView palabra : n.tokenize(u' ', Qt::SkipEmptyParts)) {
        if (palabra.size() < 3)
            continue;
        for (qsizetype i = 0; i < t.palabras.size(); ++i)
            if (!hallada[i] && t.palabras[i] == palabra)
                hallada[i] = true;
    }
    int mejor = 0;
    for (const QList<int> &indices : t.titulos) {
        const auto n = std::count_if(indices.begin(), indices.end(), [&](int i) { return hallada[i]; });
        // Whole percent, rounded down: two words of three give 66. tokensTitulos stores no empty
        // index list, so the divisor is not zero.
        mejor = std::max(mejor, int(n * 100 / indices.size()));
    }
    return mejor;
}

qint64 penalizacionTamano(const Json &stream, bool esEpisodio)
{
    std::optional<qint64> tamano;
    if (const Json *bh = objetoMiembro(stream, "behaviorHints")) {
        if (const Json *vs = json::find(*bh, "videoSize"); vs && json::isNumber(*vs))
            tamano = json::truncToInt(*vs);
    }
    // In bytes. A film of 4 GB costs 4,000,000,000 / 80,000,000 = 50. One of 8 GB passes the limit
    // and costs 100 + 25 + 650 = 775. An episode of 1.5 GB costs 50.
    const qint64 minimo = esEpisodio ? 120'000'000 : 450'000'000;
    const qint64 limite = esEpisodio ? 2'000'000'000 : 6'000'000'000;
    const qint64 divisor = esEpisodio ? 30'000'000 : 80'000'000;
    // An unknown size gets a middling penalty: worse than a size between the minimum and the
    // limit, better than one below the minimum.
    if (!tamano || *tamano <= 0)
        return 450;
    if (*tamano < minimo)
        return 1800;
    qint64 p = *tamano / divisor;
    if (*tamano > limite)
        p += (*tamano - limite) / divisor + 650;
    return p;
}

// What stays the same for every stream of one ranking.
struct Contexto
{
    PalabrasTitulos titulos;
    bool esEpisodio = false;
    QString sxe; // "s01e05"
    QString nxm; // "1x05"
};

Contexto prepararContexto(const QStringList &titles, const OpcionesFuentes &op)
{
    Contexto c;
    c.titulos = tokensTitulos(titles);
    c.esEpisodio = op.esEpisodio;
    // The numbers are padded to two digits, except the season in the second form: season 1,
    // episode 5 gives s01e05 and 1x05. For a film both marks stay empty and puntuar does not look
    // at them.
    if (op.esEpisodio) {
        c.sxe = QStringLiteral("s%1e%2")
                    .arg(op.temporada, 2, 10, QLatin1Char('0'))
                    .arg(op.episodio, 2, 10, QLatin1Char('0'));
        c.nxm = QStringLiteral("%1x%2").arg(op.temporada).arg(op.episodio, 2, 10, QLatin1Char('0'));
    }
    return c;
}

// t: name, title, description and file name joined with spaces, lower-case;
// piezas: buscarPiezas(t).
qint64 puntuar(const QString &t, Piezas piezas, const Json &stream, const Contexto &c)
{
    // Worked example for a film: with the title "The Matrix", the text "[tb+] the matrix 1080p"
    // and 4 GB, the mark of readiness costs 0, the title 0, 1080p 70 and the size 50, 120 in all.
    qint64 score = 0;

    // A text that names both a download and readiness counts as a download; one that names neither
    // gets 450.
    if (piezas & kDescarga)
        score += 2400;
    else if (!(piezas & kListo))
        score += 450;

    const QString n = normalizarMinusculas(t);

    if (!c.titulos.titulos.isEmpty()) {
        const int mejor = mejorCoincidencia(n, c.titulos);
        if (mejor == 0)
            score += 1600;
        else if (mejor < 55)
            score += 750;
        else if (mejor < 80)
            score += 180;
    }

    if (c.esEpisodio) {
        // Spaces go so that "S01.E05", normalised to "s01 e05", still contains s01e05.
        QString junto = n;
        junto.remove(u' ');
        if (!junto.contains(c.sxe) && !junto.contains(c.nxm))
            score += 700;
    }

    if (piezas & kExtras)
        score += 2600;

    if ((piezas & kNoVideo) && reNoVideo().match(t).hasMatch())
        score += 3200;
    if ((piezas & kCamPuntuacion) && reCamPuntuacion().match(t).hasMatch())
        score += 2200;

    // The first resolution named in this order decides: "1080p 720p" is 720p.
    if (piezas & (bit(P2160) | bit(K4)))
        score += 1100;
    else if (piezas & bit(P720))
        score += 0;
    else if (piezas & bit(P1080))
        score += 70;
    else if (piezas & (bit(P480) | bit(P576)))
        score += 85;
    else if (piezas & kBajaResolucion)
        score += 650;
    else
        score += 140;

    if (piezas & bit(Av1))
        score += 170;

    score += penalizacionTamano(stream, c.esEpisodio);
    return score;
}

// Joined free text of a stream, lower-case: (name title description, file).
std::pair<QString, QString> textosStream(const Json &stream)
{
    // The separators are added even for missing members, so a stream without texts gives two
    // spaces here and three once the file name is joined.
    QString texto = textoMiembro(stream, "name");
    texto += u' ';
    texto += textoMiembro(stream, "title");
    texto += u' ';
    texto += textoMiembro(stream, "description");
    QString archivo;
    if (const Json *bh = objetoMiembro(stream, "behaviorHints"))
        archivo = textoMiembro(*bh, "filename");
    return {aMinusculas(texto), aMinusculas(archivo)};
}

bool urlReproducible(const QString &url)
{
    if (url.isEmpty())
        return false;
    // QUrl accepts other schemes too, so magnet links and relative addresses parse; the scheme
    // test below turns them away.
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

} // namespace

HeadersFuente headersPorDefectoFuente()
{
    return {{QStringLiteral("Accept"), QStringLiteral("*/*")},
            {QStringLiteral("User-Agent"),
             QStringLiteral("Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 Chrome/124 Mobile Safari/537.36")}};
}

void incorporarHeaders(HeadersFuente &headers, const Json &entradas)
{
    if (!entradas.is_object())
        return;
    for (auto it = entradas.begin(); it != entradas.end(); ++it) {
        const QString clave = QString::fromStdString(it.key()).trimmed();
        // Null reads as empty and is skipped below, so an addon cannot blank a default header with
        // it.
        const QString valor =
            it.value().is_null()
                ? QString()
                : (it.value().is_string() ? QString::fromStdString(it.value().get_ref<const std::string &>())
                                          : json::textOf(it.value()))
                      .trimmed();
        if (clave.isEmpty() || valor.isEmpty())
            continue;
        const auto existente = std::find_if(headers.begin(), headers.end(),
                                            [&](const auto &h) { return h.first == clave; });
        if (existente != headers.end())
            existente->second = valor;
        else
            headers.append({clave, valor});
    }
}

QString normalizarTextoFuente(const QString &texto)
{
    // Lowered first, because the folding knows only the lower-case accented letters and would turn
    // "É" into a space.
    return normalizarMinusculas(texto.toLower());
}

qint64 puntuarFuenteStreaming(const Json &stream, int episodio, bool esEpisodio, int temporada,
                              const QStringList &titles)
{
    // OpcionesFuentes is filled by position: season, episode, flag. The parameters here come in
    // another order, with the episode first.
    const Contexto c = prepararContexto(titles, {temporada, episodio, esEpisodio});
    // The three spaces are what an object without texts would give, so both score alike: for a
    // film without titles 450 + 140 + 450 = 1040.
    if (!stream.is_object())
        return puntuar(QStringLiteral("   "), 0, Json::object(), c);
    const auto [texto, archivo] = textosStream(stream);
    const QString t = texto + u' ' + archivo;
    return puntuar(t, buscarPiezas(t), stream, c);
}

QList<FuentePuntuada> extraerFuentesPuntuadas(const Json &streams, const QStringList &titles,
                                              const OpcionesFuentes &opciones)
{
    if (!streams.is_array())
        return {};
    const Contexto contexto = prepararContexto(titles, opciones);

    std::vector<FuentePuntuada> todas;
    todas.reserve(streams.size());
    QSet<QString> vistas;
    vistas.reserve(qsizetype(streams.size()));
    for (const Json &stream : streams) {
        if (!stream.is_object())
            continue;
        const QString url = textoMiembro(stream, "url").trimmed();
        // The first stream with an address wins, even when a later copy would score better.
        // Addresses are compared as trimmed text.
        if (!urlReproducible(url) || vistas.contains(url))
            continue;
        vistas.insert(url);

        const auto [texto, archivo] = textosStream(stream);
        const QString completo = texto + u' ' + archivo;
        const Piezas piezas = buscarPiezas(completo);

        FuentePuntuada r;
        r.fuente.url = url;
        r.fuente.esCam = (piezas & kCamExtraccion) && reCamExtraccion().match(completo).hasMatch();
        r.fuente.esBajaResolucion = (piezas & kBajaResolucion) && reBajaResolucion().match(completo).hasMatch();
        // The flag looks at the text without the file name; only when the
        // whole text names a download is the shorter one scanned again.
        r.fuente.requiereDescarga = (piezas & kDescarga) && (buscarPiezas(texto) & kDescarga);
        r.fuente.headers = headersPorDefectoFuente();
        // Later merges overwrite earlier ones: the defaults, then the stream's own headers, then
        // the request headers under proxyHeaders.
        if (const Json *h = json::find(stream, "headers"))
            incorporarHeaders(r.fuente.headers, *h);
        if (const Json *bh = objetoMiembro(stream, "behaviorHints"))
            if (const Json *ph = objetoMiembro(*bh, "proxyHeaders"))
                if (const Json *req = json::find(*ph, "request"))
                    incorporarHeaders(r.fuente.headers, *req);
        r.score = puntuar(completo, piezas, stream, contexto);
        todas.push_back(std::move(r));
    }

    // Stable: equal scores keep arrival order, so the result does not depend
    // on the sorting method.
    std::vector<int> orden(todas.size());
    std::iota(orden.begin(), orden.end(), 0);
    std::stable_sort(orden.begin(), orden.end(),
                     [&](int a, int b) { return todas[a].score < todas[b].score; });

    // Each coarse class is dropped only when something better remains.
    auto filtrar = [&](std::vector<int> pool, auto excluida) {
        std::vector<int> resto;
        std::copy_if(pool.begin(), pool.end(), std::back_inserter(resto),
                     [&](int i) { return !excluida(todas[i].fuente); });
        return resto.empty() ? pool : resto;
    };
    std::vector<int> pool = orden;
    // The order of the three filters sets the priorities: with one camera copy and one stream that
    // needs a download, the first filter keeps the camera copy, and the second leaves it because
    // nothing else remains. Filtering keeps the sorted order.
    pool = filtrar(std::move(pool), [](const FuenteVideo &f) { return f.requiereDescarga; });
    pool = filtrar(std::move(pool), [](const FuenteVideo &f) { return f.esCam; });
    pool = filtrar(std::move(pool), [](const FuenteVideo &f) { return f.esBajaResolucion; });

    QList<FuentePuntuada> out;
    const auto n = std::min<std::size_t>(pool.size(), maxFuentesStreaming);
    out.reserve(qsizetype(n));
    for (std::size_t i = 0; i < n; ++i)
        out.append(std::move(todas[pool[i]]));
    return out;
}

QList<FuenteVideo> extraerFuentesStreaming(const Json &streams, const QStringList &titles,
                                           const OpcionesFuentes &opciones)
{
    QList<FuenteVideo> out;
    for (FuentePuntuada &r : extraerFuentesPuntuadas(streams, titles, opciones))
        out.append(std::move(r.fuente));
    return out;
}

QVariantList fuentesParaReproductor(const QList<FuenteVideo> &fuentes)
{
    QVariantList lista;
    for (const FuenteVideo &f : fuentes) {
        // A QVariantMap is sorted by name, so the order of the headers in the list ends here; the
        // three flags are not passed on either.
        QVariantMap headers;
        for (const auto &[nombre, valor] : f.headers)
            headers.insert(nombre, valor);
        lista.append(QVariantMap{{QStringLiteral("url"), f.url}, {QStringLiteral("headers"), headers}});
    }
    return lista;
}

} // namespace vexto
