/*
 * Loads film and series rows from TMDB and two top 10 charts, and turns them, with the profile's
 * history and My List, into what the catalogue pages show. The loaders are detached coroutines
 * that fill member lists and then call reconstruir(), which derives sections and heroes and hands
 * over to reconstruirPerfil() and publicarModelos(). Each loader takes a generation number and
 * gives up touching the state once a newer load or the object's end has outdated it. iniciar() has
 * to run before anything is requested; the constructor just publishes an empty catalogue.
 */
#include "catalog_state.h"

#include "async.h"
#include "clock.h"
#include "history.h"
#include "http.h"
#include "identity.h"
#include "language.h"
#include "log.h"
#include "memory.h"
#include "my_list.h"
#include "prefetch.h"
#include "profiles.h"
#include "store.h"
#include "tmdb.h"
#include "top10.h"
#include "translation.h"
#include "variante.h"

#include <QElapsedTimer>
#include <QtMath>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vexto {

namespace {

void registrar(const QString &texto) { log::line(QStringLiteral("[VEXTO CATALOGO] ") + texto); }

// One row: its page addresses (written with "language=es-ES") and the genres
// a result must have.
struct DefinicionFila {
    // Must hold at least one address: primerasPaginas() takes the first without looking, and
    // procesarFila() asks for the others while the row is short.
    QStringList urls;
    // An empty set switches the genre test off; otherwise one matching genre is enough.
    QSet<qint64> generos;
};

QStringList paginas(const QString &ruta, const QString &filtro, int cuantas)
{
    QStringList urls;
    // TMDB pages count from 1. With a filter the query ends in "...&page=1"; without one it is
    // just "page=1", so no stray "&" appears.
    for (int p = 1; p <= cuantas; ++p)
        urls << urlTmdb(ruta, (filtro.isEmpty() ? QString() : filtro + QLatin1Char('&')) + QStringLiteral("page=%1").arg(p));
    return urls;
}

DefinicionFila porGenero(const QString &ruta, const QString &genero, QSet<qint64> requeridos, int cuantas)
{
    // The genre goes in twice: as text for TMDB's query and as numbers for the check
    // procesarFila() makes on each result.
    return {paginas(ruta, QStringLiteral("sort_by=popularity.desc&with_genres=") + genero, cuantas), std::move(requeridos)};
}

QList<DefinicionFila> filasDePeliculas()
{
    // The order is a contract: position i here is m_filasPeliculas[i], is titled by
    // kTitulosPeliculas[i], and is picked by number in reconstruir(). Inserting or swapping a row
    // means changing all of them together.
    QList<DefinicionFila> filas{{paginas(QStringLiteral("/movie/now_playing"), {}, 2), {}},
                                {paginas(QStringLiteral("/trending/movie/week"), {}, 2), {}}};
    // These ids land in rows 2 to 13, so 28 is row 2 ("ACCIÓN PURA") and 10751 is row 13 ("PARA
    // TODA LA FAMILIA").
    for (qint64 g : {28, 12, 878, 35, 16, 18, 80, 53, 27, 10749, 99, 10751})
        filas << porGenero(QStringLiteral("/discover/movie"), QString::number(g), {g}, 3);
    return filas;
}

QList<DefinicionFila> filasDeSeries()
{
    const QString ruta = QStringLiteral("/discover/tv");
    // Same contract as the film rows, with m_filasSeries and kTitulosSeries. "80%7C9648" is the
    // percent-encoded form of "80|9648", which TMDB reads as either genre; the set {80, 9648}
    // applies the same either-or test to the results.
    QList<DefinicionFila> filas{{paginas(QStringLiteral("/tv/on_the_air"), {}, 2), {}},
                                {paginas(QStringLiteral("/trending/tv/week"), {}, 2), {}},
                                porGenero(ruta, QStringLiteral("10759"), {10759}, 2),
                                porGenero(ruta, QStringLiteral("18"), {18}, 2),
                                porGenero(ruta, QStringLiteral("35"), {35}, 2),
                                porGenero(ruta, QStringLiteral("80%7C9648"), {80, 9648}, 3)};
    // Rows 6 to 11, from 10765 ("CIENCIA FICCIÓN Y FANTASÍA") to 10768 ("GUERRA Y POLÍTICA").
    for (qint64 g : {10765, 16, 99, 10751, 10764, 10768})
        filas << porGenero(ruta, QString::number(g), {g}, 3);
    return filas;
}

// Indexed by row number. The texts also choose the icon in iconoSeccion() and serve as model keys,
// so they have to stay unique within a page.
const char *const kTitulosPeliculas[] = {"NUEVOS ESTRENOS", "TENDENCIAS MUNDIALES", "ACCIÓN PURA", "AVENTURA ÉPICA",
                                         "CIENCIA FICCIÓN", "COMEDIAS", "ANIMACIÓN", "DRAMAS", "CRIMEN", "SUSPENSO",
                                         "TERROR", "ROMANCE", "DOCUMENTALES", "PARA TODA LA FAMILIA"};
const char *const kTitulosSeries[] = {"NUEVOS ESTRENOS", "TENDENCIAS", "ACCIÓN Y AVENTURA", "DRAMAS", "COMEDIAS",
                                      "CRIMEN Y MISTERIO", "CIENCIA FICCIÓN Y FANTASÍA", "ANIMACIÓN", "DOCUMENTALES",
                                      "PARA TODA LA FAMILIA", "REALITY", "GUERRA Y POLÍTICA"};

// A catalogue request; nothing on any failure.
QCoro::Task<std::optional<HttpResponse>> cargarUrl(QString url)
{
    // The status is not examined here: an answer such as a 404 is still returned, and
    // procesarFila() decides what to make of it.
    auto pedido = Http::get(uriTmdbVexto(url), {{"Accept", "application/json"}}, 12000);
    HttpResponse r = co_await std::move(pedido);
    if (r.error != HttpError::None)
        co_return std::nullopt;
    co_return r;
}

using json::textOfPresent;

std::optional<double> numero(const Json &o, std::string_view clave)
{
    // Text is not parsed: a vote sent as "7.5" in quotes counts as no vote.
    const Json *v = json::find(o, clave);
    if (!v || !json::isNumber(*v))
        return std::nullopt;
    return v->get<double>();
}

// Rounds to one decimal and keeps a trailing zero: 7.84 gives "7.8" and 8 gives "8.0".
QString unDecimal(double v) { return QString::number(v, 'f', 1); }

// A member as an integer: numbers truncated; nothing when it is missing, not
// a number, or a number no qint64 holds (an id of 1e20 is as unusable as text).
std::optional<qint64> enteroDe(const Json &o, std::string_view clave)
{
    const Json *v = json::find(o, clave);
    return v ? json::truncToInt(*v) : std::nullopt;
}

// The first of the record's members that is present, as text.
QString primerTexto(const Json &r, std::initializer_list<const char *> claves, const QString &porDefecto)
{
    for (const char *clave : claves)
        if (const auto t = textOfPresent(r, clave))
            return *t;
    return porDefecto;
}

// The image of the first of the record's paths that holds one, at tamano.
QString primeraImagen(const Json &r, std::initializer_list<const char *> claves, const QString &tamano)
{
    for (const char *clave : claves) {
        const Json *ruta = json::find(r, clave);
        // A path that produces no address does not end the search; the next key gets its turn,
        // which is how a card without a poster falls back to its backdrop.
        const QString url = ruta ? imagenTmdb(*ruta, tamano) : QString();
        if (!url.isEmpty())
            return url;
    }
    return QString();
}

// Release year: release_date, else first_air_date, when 4 characters or more.
QString anioDe(const Json &r)
{
    QString fecha = textOfPresent(r, "release_date").value_or(QString());
    // Only a missing or null release_date gives way to first_air_date. One that is there but too
    // short yields "", even if first_air_date is usable. "2024-05-01" gives "2024".
    if (!json::find(r, "release_date") || json::find(r, "release_date")->is_null())
        fecha = textOfPresent(r, "first_air_date").value_or(QString());
    return fecha.size() >= 4 ? fecha.left(4) : QString();
}

QVariantMap comoMapa(const Json &registro) { return jsonAVariant(registro).toMap(); }

} // namespace

// ---- construction ---------------------------------------------------------------

CatalogoGridStateRD::CatalogoGridStateRD(QObject *parent) : QObject(parent)
{
    m_idiomaCatalogo = idiomaActualVexto();
    // Gives the models and properties a consistent, empty content before the first load answers.
    reconstruir();
}

CatalogoGridStateRD::~CatalogoGridStateRD()
{
    // The connected lambdas use a bare this. Cutting them here stops them while the members still
    // exist, rather than in the base class destructor, which runs after the members are gone.
    for (const auto &c : m_suscripciones)
        QObject::disconnect(c);
}

void CatalogoGridStateRD::iniciar()
{
    // A second call would double the subscriptions and start the loads again.
    if (m_iniciado)
        return;
    m_iniciado = true;
    // Read again because the language may have changed since construction, when nothing was
    // listening yet; recargarPorIdioma() compares against this value.
    m_idiomaCatalogo = idiomaActualVexto();
    m_suscripciones << connect(revisionPerfilesVextoNotifier(), &RevisionPerfilesVexto::valorChanged, this,
                               [this] { refrescarDatosDelPerfil(); });
    m_suscripciones << connect(IdiomaVexto::idiomaAplicacionVextoNotifier(), &IdiomaVexto::codigoChanged, this,
                               [this] { recargarPorIdioma(); });
    // My List and the history change from other screens too (toggles, playback).
    // Playback saves progress often: only what depends on them is rebuilt.
    m_suscripciones << connect(MiListaVexto::instancia(), &MiListaVexto::cambiado, this, [this] { reconstruirPerfil(); });
    m_suscripciones << connect(HistorialVexto::instancia(), &HistorialVexto::cambiado, this, [this] { reconstruirPerfil(); });
    // The three loads run side by side and publish independently, so a slow or failed one does not
    // hold back the others.
    startDetached(cargarCatalogoTMDB(), registrar);
    startDetached(cargarCatalogoSeriesTMDB(), registrar);
    startDetached(cargarTopGeneralUSA(), registrar);
}

// ---- loading rows -----------------------------------------------------------------

namespace {

// Builds one row from its first page and, while it is short, its further pages.
// The id set and the all-titles list are the kind's shared ones. Returns
// nullopt when, after a request, the load is no longer the one that counts
// (vigente false: the state went away or a newer load took over).
QCoro::Task<std::optional<QList<Json>>> procesarFila(std::function<bool()> vigente, const DefinicionFila *fila,
                                                      std::optional<HttpResponse> primera, QString tipo,
                                                      QSet<qint64> *ids, QList<Json> *todas, qint64 *espera)
{
    // Titles this row claims. Since ids is shared by all rows of the kind, a title appears in the
    // first row that takes it and is skipped by later ones, which makes the order in which rows
    // are processed matter.
    QList<Json> resultado;
    // A failed or non-200 answer becomes an empty object, so the row goes on to its next page
    // instead of ending the load. The answer is taken by reference and must outlive the task;
    // primera and r both live in this coroutine's frame.
    const auto decodificar = [](const std::optional<HttpResponse> &r) -> QCoro::Task<Json> {
        if (!r || r->status != 200)
            co_return Json::object();
        auto decodificado = json::decodeObjectOrEmptyAsync(r->body);
        co_return co_await std::move(decodificado);
    };
    auto agregarRespuesta = [&](const Json &cuerpo) {
        for (Json &registro : registrosDeLista(cuerpo, tipo, true)) {
            // The genre test comes before the id is recorded. A title refused here is therefore
            // not claimed and can still enter another row.
            if (!fila->generos.isEmpty()) {
                bool tiene = false;
                // One shared genre suffices: for {80, 9648}, a record with genres [18, 9648]
                // passes and one with [18, 35] does not. A record without a genre_ids array fails.
                if (const Json *generos = json::find(registro, "genre_ids"); generos && generos->is_array())
                    for (const Json &g : *generos)
                        if (const auto n = json::truncToInt(g); n && fila->generos.contains(*n))
                            tiene = true;
                if (!tiene)
                    continue;
            }
            const std::optional<qint64> id = enteroDe(registro, "id");
            if (!id || ids->contains(*id))
                continue;
            ids->insert(*id);
            // Has to come before the move on the next step, which empties registro.
            todas->append(registro);
            resultado.append(std::move(registro));
            // The rest of the page is left unclaimed, so a later row may still use those titles.
            if (resultado.size() >= CatalogoGridStateRD::kMaxFila)
                return;
        }
    };
    auto primerCuerpo = decodificar(primera);
    const Json cuerpo = co_await std::move(primerCuerpo);
    // ids, todas and espera point into the state object, which may have been destroyed during the
    // wait. This test has to stand between each co_await and the next use of them.
    if (!vigente())
        co_return std::nullopt;
    agregarRespuesta(cuerpo);
    // Starts at 1 because page 0 of the list came in as primera. Further pages are fetched one
    // after another, and none at all when the first already filled the row.
    for (int p = 1; p < fila->urls.size() && resultado.size() < CatalogoGridStateRD::kMaxFila; ++p) {
        QElapsedTimer reloj;
        reloj.start();
        auto pedido = cargarUrl(fila->urls[p]);
        const std::optional<HttpResponse> r = co_await std::move(pedido);
        if (!vigente())
            co_return std::nullopt;
        // Adds the request time alone, before decoding. Callers that do not measure pass nullptr.
        if (espera)
            *espera += reloj.elapsed();
        auto siguiente = decodificar(r);
        const Json cuerpoSiguiente = co_await std::move(siguiente);
        if (!vigente())
            co_return std::nullopt;
        agregarRespuesta(cuerpoSiguiente);
    }
    co_return resultado;
}

// Every first page at once.
// When not one first page answered, TMDB is out of reach (or stalled):
// fetching every row's further pages one at a time would only keep the
// spinner up for minutes before the same error.
void sinRespuestaAlguna(const std::vector<std::optional<HttpResponse>> &primeras)
{
    // Whatever status an answer carries, it counts as an answer here. The exception is caught in
    // the loader that called this, which then sets its error flag if it has nothing to show.
    if (std::none_of(primeras.begin(), primeras.end(), [](const auto &r) { return r.has_value(); }))
        throw std::runtime_error("ninguna primera página respondió");
}

QCoro::Task<std::vector<std::optional<HttpResponse>>> primerasPaginas(const QList<DefinicionFila> &filas)
{
    // QCoro tasks start running when they are created, so this loop puts all requests on their way
    // before the first is awaited. filas is a reference, but it is read only up to that point.
    std::vector<QCoro::Task<std::optional<HttpResponse>>> tareas;
    for (const DefinicionFila &f : filas)
        tareas.push_back(cargarUrl(f.urls.constFirst()));
    // Awaiting in creation order keeps respuestas[i] paired with filas[i], whichever request
    // finishes first.
    std::vector<std::optional<HttpResponse>> respuestas;
    for (auto &t : tareas)
        respuestas.push_back(co_await std::move(t));
    co_return respuestas;
}

} // namespace

QCoro::Task<> CatalogoGridStateRD::cargarCatalogoTMDB()
{
    QPointer<CatalogoGridStateRD> self(this);
    // Taking a new number retires a load still in flight: at its next check it finds the number
    // changed and returns without writing.
    const quint64 generacion = ++m_generacionPeliculas;
    // Tests self first, since reading the generation of a destroyed object would be invalid. The
    // copy given to procesarFila() carries its own QPointer.
    const auto vigente = [self, generacion] { return self && self->m_generacionPeliculas == generacion; };
    try {
        // The ids must be emptied together with the list; otherwise a reload would treat all
        // titles of the previous load as duplicates and come out with empty rows.
        m_idsPeliculas.clear();
        m_todasPeliculas.clear();
        QElapsedTimer reloj;
        reloj.start();
        m_medicion = {};
        // procesarFila() receives pointers into this list, so it has to live until the last row is
        // done.
        const QList<DefinicionFila> filas = filasDePeliculas();
        auto burst = primerasPaginas(filas);
        const auto primeras = co_await std::move(burst);
        if (!vigente())
            co_return;
        sinRespuestaAlguna(primeras);
        m_medicion.primerasPaginas = reloj.elapsed();
        // Rows 0 to 6 are published first so that the page can appear while the others are still
        // loading.
        for (int mitad = 0; mitad < 2; ++mitad) {
            const int desde = mitad == 0 ? 0 : 7;
            const int hasta = mitad == 0 ? 7 : kFilasPeliculas;
            // Finished rows wait here and replace the members together. During a reload the screen
            // keeps the old rows, and a load retired midway leaves them untouched.
            QList<QList<Json>> nuevas;
            for (int i = desde; i < hasta; ++i) {
                auto tarea = procesarFila(vigente, &filas[i], primeras[size_t(i)], QStringLiteral("movie"),
                                          &m_idsPeliculas, &m_todasPeliculas, mitad == 0 ? &m_medicion.esperaPaginas : nullptr);
                const auto fila = co_await std::move(tarea);
                if (!fila || !vigente())
                    co_return;
                nuevas << *fila;
            }
            // nuevas starts at 0 in both halves: in the second, row 9 is nuevas[2].
            for (int i = desde; i < hasta; ++i)
                m_filasPeliculas[size_t(i)] = nuevas[i - desde];
            if (mitad == 0) {
                m_cargandoPeliculas = false;
                // Only the two general rows decide: empty genre rows alone are not an error.
                m_errorPeliculas = m_filasPeliculas[0].isEmpty() && m_filasPeliculas[1].isEmpty();
                reconstruir();
                m_medicion.filasIniciales = reloj.elapsed();
                registrar(QStringLiteral("filas 0-6 publicadas a los %1 ms (primeras páginas a los %2 ms)")
                              .arg(m_medicion.filasIniciales)
                              .arg(m_medicion.primerasPaginas));
                // Started after the first half on purpose: m_todasPeliculas now holds titles that
                // the history completion can reuse instead of requesting them one by one.
                startDetached(completarPeliculasDelHistorial(), registrar);
            } else {
                reconstruir();
                devolverMemoriaLibre(1000);  // the pages' JSON is gone by now
            }
        }
    } catch (const std::exception &e) {
        registrar(QStringLiteral("películas: ") + QString::fromUtf8(e.what()));
        // The object may be gone by the time an exception arrives, so members are touched only
        // after this test. Rows from an earlier load are still in place, and with them the error
        // flag stays false.
        if (vigente()) {
            m_cargandoPeliculas = false;
            m_errorPeliculas = m_filasPeliculas[0].isEmpty() && m_filasPeliculas[1].isEmpty();
            reconstruir();
        }
    }
}

QCoro::Task<> CatalogoGridStateRD::cargarCatalogoSeriesTMDB()
{
    // A second request while one is running does nothing, unlike the film loader, where the newest
    // call wins. To force a restart, m_cargandoSeries has to be cleared first, as
    // recargarPorIdioma() does.
    if (m_cargandoSeries)
        co_return;
    QPointer<CatalogoGridStateRD> self(this);
    const quint64 generacion = ++m_generacionSeries;
    const auto vigente = [self, generacion] { return self && self->m_generacionSeries == generacion; };
    m_cargandoSeries = true;
    m_errorSeries = false;
    reconstruir();
    // Captures a bare this, so it may be called only right after vigente() has returned true.
    // Success is judged by whether any series was collected at all, not by particular rows.
    auto marcar = [this] {
        m_seriesCargadas = !m_todasSeries.isEmpty();
        m_errorSeries = !m_seriesCargadas;
    };
    try {
        m_idsSeries.clear();
        m_todasSeries.clear();
        const QList<DefinicionFila> filas = filasDeSeries();
        auto burst = primerasPaginas(filas);
        const auto primeras = co_await std::move(burst);
        // Leaving here does not reset m_cargandoSeries: if a newer load exists, the flag belongs
        // to it.
        if (!vigente())
            co_return;
        sinRespuestaAlguna(primeras);
        for (int mitad = 0; mitad < 2; ++mitad) {
            const int desde = mitad == 0 ? 0 : 7;
            const int hasta = mitad == 0 ? 7 : kFilasSeries;
            QList<QList<Json>> nuevas;
            for (int i = desde; i < hasta; ++i) {
                auto tarea = procesarFila(vigente, &filas[i], primeras[size_t(i)], QStringLiteral("tv"), &m_idsSeries,
                                          &m_todasSeries, nullptr);
                const auto fila = co_await std::move(tarea);
                if (!fila || !vigente())
                    co_return;
                nuevas << *fila;
            }
            for (int i = desde; i < hasta; ++i)
                m_filasSeries[size_t(i)] = nuevas[i - desde];
            marcar();
            // The flag stays up through the first half although its rows are already visible, so
            // that no second load starts while the rest is under way.
            if (mitad == 1)
                m_cargandoSeries = false;
            reconstruir();
        }
    } catch (const std::exception &e) {
        registrar(QStringLiteral("series: ") + QString::fromUtf8(e.what()));
        if (vigente()) {
            m_cargandoSeries = false;
            marcar();
            reconstruir();
        }
    }
}

// Alternates one title from each list, dropping repeats and records without a content key. With a
// = [A, B, C] and b = [X, A] the result is A, X, B, C: the second A is skipped. When one list runs
// out, the other continues alone.
QList<Json> CatalogoGridStateRD::mezclarContenido(const QList<Json> &a, const QList<Json> &b)
{
    QList<Json> resultado;
    QSet<QString> claves;
    auto tomar = [&](const Json &r) {
        const auto clave = claveContenido(r);
        if (clave && !claves.contains(*clave)) {
            claves.insert(*clave);
            resultado.append(r);
        }
    };
    // j walks through a, and i through b.
    qsizetype j = 0;
    qsizetype i = 0;
    while (resultado.size() < kMaxFila && (j < a.size() || i < b.size())) {
        if (j < a.size())
            tomar(a[j++]);
        // Checked again between the two halves of a turn, or a row one short of kMaxFila could end
        // up one over.
        if (resultado.size() >= kMaxFila)
            break;
        if (i < b.size())
            tomar(b[i++]);
    }
    return resultado;
}

// ---- history completion ------------------------------------------------------------

QCoro::Task<> CatalogoGridStateRD::completarPeliculasDelHistorial()
{
    QPointer<CatalogoGridStateRD> self(this);
    // A reference to the live history, used only before the first co_await; after that it could
    // belong to another profile.
    const auto &progreso = historialProgresoGlobal();
    if (progreso.isEmpty())
        co_return;
    // Remembered so that the profile can be compared once the answers are in.
    const std::optional<QString> perfil = HistorialProgresoService::idDatosActual();

    std::map<qint64, Json> conocidos;
    auto conocer = [&conocidos](const Json &r) {
        const std::optional<qint64> id = enteroDe(r, "id");
        // Series are left out because TMDB numbers films and series separately: the same id can
        // mean one of each.
        if (!id || esSerie(r))
            return;
        conocidos[*id] = r;
    };
    for (const Json &r : m_todasPeliculas)
        conocer(r);
    // Comes second so that the My List record replaces the catalogue's for the same id.
    for (const Json &r : miListaGlobal())
        conocer(r);

    QList<Json> encontrados;
    QList<qint64> porPedir;
    for (qint64 id : progreso.keys()) {
        // Films already stored with the history need no second look, which keeps repeated runs of
        // this method cheap.
        if (id <= 0 || peliculasHistorialGlobal().contains(id))
            continue;
        if (auto it = conocidos.find(id); it != conocidos.end())
            encontrados << it->second;
        else
            porPedir << id;
    }

    std::vector<QCoro::Task<std::optional<Json>>> tareas;
    for (qint64 id : porPedir) {
        // The id is a parameter, not a capture: the closure is a temporary that is gone after this
        // statement, while a coroutine's parameters are kept in its own frame.
        tareas.push_back([](qint64 id) -> QCoro::Task<std::optional<Json>> {
            auto pedido = Http::get(uriTmdbVexto(urlDetallesPeliculaTmdb(id)), {{"Accept", "application/json"}}, 8000);
            const HttpResponse r = co_await std::move(pedido);
            // A film that cannot be fetched is simply left out. It is not registered either, so a
            // later run tries it again.
            if (r.error != HttpError::None || r.status != 200)
                co_return std::nullopt;
            auto decodificado = json::decodeOrNullAsync(r.body);
            const Json cuerpo = co_await std::move(decodificado);
            if (!cuerpo.is_object())
                co_return std::nullopt;
            co_return cuerpo;
        }(id));
    }
    for (auto &t : tareas) {
        std::optional<Json> r = co_await std::move(t);
        if (r)
            encontrados << std::move(*r);
    }
    if (HistorialProgresoService::idDatosActual() != perfil)
        co_return;  // another profile's history by now
    // Saving goes through the history service and does not need this object, so it happens even if
    // the catalogue has been closed meanwhile; only the rebuild below depends on self.
    if (!encontrados.isEmpty()) {
        auto registro = HistorialProgresoService::registrarPeliculas(encontrados);
        co_await std::move(registro);
    }
    if (self)
        self->reconstruir();
}

// ---- top 10 ------------------------------------------------------------------------

QCoro::Task<> CatalogoGridStateRD::cargarTopGeneralUSA()
{
    QPointer<CatalogoGridStateRD> self(this);
    const quint64 generacion = ++m_generacionTop;
    // Fixed at the start: results are stored under the language they were requested in, even if
    // the user switches during the wait.
    const QString idioma = idiomaActualVexto();
    const QString claveCache = top10::claveCache(idioma);
    const QString claveFecha = top10::claveFecha(idioma);
    KeyValueStore &almacen = KeyValueStore::instance();

    const top10::ListasCache cache = top10::leerCache(almacen.getString(claveCache).value_or(QString()));
    // Cached charts are shown at once, whatever their age; the refresh below replaces them later.
    if (!cache.peliculas.isEmpty() || !cache.series.isEmpty()) {
        m_topPeliculas = cache.peliculas;
        m_topSeries = cache.series;
        reconstruir();
    }
    // A missing date reads as 0, the epoch, so the cache counts as old and is fetched again.
    const qint64 fecha = almacen.getInt(claveFecha).value_or(0);
    const bool vieja = Clock::instance().epochMs() - fecha >= top10::kVigenciaMs;
    // A recent cache saves the requests only if both charts have entries; with one missing, both
    // are asked for again.
    if (!vieja && !m_topPeliculas.isEmpty() && !m_topSeries.isEmpty())
        co_return;

    try {
        // Both charts are requested before either is awaited, and the two TMDB lookups below are
        // paired the same way, so each stage lasts as long as its slower half.
        auto chartPeliculas = top10::solicitarTopJustWatch(QStringLiteral("MOVIE"));
        auto chartSeries = top10::solicitarTopJustWatch(QStringLiteral("SHOW"));
        const QList<Json> entradasPeliculas = co_await std::move(chartPeliculas);
        const QList<Json> entradasSeries = co_await std::move(chartSeries);
        auto resolverPeliculas = top10::resolverTopGeneralEnTmdb(entradasPeliculas, false, idioma);
        auto resolverSeries = top10::resolverTopGeneralEnTmdb(entradasSeries, true, idioma);
        const QList<Json> peliculas = co_await std::move(resolverPeliculas);
        const QList<Json> series = co_await std::move(resolverSeries);
        // All or nothing: if either chart is empty, neither cache nor date is written, so the next
        // load asks again and the charts on screen stay.
        if (peliculas.isEmpty() || series.isEmpty())
            co_return;
        Json guardado{{"movies", Json::array()}, {"series", Json::array()}};
        for (const Json &r : peliculas)
            guardado["movies"].push_back(r);
        for (const Json &r : series)
            guardado["series"].push_back(r);
        almacen.setString(claveCache, json::dump(guardado));
        almacen.setInt(claveFecha, Clock::instance().epochMs());
        // Older keys are removed only once the new charts have been written.
        for (const QString &anterior : top10::clavesAnteriores(idioma))
            almacen.remove(anterior);
        // The charts stay cached for their language; only the newest load shows them.
        if (self && self->m_generacionTop == generacion) {
            self->m_topPeliculas = peliculas;
            self->m_topSeries = series;
            self->reconstruir();
        }
    } catch (const std::exception &e) {
        // The charts from the cache stay on screen, since the members are replaced only on
        // success.
        registrar(QStringLiteral("top 10: ") + QString::fromUtf8(e.what()));
    }
}

// ---- changes from outside ------------------------------------------------------------

void CatalogoGridStateRD::recargarPorIdioma()
{
    const QString idioma = idiomaActualVexto();
    // A notification that leaves the effective language as it was must not throw the catalogue
    // away.
    if (idioma == m_idiomaCatalogo)
        return;
    m_idiomaCatalogo = idioma;
    m_cargandoPeliculas = true;
    m_errorPeliculas = false;
    // Needed although a load may be running: with the flag up, cargarCatalogoSeriesTMDB() would
    // return at once and the load in the old language would carry on as the valid one.
    m_cargandoSeries = false;
    m_seriesCargadas = false;
    m_errorSeries = false;
    // Left in place, these would show the old language and could pass for a complete, recent cache
    // in cargarTopGeneralUSA(). The rows are not cleared; they stay until their replacements
    // arrive.
    m_topPeliculas.clear();
    m_topSeries.clear();
    reconstruir();
    startDetached(cargarCatalogoTMDB(), registrar);
    startDetached(cargarCatalogoSeriesTMDB(), registrar);
    startDetached(cargarTopGeneralUSA(), registrar);
}

void CatalogoGridStateRD::refrescarDatosDelPerfil()
{
    // Shows the new profile with what is already known, then looks up the films of its history
    // that are not.
    reconstruir();
    startDetached(completarPeliculasDelHistorial(), registrar);
}

void CatalogoGridStateRD::reintentarPeliculas()
{
    // Set here because cargarCatalogoTMDB(), unlike the series loader, does not raise these flags
    // when it starts.
    m_cargandoPeliculas = true;
    m_errorPeliculas = false;
    reconstruir();
    startDetached(cargarCatalogoTMDB(), registrar);
}

// No flags to set: the loader raises its own, and ignores the call if a load is already running.
void CatalogoGridStateRD::reintentarSeries() { startDetached(cargarCatalogoSeriesTMDB(), registrar); }

void CatalogoGridStateRD::mostrarSeccion(const QVariant &nombre)
{
    // Case and outer spaces do not matter, so " my list " selects "MI LISTA". Null, empty or
    // unknown names end up at "INICIO".
    const QString n = nombre.toString().trimmed().toUpper();
    QString seleccion = QStringLiteral("INICIO");
    if (n == QStringLiteral("PELÍCULAS") || n == QLatin1String("PELICULAS"))
        seleccion = QStringLiteral("PELÍCULAS");
    else if (n == QLatin1String("SERIES"))
        seleccion = QStringLiteral("SERIES");
    else if (n == QLatin1String("MI LISTA") || n == QLatin1String("MY LIST"))
        seleccion = QStringLiteral("MI LISTA");
    if (seleccion != m_seccionActual) {
        m_seccionActual = seleccion;
        reconstruir();
    }
    // Outside the change test, so that choosing SERIES again retries a load that brought nothing.
    if (seleccion == QLatin1String("SERIES") && !m_seriesCargadas && !m_cargandoSeries)
        startDetached(cargarCatalogoSeriesTMDB(), registrar);
}

void CatalogoGridStateRD::mostrarInicio()
{
    if (m_seccionActual != QLatin1String("INICIO")) {
        m_seccionActual = QStringLiteral("INICIO");
        reconstruir();
    }
    if (!m_seriesCargadas && !m_cargandoSeries)
        startDetached(cargarCatalogoSeriesTMDB(), registrar);
    // After the page switch has been drawn.
    QPointer<CatalogoGridStateRD> self(this);
    // The scroll offset is read when the queued call runs, not now. self covers the case that the
    // object is destroyed before then.
    QMetaObject::invokeMethod(
        this, [self] { if (self) Q_EMIT self->subirAlInicio(duracionSubida(self->m_desplazamientoInicio)); },
        Qt::QueuedConnection);
}

int CatalogoGridStateRD::duracionSubida(double offset)
{
    // Longer ways take longer, within 320 and 620: an offset of 0 computes 280 and is raised to
    // 320, 1500 gives 430, and anything from 3400 on stays at 620.
    return std::clamp(int(std::lround(offset / 10.0 + 280.0)), 320, 620);
}

// One column per full 210 units of width, from 4 to 9: 1280 gives 6, less than 1050 gives 4, and
// 1890 or more gives 9.
int CatalogoGridStateRD::columnasMiLista(double ancho) { return std::clamp(int(ancho / 210.0), 4, 9); }

QString CatalogoGridStateRD::iconoSeccion(const QString &titulo)
{
    // The first match wins and case counts. The tests look for the Spanish titles, so a title must
    // be passed in before any translation.
    if (titulo.contains(QLatin1String("ESTRENOS")))
        return QStringLiteral("sparkle");
    if (titulo.contains(QLatin1String("TENDENCIAS")))
        return QStringLiteral("trending");
    if (titulo.contains(QStringLiteral("ACCIÓN")))
        return QStringLiteral("bolt");
    if (titulo.contains(QLatin1String("TERROR")))
        return QStringLiteral("moon");
    if (titulo.contains(QLatin1String("COMEDIA")))
        return QStringLiteral("smile");
    return QStringLiteral("film");
}

// ---- opening titles -----------------------------------------------------------------------

void CatalogoGridStateRD::abrirDetalle(const QVariant &valor, bool reproducirDirecto)
{
    // Values that are not a record, such as null from QML, are ignored without a signal.
    const Json registro = variantAJson(valor);
    if (!registro.is_object())
        return;
    const bool serie = esSerie(registro);
    if (!serie)
        FuentesPeliculasVexto::precalentarFuentesPelicula(registro);
    // Both stay invalid for films, and for series whose record does not name a season or episode.
    QVariant temporada, episodio;
    if (serie) {
        if (const auto t = enteroDe(registro, "__season_number"))
            temporada = qlonglong(*t);
        if (const auto e = enteroDe(registro, "__episode_number"))
            episodio = qlonglong(*e);
    }
    Q_EMIT detalleSolicitado(comoMapa(registro), serie, temporada, episodio, reproducirDirecto);
}

void CatalogoGridStateRD::detalleCerrado()
{
    // Playback or list changes may have happened while the detail was open, so the rows are
    // rebuilt and missing history films looked up.
    reconstruir();
    startDetached(completarPeliculasDelHistorial(), registrar);
}

// ---- what the screen draws ------------------------------------------------------------------

QVariantMap CatalogoGridStateRD::datosHero(const Json &registro, bool esSerieForzada)
{
    // The parameter can only force "series"; with false the record itself decides, as mixed rows
    // need.
    const bool serie = esSerieForzada || esSerie(registro);
    const QString imagen = primeraImagen(registro, {"poster_path", "backdrop_path"}, QStringLiteral("w1280"));
    const std::optional<double> voto = numero(registro, "vote_average");
    // A vote of 0 is treated like none: no star appears and the chip reads "VEXTO".
    const bool conVoto = voto && *voto > 0;

    QString insignia;
    // Ranks are padded to two digits: 3 gives "TOP 03 • EE. UU.". Without a rank the translated
    // "featured" label is used.
    if (const auto rango = enteroDe(registro, "__top_rank"))
        insignia = QStringLiteral("TOP %1 • EE. UU.").arg(*rango, 2, 10, QLatin1Char('0'));
    else
        insignia = traducirTextoVexto(serie ? QStringLiteral("SERIE DESTACADA") : QStringLiteral("PELÍCULA DESTACADA"));

    // The record's own title is in the interface language; the chart's is English.
    const QString titulo = primerTexto(registro, {"name", "title", "__top_title"}, QStringLiteral("Exclusivo"));

    QStringList hechos;
    const QString anio = anioDe(registro);
    // The type appears only alongside a year or a vote, as in "2024  •  PELÍCULA  •  ★ 7.8"; with
    // neither, the line stays empty.
    if (!anio.isEmpty() || conVoto) {
        if (!anio.isEmpty())
            hechos << anio;
        hechos << traducirTextoVexto(serie ? QStringLiteral("SERIE") : QStringLiteral("PELÍCULA"));
        if (conVoto)
            hechos << QStringLiteral("★ ") + unDecimal(*voto);
    }
    return {{QStringLiteral("registro"), comoMapa(registro)},
            {QStringLiteral("imagen"), imagen},
            {QStringLiteral("chip"), conVoto ? QStringLiteral("★ ") + unDecimal(*voto) : QStringLiteral("VEXTO")},
            {QStringLiteral("insignia"), insignia},
            {QStringLiteral("titulo"), titulo},
            {QStringLiteral("hechos"), hechos.join(QStringLiteral("  •  "))},
            {QStringLiteral("sinopsis"), textOfPresent(registro, "overview").value_or(QString()).trimmed()},
            {QStringLiteral("esSerie"), serie}};
}

QVariantMap CatalogoGridStateRD::datosTarjeta(const Json &registro, bool esSerieForzada)
{
    const std::optional<double> voto = numero(registro, "vote_average");
    const QString titulo = primerTexto(registro, {"title", "name"}, QStringLiteral("Sin título"));
    return {{QStringLiteral("registro"), comoMapa(registro)},
            {QStringLiteral("imagen"), primeraImagen(registro, {"poster_path"}, QStringLiteral("w500"))},
            {QStringLiteral("calificacion"), voto && *voto > 0 ? unDecimal(*voto) : QStringLiteral("—")},
            {QStringLiteral("titulo"), titulo},
            {QStringLiteral("esSerie"), esSerieForzada || esSerie(registro)}};
}

QVariantMap CatalogoGridStateRD::datosTop(const Json &registro, int posicion)
{
    // The position counts from 0, so the first card is 1 unless the record brings its own rank,
    // which takes precedence.
    qint64 rango = posicion + 1;
    if (const auto r = enteroDe(registro, "__top_rank"))
        rango = *r;
    // The chart's own picture comes first, then the TMDB poster, then the wider backdrop.
    QString imagen = textOfPresent(registro, "__top_image_url").value_or(QString()).trimmed();
    if (imagen.isEmpty())
        imagen = primeraImagen(registro, {"poster_path"}, QStringLiteral("w500"));
    if (imagen.isEmpty())
        imagen = primeraImagen(registro, {"backdrop_path"}, QStringLiteral("w780"));
    // A rank of two digits gets the larger margin: 9 gives 56 and 10 gives 84.
    return {{QStringLiteral("registro"), comoMapa(registro)},
            {QStringLiteral("rango"), rango},
            {QStringLiteral("imagen"), imagen},
            {QStringLiteral("margenImagen"), rango >= 10 || rango <= -10 ? 84 : 56}};
}

QVariantList CatalogoGridStateRD::seccionFila(const QString &titulo, const QList<Json> &lista, bool esSerie) const
{
    // Returns a list of one section or none. Appending it with << joins the lists, so an empty row
    // leaves no entry and the callers need no test.
    if (lista.isEmpty())
        return {};
    QVariantList tarjetas;
    for (const Json &r : lista)
        tarjetas << datosTarjeta(r, esSerie);
    return {QVariantMap{{QStringLiteral("titulo"), titulo},
                        {QStringLiteral("icono"), iconoSeccion(titulo)},
                        {QStringLiteral("tipo"), QStringLiteral("fila")},
                        {QStringLiteral("esSerie"), esSerie},
                        {QStringLiteral("tarjetas"), tarjetas}}};
}

namespace {

QVariantList seccionTop(const QString &titulo, const QList<Json> &lista)
{
    if (lista.isEmpty())
        return {};
    QVariantList items;
    // Stops at ten even if the chart holds more.
    for (int i = 0; i < lista.size() && i < 10; ++i)
        items << CatalogoGridStateRD::datosTop(lista[i], i);
    return {QVariantMap{{QStringLiteral("titulo"), titulo},
                        {QStringLiteral("icono"), QStringLiteral("premium")},
                        {QStringLiteral("tipo"), QStringLiteral("top10")},
                        {QStringLiteral("esSerie"), false},
                        {QStringLiteral("tarjetas"), items}}};
}

} // namespace

QVariantList CatalogoGridStateRD::continuarViendo(const QString &tipo) const
{
    const auto &progreso = historialProgresoGlobal();
    if (progreso.isEmpty())
        return {};
    // Later lists overwrite earlier ones for the same progress id, so a My List record takes
    // precedence over one from the catalogue rows.
    std::map<qint64, Json> candidatos;
    for (const QList<Json> *lista : {&m_todasPeliculas, &m_todasSeries, &miListaGlobal()}) {
        for (const Json &r : *lista) {
            const auto id = idProgresoContenido(r);
            if (!id || (!tipo.isEmpty() && tipoContenido(r) != tipo))
                continue;
            candidatos[*id] = r;
        }
    }
    QVariantList tarjetas;
    for (qint64 id : progreso.keys()) {
        Json registro;
        // The record stored with the history goes first, as it does not depend on what the
        // catalogue has loaded. Progress with no known record is skipped until a load or
        // completarPeliculasDelHistorial() supplies one.
        if (const Json *guardado = peliculasHistorialGlobal().find(id))
            registro = *guardado;
        else if (auto it = candidatos.find(id); it != candidatos.end())
            registro = it->second;
        else
            continue;
        // Repeated here because records stored with the history did not pass through the filter
        // above.
        if (!tipo.isEmpty() && tipoContenido(registro) != tipo)
            continue;
        const QString imagen = primeraImagen(registro, {"backdrop_path", "poster_path"}, QStringLiteral("w780"));
        const QString titulo = primerTexto(registro, {"title", "name"}, QStringLiteral("Sin título"));
        // Against the title's own running time once the player has measured
        // it; two hours before that.
        const qint64 *duracion = duracionesHistorialGlobal().find(id);
        // In milliseconds: 1,800,000 of progress without a measured length gives 0.25. The clamp
        // keeps the bar within bounds when progress exceeds the length.
        const double medida = duracion && *duracion > 0 ? double(*duracion) : 7'200'000.0;
        const double fraccion = std::clamp(double(progreso.at(id)) / medida, 0.0, 1.0);
        tarjetas << QVariantMap{{QStringLiteral("registro"), comoMapa(registro)},
                                {QStringLiteral("imagen"), imagen},
                                {QStringLiteral("titulo"), titulo},
                                {QStringLiteral("fraccion"), fraccion},
                                {QStringLiteral("idProgreso"), id}};
    }
    return tarjetas;
}

void CatalogoGridStateRD::reconstruir()
{
    // The numbers below are row positions from filasDePeliculas() and filasDeSeries(); p[4] and
    // s[6], for instance, are the science fiction rows.
    const auto &p = m_filasPeliculas;
    const auto &s = m_filasSeries;
    auto mix = mezclarContenido;

    QVariantList inicio;
    inicio << seccionTop(QStringLiteral("TOP 10 PELÍCULAS EN ESTADOS UNIDOS"), m_topPeliculas);
    inicio << seccionFila(QStringLiteral("NUEVOS ESTRENOS"), mix(p[0], s[0]), false);
    inicio << seccionFila(QStringLiteral("TENDENCIAS DEL MOMENTO"), mix(p[1], s[1]), false);
    // Joined lists are taken in sequence, so adventure films appear only after the action films,
    // and only if kMaxFila leaves room.
    inicio << seccionFila(QStringLiteral("ACCIÓN Y AVENTURA"), mix(p[2] + p[3], s[2]), false);
    inicio << seccionTop(QStringLiteral("TOP 10 SERIES EN ESTADOS UNIDOS"), m_topSeries);
    inicio << seccionFila(QStringLiteral("CIENCIA FICCIÓN Y FANTASÍA"), mix(p[4], s[6]), false);
    inicio << seccionFila(QStringLiteral("COMEDIAS"), mix(p[5], s[4]), false);
    inicio << seccionFila(QStringLiteral("DRAMAS Y CRIMEN"), mix(p[7] + p[8], s[3] + s[5]), false);
    inicio << seccionFila(QStringLiteral("TERROR Y MISTERIO"), mix(p[10], s[5]), false);
    inicio << seccionFila(QStringLiteral("ANIMACIÓN Y FAMILIA"), mix(p[6] + p[13], s[7] + s[9]), false);
    inicio << seccionFila(QStringLiteral("ROMANCE Y DRAMA"), mix(p[11] + p[7], s[3]), false);
    inicio << seccionFila(QStringLiteral("DOCUMENTALES"), mix(p[12], s[8]), false);
    m_seccionesInicio = inicio;

    QVariantList peliculas;
    // Empty rows drop out, so a position in the resulting list is not a row number.
    for (int i = 0; i < kFilasPeliculas; ++i)
        peliculas << seccionFila(QString::fromUtf8(kTitulosPeliculas[i]), p[size_t(i)], false);
    m_seccionesPeliculas = peliculas;

    QVariantList series;
    for (int i = 0; i < kFilasSeries; ++i)
        series << seccionFila(QString::fromUtf8(kTitulosSeries[i]), s[size_t(i)], true);
    m_seccionesSeries = series;

    // Takes the first title of the first list that has one. An invalid QVariant means no hero, and
    // publicarModelos() then leaves the entry out.
    auto hero = [](const QList<Json> &a, const QList<Json> &b, bool esSerie) -> QVariant {
        if (!a.isEmpty())
            return datosHero(a.constFirst(), esSerie);
        if (!b.isEmpty())
            return datosHero(b.constFirst(), esSerie);
        return QVariant();
    };
    // Until the film chart is there, the home page borrows the first trending series; passing
    // false lets datosHero() recognise it as one from its record.
    m_heroInicio = hero(m_topPeliculas, s[1], false);
    m_heroPeliculas = hero(p[0], p[1], false);
    m_heroSeries = hero(s[0], s[1], true);

    // Has to come last: it publishes the models, which read the sections and heroes set above.
    reconstruirPerfil();
}

void CatalogoGridStateRD::reconstruirPerfil()
{
    // An empty type means films and series together.
    m_continuarInicio = continuarViendo({});
    m_continuarPeliculas = continuarViendo(QStringLiteral("movie"));
    m_continuarSeries = continuarViendo(QStringLiteral("tv"));

    QVariantList celdas;
    for (const Json &r : miListaGlobal())
        celdas << QVariantMap{{QStringLiteral("registro"), comoMapa(r)},
                              {QStringLiteral("imagen"), primeraImagen(r, {"poster_path"}, QStringLiteral("w500"))}};
    // Progress saves pass through here often, so the signal is held back unless the cells really
    // differ.
    if (celdas != m_miLista) {
        m_miLista = celdas;
        Q_EMIT miListaCambiada();
    }

    // The models are updated before the revision and the signal, so whoever reacts to cambiado()
    // finds them current.
    publicarModelos();
    ++m_revision;
    Q_EMIT cambiado();
}

void CatalogoGridStateRD::publicarModelos()
{
    using Seccion = ModeloSeccionesCatalogo::Seccion;
    // Puts one page in display order. Section titles double as keys, and the "#" in front of the
    // two fixed keys keeps them apart from titles.
    auto entradas = [](const QVariant &hero, const QVariantList &continuar, const QVariantList &secciones) {
        QList<Seccion> lista;
        if (hero.isValid())
            lista << Seccion{QStringLiteral("#hero"), QStringLiteral("hero"), {}, hero.toMap().value(QStringLiteral("esSerie")).toBool(), hero};
        if (!continuar.isEmpty())
            lista << Seccion{QStringLiteral("#continuar"), QStringLiteral("continuar"), QStringLiteral("play-circle"), false, continuar};
        for (const QVariant &v : secciones) {
            const QVariantMap s = v.toMap();
            lista << Seccion{s.value(QStringLiteral("titulo")).toString(), s.value(QStringLiteral("tipo")).toString(),
                             s.value(QStringLiteral("icono")).toString(), s.value(QStringLiteral("esSerie")).toBool(),
                             s.value(QStringLiteral("tarjetas"))};
        }
        return lista;
    };
    // establecer() compares with what each model already holds, so calling this after small
    // changes does not reset the pages or their scroll positions.
    m_modeloInicio->establecer(entradas(m_heroInicio, m_continuarInicio, m_seccionesInicio));
    m_modeloPeliculas->establecer(entradas(m_heroPeliculas, m_continuarPeliculas, m_seccionesPeliculas));
    m_modeloSeries->establecer(entradas(m_heroSeries, m_continuarSeries, m_seccionesSeries));
}

} // namespace vexto
