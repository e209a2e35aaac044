/*
 * Builds the US daily top-10 in two awaited stages. First a chart request is sent and its answer
 * reduced to small entries; then each entry is searched on TMDB, the results are scored by title
 * and year, and the winner is tagged and given its texts and pictures in the interface language.
 * The stages fail differently: a network error in the chart request raises, while an entry that
 * cannot be resolved just drops out of the list. For the cache, the code here supplies key names
 * and reads stored text back; it writes nothing itself.
 */
#include "top10.h"

#include "http.h"
#include "language.h"
#include "log.h"
#include "settings.h"
#include "source_service.h"
#include "tmdb.h"

#include <QRegularExpression>
#include <QUrl>

#include <limits>
#include <memory>
#include <vector>

namespace vexto::top10 {

namespace {

// The names after $ must match the keys under "variables" in cuerpoSolicitudTop, and the selected
// fields are the ones entradasDeRespuesta looks up, so a renamed field has to change in both
// places.
const char *const kDocumento = R"(query GetStreamingChartInfo(
  $countryStreamingCharts: Country
  $country: Country!
  $language: Language!
  $filter: StreamingChartsFilter
  $first: Int!
  $after: String
) {
  streamingCharts(
    country: $countryStreamingCharts
    filter: $filter
    first: $first
    after: $after
  ) {
    edges {
      streamingChartInfo {
        rank
      }
      node {
        __typename
        id
        objectId
        objectType
        ... on MovieOrShowOrSeason {
          content(country: $country, language: $language) {
            title
            posterUrl
            originalReleaseYear
          }
        }
      }
    }
  }
}
)";

using json::textOfPresent;

// Dart's int.tryParse: optional sign and digits only.
std::optional<int> entero(const QString &t)
{
    // Checked before toInt because toInt also accepts surrounding spaces, which would let " 2021"
    // through.
    static const QRegularExpression forma(QStringLiteral("^[+-]?[0-9]+$"));
    if (!forma.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int n = t.toInt(&ok);
    // Digits alone do not guarantee a fit: "3000000000" matches the pattern but overflows int, and
    // gives none.
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Null both for a missing key and for a value of another type, so a chain of lookups stops at the
// first level that is not an object.
const Json *objetoEn(const Json &v, std::string_view clave)
{
    const Json *o = json::find(v, clave);
    return o && o->is_object() ? o : nullptr;
}

} // namespace

// Query and candidate titles both pass through here, so they can be compared as plain text:
// "¿Quién mató a Sara?" becomes "quien mato a sara". A title with no Latin letters or digits
// becomes empty, which mejorCandidato has to allow for.
QString normalizarTituloTop(const QString &entrada)
{
    QString t = entrada.toLower();
    static const std::pair<QChar, QChar> pliegues[] = {
        {QChar(0xE1), QLatin1Char('a')}, {QChar(0xE9), QLatin1Char('e')}, {QChar(0xED), QLatin1Char('i')},
        {QChar(0xF3), QLatin1Char('o')}, {QChar(0xFA), QLatin1Char('u')}, {QChar(0xFC), QLatin1Char('u')},
        {QChar(0xF1), QLatin1Char('n')}};
    // Has to come before the pattern below, which would otherwise turn the accented letter into a
    // space and split "quién" into "qui n".
    for (const auto &[de, a] : pliegues)
        t.replace(de, a);
    static const QRegularExpression otros(QStringLiteral("[^a-z0-9]+"));
    t.replace(otros, QStringLiteral(" "));
    return t.trimmed();
}

// Country and language are fixed, whatever the interface language, so that the titles suit the
// en-US search in resolverEntrada. Only the object type varies.
Json cuerpoSolicitudTop(const QString &tipo)
{
    return Json{{"operationName", "GetStreamingChartInfo"},
                {"query", kDocumento},
                {"variables",
                 {{"countryStreamingCharts", "US"},
                  {"country", "US"},
                  {"language", "en"},
                  {"filter", {{"category", "DAILY_POPULARITY_SAME_CONTENT_TYPE"}, {"objectType", tipo.toStdString()}, {"startDate", nullptr}}},
                  {"first", kEntradasPedidas},
                  {"after", ""}}}};
}

// A missing or mistyped level on the way to "edges" gives an empty list, not an error. Inside the
// array, an unusable edge is skipped and the rest are still read.
QList<Json> entradasDeRespuesta(const Json &cuerpo)
{
    QList<Json> entradas;
    const Json *data = objetoEn(cuerpo, "data");
    const Json *charts = data ? objetoEn(*data, "streamingCharts") : nullptr;
    const Json *edges = charts ? json::find(*charts, "edges") : nullptr;
    if (!edges || !edges->is_array())
        return entradas;
    // One trailing slash is dropped because the relative poster paths joined to it below begin
    // with their own.
    QString base = Settings::current().justWatchImageBase;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    for (const Json &edge : *edges) {
        // The chart was asked for its first ten; a longer answer would start
        // one TMDB search per entry.
        if (entradas.size() >= kEntradasPedidas)
            break;
        if (!edge.is_object())
            continue;
        const Json *node = objetoEn(edge, "node");
        const Json *content = node ? objetoEn(*node, "content") : nullptr;
        if (!content)
            continue;
        const QString titulo = textOfPresent(*content, "title").value_or(QString()).trimmed();
        if (titulo.isEmpty())
            continue;
        QString poster = textOfPresent(*content, "posterUrl").value_or(QString()).trimmed();
        if (!poster.isEmpty()) {
            // The poster address is a template; both placeholders must be filled before it can be
            // fetched. Text without them passes unchanged.
            poster.replace(QStringLiteral("{profile}"), QStringLiteral("s718"));
            poster.replace(QStringLiteral("{format}"), QStringLiteral("webp"));
            if (poster.startsWith(QLatin1Char('/')))
                poster = base + poster;
        }
        // Fallback when the edge has no numeric rank: the position among the entries kept so far,
        // so skipped edges do not count. With two entries kept, the next one gets 3.
        qint64 rango = entradas.size() + 1;
        if (const Json *info = objetoEn(edge, "streamingChartInfo")) {
            if (const Json *r = json::find(*info, "rank"); r && json::isNumber(*r))
                if (const auto n = json::truncToInt(*r))
                    rango = *n;
        }
        const Json *anio = json::find(*content, "originalReleaseYear");
        // "query" is the text searched on TMDB and "title" the one that ends up in __top_title;
        // they start out equal. The year is copied as received, or null, and interpreted later by
        // anioDeEntrada.
        entradas.append(Json{{"rank", rango},
                             {"title", titulo.toStdString()},
                             {"query", titulo.toStdString()},
                             {"year", anio ? *anio : Json()},
                             {"image", poster.toStdString()}});
    }
    return entradas;
}

std::optional<int> anioDeEntrada(const Json &year)
{
    if (json::isNumber(year)) {
        // A number past int is no year (cut to int, 2^32 + 2021 would read 2021).
        const auto n = json::truncToInt(year);
        if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(*n);
    }
    if (year.is_null())
        return std::nullopt;
    // The whole text must be a number: "2021" gives 2021, while "2021-05" gives none.
    return entero(json::textOf(year));
}

// The score is a title part (100 equal, 45 contained, 0 otherwise) plus a year part (25 same, 8
// one year apart, -12 further). An equal title three years off scores 88 and passes; a contained
// title with a distant year scores 33 and fails, but passes with 45 when a year is unknown. A
// matching year alone, 25, is never enough.
Candidato mejorCandidato(const QString &query, std::optional<int> anio, bool esSerie, const Json &resultados)
{
    Candidato c;
    if (!resultados.is_array())
        return c;
    const QString q = normalizarTituloTop(query);
    const char *claves[2] = {esSerie ? "name" : "title", esSerie ? "original_name" : "original_title"};
    const char *claveFecha = esSerie ? "first_air_date" : "release_date";
    // Starting at -1 lets a score of 0 be recorded but not -12, so if every result scores -12 the
    // returned Candidato is empty, score included.
    int mejor = -1;
    const Json *elegido = nullptr;
    for (const Json &r : resultados) {
        if (!r.is_object())
            continue;
        int t = 0;
        for (const char *clave : claves) {
            const QString n = normalizarTituloTop(textOfPresent(r, clave).value_or(QString()));
            // Without this skip, two titles that both normalize to nothing would count as equal
            // and score 100.
            if (n.isEmpty())
                continue;
            if (n == q)
                t = std::max(t, 100);
            else if (n.size() >= 4 && q.size() >= 4 && (n.contains(q) || q.contains(n)))
                t = std::max(t, 45);
        }
        std::optional<int> anioCandidato;
        const QString fecha = textOfPresent(r, claveFecha).value_or(QString());
        // TMDB dates begin with the year: "2021-09-17" gives 2021. A shorter or empty date leaves
        // the year unknown and the score to the title alone.
        if (fecha.size() >= 4)
            anioCandidato = entero(fecha.left(4));
        int puntos = t;
        if (anio && anioCandidato) {
            // In 64 bits: chart and TMDB years are free numbers, and their
            // difference need not fit an int.
            const qint64 d = std::abs(qint64(*anio) - qint64(*anioCandidato));
            puntos += d == 0 ? 25 : (d == 1 ? 8 : -12);
        }
        // Strictly greater, so a later result with the same score does not displace an earlier
        // one.
        if (puntos > mejor) {
            mejor = puntos;
            elegido = &r;
        }
    }
    if (!elegido)
        return c;
    c.puntuacion = mejor;
    // Copied out here, since `elegido` points into the caller's results. The score above is
    // reported even when the result is rejected.
    if (mejor >= kMinimoCoincidencia)
        c.elegido = *elegido;
    return c;
}

// Callers can tell two outcomes apart: no answer raises, whereas an answer with a status other
// than 200 gives an empty list.
QCoro::Task<QList<Json>> solicitarTopJustWatch(QString tipo)
{
    const Settings &s = Settings::current();
    HttpRequest req;
    req.url = QUrl(s.justWatchGraphqlUrl);
    req.method = "POST";
    req.headers = {{"Accept", "application/json"},
                   {"Content-Type", "application/json"},
                   {"Origin", s.justWatchOrigin.toUtf8()},
                   {"User-Agent", "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 Chrome/124 Mobile Safari/537.36"}};
    req.body = json::dumpUtf8(cuerpoSolicitudTop(tipo));
    req.timeoutMs = 12000;
    auto envio = Http::send(std::move(req));
    const HttpResponse r = co_await std::move(envio);
    // Tested before the general case, which would also match a time-out and raise the wrong
    // exception type.
    if (r.error == HttpError::Timeout)
        throw VextoTimeoutException();
    if (r.error != HttpError::None)
        throw VextoNetworkException(r.errorString);
    if (r.status != 200)
        co_return QList<Json>{};
    auto decodificado = json::decodeObjectOrEmptyAsync(r.body);
    co_return entradasDeRespuesta(co_await std::move(decodificado));
}

namespace {

// The matched record as the interface language has it: its title, synopsis
// and pictures from TMDB's details in that language. The chart's own picture
// is the English artwork, so a poster in that language takes its place. A
// failed request leaves the English record.
QCoro::Task<Json> localizar(Json registro, bool esSerie, QString codigoTmdb)
{
    const std::optional<qint64> id = json::find(registro, "id") ? json::truncToInt(*json::find(registro, "id"))
                                                                 : std::nullopt;
    // The record came from an en-US search, so for that language a second request would bring
    // nothing new.
    if (!id || codigoTmdb == QLatin1String("en-US"))
        co_return registro;
    const Settings &s = Settings::current();
    log::addSecret(s.tmdbApiKey);
    const QString url = s.tmdbApiBase + (esSerie ? QStringLiteral("/tv/%1") : QStringLiteral("/movie/%1")).arg(*id)
                        + QStringLiteral("?api_key=") + QString::fromLatin1(QUrl::toPercentEncoding(s.tmdbApiKey))
                        + QStringLiteral("&language=") + codigoTmdb;
    auto pedido = Http::get(QUrl(url, QUrl::StrictMode), {{"Accept", "application/json"}}, 10000);
    const HttpResponse r = co_await std::move(pedido);
    if (r.error != HttpError::None || r.status != 200)
        co_return registro;
    auto decodificado = json::decodeObjectOrEmptyAsync(r.body);
    const Json detalles = co_await std::move(decodificado);
    // Blank texts are passed over, so a title or synopsis missing in this language keeps its
    // English version.
    for (const char *clave : {esSerie ? "name" : "title", "overview"})
        if (const auto texto = textOfPresent(detalles, clave); texto && !texto->trimmed().isEmpty())
            registro[clave] = texto->toStdString();
    for (const char *clave : {"poster_path", "backdrop_path"}) {
        const QString ruta = textOfPresent(detalles, clave).value_or(QString());
        if (ruta.isEmpty())
            continue;
        registro[clave] = ruta.toStdString();
        // Only a replaced poster clears the chart's picture; details that bring just a backdrop
        // leave it in place. The string_view makes this a comparison of text, not of pointers.
        if (std::string_view(clave) == "poster_path")
            registro["__top_image_url"] = "";
    }
    co_return registro;
}

// Every failure, exceptions included, becomes nullopt, so one bad entry cannot end the whole list.
// The parameters are taken by value because the coroutine outlives the call that starts it and
// needs its own copies across each co_await.
QCoro::Task<std::optional<Json>> resolverEntrada(Json entrada, bool esSerie, QString codigoTmdb)
{
    try {
        const QString query = textOfPresent(entrada, "query").value_or(QString()).trimmed();
        if (query.isEmpty())
            co_return std::nullopt;
        const Json *valorAnio = json::find(entrada, "year");
        const std::optional<int> anio = valorAnio ? anioDeEntrada(*valorAnio) : std::nullopt;
        const Settings &s = Settings::current();
        // The query is percent-encoded so that its characters cannot be read as URL syntax: the &
        // of "Tom & Jerry" would otherwise begin a new parameter.
        QString url = s.tmdbApiBase + (esSerie ? QStringLiteral("/search/tv") : QStringLiteral("/search/movie"))
                      + QStringLiteral("?api_key=") + QString::fromLatin1(QUrl::toPercentEncoding(s.tmdbApiKey))
                      + QStringLiteral("&language=en-US&include_adult=false&query=")
                      + QString::fromLatin1(QUrl::toPercentEncoding(query));
        // A year of 1800 or less is not sent as a search filter, though mejorCandidato still
        // receives it.
        if (anio && *anio > 1800)
            url += (esSerie ? QStringLiteral("&first_air_date_year=") : QStringLiteral("&year=")) + QString::number(*anio);
        log::addSecret(s.tmdbApiKey);
        auto pedido = Http::get(QUrl(url, QUrl::StrictMode), {{"Accept", "application/json"}}, 10000);
        const HttpResponse r = co_await std::move(pedido);
        if (r.error != HttpError::None || r.status != 200)
            co_return std::nullopt;
        auto decodificado = json::decodeObjectOrEmptyAsync(r.body);
        const Json cuerpo = co_await std::move(decodificado);
        const Json *resultados = json::find(cuerpo, "results");
        if (!resultados || !resultados->is_array() || resultados->empty())
            co_return std::nullopt;
        Candidato c = mejorCandidato(query, anio, esSerie, *resultados);
        if (!c.elegido)
            co_return std::nullopt;
        Json registro = *c.elegido;
        registro["media_type"] = esSerie ? "tv" : "movie";
        // These keys are set before localizar runs, because it may empty __top_image_url again.
        registro["__top_rank"] = json::find(entrada, "rank") ? *json::find(entrada, "rank") : Json();
        registro["__top_image_url"] = textOfPresent(entrada, "image").value_or(QString()).toStdString();
        registro["__top_title"] = textOfPresent(entrada, "title").value_or(QString()).toStdString();
        registro["__top_source"] = "JustWatch US";
        auto enSuIdioma = localizar(std::move(registro), esSerie, codigoTmdb);
        // Awaited inside the try, so an exception in localizar also drops the entry, unlike a
        // failed answer there, which keeps the English record.
        co_return co_await std::move(enSuIdioma);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<QList<Json>> resolverTopGeneralEnTmdb(QList<Json> entradas, bool esSerie, QString idioma)
{
    // Resolved once, so that all records share one language even if the current one changes while
    // the requests are running.
    const QString codigo = codigoTmdbVexto(idioma.isEmpty() ? idiomaActualVexto() : idioma);
    // QCoro tasks start when created, so this loop sets all the searches going and they overlap
    // instead of running one after another.
    std::vector<QCoro::Task<std::optional<Json>>> tareas;
    for (const Json &e : entradas)
        tareas.push_back(resolverEntrada(e, esSerie, codigo));
    QList<Json> registros;
    // Awaiting in creation order keeps the chart's order whichever search ends first. Unmatched
    // entries leave no gap in the list, but __top_rank keeps the chart's number: if the second is
    // lost, the ranks read 1, 3, 4.
    for (auto &t : tareas) {
        std::optional<Json> r = co_await std::move(t);
        if (r)
            registros.append(std::move(*r));
    }
    co_return registros;
}

// The list and its refresh time are stored under separate keys with the same version and language;
// for "es" the list is under "vexto_top10_general_usa_v3_es". A new version has to change both.
QString claveCache(const QString &idioma) { return QStringLiteral("vexto_top10_general_usa_v3_") + idioma; }
QString claveFecha(const QString &idioma) { return QStringLiteral("vexto_top10_general_usa_fecha_v3_") + idioma; }

// Returns the list key and the time key together, so that neither is overlooked.
QStringList clavesAnteriores(const QString &idioma)
{
    return {QStringLiteral("vexto_top10_general_usa_v2_") + idioma,
            QStringLiteral("vexto_top10_general_usa_fecha_v2_") + idioma};
}

// Text that does not decode to an object gives two empty lists. The two arrays are read
// independently, so one that is missing does not lose the other, and their elements are not
// checked to be objects.
ListasCache leerCache(const QString &texto)
{
    ListasCache listas;
    const Json cache = json::decodeOrNull(texto);
    if (!cache.is_object())
        return listas;
    if (const Json *movies = json::find(cache, "movies"); movies && movies->is_array())
        for (const Json &r : *movies)
            listas.peliculas << r;
    if (const Json *series = json::find(cache, "series"); series && series->is_array())
        for (const Json &r : *series)
            listas.series << r;
    return listas;
}

} // namespace vexto::top10
