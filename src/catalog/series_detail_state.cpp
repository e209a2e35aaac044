/*
 * Loads a TMDB series with its seasons, episodes, cast and similar titles, and takes an episode
 * from a press of play to the player and on to the next one. cargarDatosSerie fills the series
 * data and chooses a season; cargarEpisodios lists it and prefetches one episode's streams. A play
 * passes through verificarYReproducirEpisodio, which settles where to start, and
 * procesarYReproducirEpisodio, which awaits the streams, opens the player and waits for
 * reproductorCerrado. Episode records are not asked for their season: it comes from the page's
 * state, so the right season must be on show before an episode is played.
 */
#include "series_detail_state.h"

#include "alert.h"
#include "async.h"
#include "clock.h"
#include "detail_common.h"
#include "history.h"
#include "http.h"
#include "identity.h"
#include "log.h"
#include "my_list.h"
#include "preferences.h"
#include "source_service.h"
#include "tmdb.h"
#include "variante.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

// Coroutines here await only named tasks (GCC 12) and check `self` after
// every wait: the page may have been closed meanwhile.

namespace vexto {

namespace {

const QString kSinFuentes = QStringLiteral("No hay fuentes configuradas. Añade una fuente para reproducir contenido.");
// Shared by the play decision and the "continue" labels, so a label appears exactly when playing
// would resume. The position must exceed it: 10000 itself does not resume.
constexpr qint64 kUmbralReanudarMs = 10000;

void sinErrores(const QString &) {}

std::optional<int> entero(const Json *valor)
{
    // Takes the pointer straight from json::find, so a missing key needs no check at the call.
    if (!valor)
        return std::nullopt;
    // A number past int is none: cut to int, season 2^32 + 1 would read 1.
    const std::optional<qint64> n = json::truncToInt(*valor);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

// An episode without a usable number reads as 0, and therefore compares equal to any other such
// episode.
int numeroEpisodio(const Json &episodio) { return entero(json::find(episodio, "episode_number")).value_or(0); }

QString textoNoVacio(const Json &registro, std::string_view clave)
{
    return json::textOfPresent(registro, clave).value_or(QString()).trimmed();
}

std::optional<int> enteroDeVariant(const QVariant &v)
{
    // QML's undefined and null both mean "not given", which is different from season or episode 0.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    // The fraction is cut, so 2.9 gives 2. The range test below is written as a negated "inside",
    // which also turns away NaN, since every comparison with NaN is false.
    const double d = std::trunc(v.toDouble(&ok));
    // Converting a double outside int is undefined.
    if (!ok || !(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(d);
}

// No value becomes an invalid QVariant, which enteroDeVariant reads back as no value.
QVariant variantDe(std::optional<int> v) { return v ? QVariant(*v) : QVariant(); }

// An episode TMDB lists as airing later is no next episode yet: the sources
// would have nothing for it.
bool emitido(const Json &episodio)
{
    if (!episodio.is_object())
        return false;
    const QDate fecha = QDate::fromString(textoNoVacio(episodio, "air_date"), Qt::ISODate);
    // Today in the device's time zone, taken from the app's clock and not from QDate directly.
    const QDate hoy = QDateTime::fromMSecsSinceEpoch(Clock::instance().epochMs()).date();
    // A missing or unreadable date counts as aired, and so does an episode dated today.
    return !fecha.isValid() || fecha <= hoy;
}

// The first episode a season answer lists, when it has aired.
std::optional<Json> primerEpisodio(const QList<Json> &lista)
{
    for (const Json &e : lista) {
        // The first object decides alone: when it has not aired the result is nothing, and later
        // episodes are not tried. Entries that are not objects are passed over.
        if (e.is_object())
            return emitido(e) ? std::optional<Json>(e) : std::nullopt;
    }
    return std::nullopt;
}

// The streams of one episode from every source, ranked. Takes everything by
// value: it may outlive the page that started it, and its result stays in
// that page's cache only while the page lives.
QCoro::Task<FuentesEpisodioPreparadas> descargarFuentes(QString imdbId, int temporada, int episodio, QStringList titulos)
{
    // Thrown inside the coroutine, so it reaches whoever awaits the task. The cache entry is then
    // dropped, and a play ends without an alert.
    if (imdbId.isEmpty())
        throw std::runtime_error("imdb");
    // An episode is addressed as "id:season:episode", so season 2, episode 5 ends in ":2:5".
    auto busqueda = VextoSourceService::getStreams(QStringLiteral("series"),
                                                   QStringLiteral("%1:%2:%3").arg(imdbId).arg(temporada).arg(episodio));
    const Json streams = co_await std::move(busqueda);
    co_return FuentesEpisodioPreparadas{
        imdbId, extraerFuentesStreaming(streams, titulos, OpcionesFuentes{temporada, episodio, true})};
}

} // namespace

// The open player's result.
struct DetalleSerieScreenState::Cierre
{
    // Means something only once hecho is complete; reproductorCerrado writes it first.
    bool siguiente = false;
    std::shared_ptr<Completion> hecho = std::make_shared<Completion>();
};

QList<int> temporadasDeDetalles(const Json &detalles)
{
    // Specials are offered only when there is nothing else.
    QList<int> numeros;
    if (const Json *seasons = json::find(detalles, "seasons"); seasons && seasons->is_array()) {
        for (const Json &s : *seasons) {
            const Json *numero = json::find(s, "season_number");
            // Rows without a number, or with one outside int, are left out.
            if (!numero || !json::isNumber(*numero) || !entero(numero))
                continue;
            const Json *cuenta = json::find(s, "episode_count");
            // A season announced with 0 episodes is left out, since it would open an empty list. A
            // missing count keeps the season.
            if (cuenta && json::isNumber(*cuenta) && cuenta->get<double>() < 1)
                continue;
            numeros.append(*entero(numero));
        }
    }
    // With 0, 1 and 2 the 0 goes; with 0 alone it stays, so a series that has only specials still
    // has a season to show.
    if (std::any_of(numeros.begin(), numeros.end(), [](int n) { return n > 0; }))
        numeros.removeIf([](int n) { return n <= 0; });
    // Ascending order is relied on elsewhere: constFirst is taken as the opening season and
    // temporadaSiguiente stops at the first larger number.
    std::stable_sort(numeros.begin(), numeros.end());
    return numeros;
}

DetalleSerieScreenState::DetalleSerieScreenState(QObject *parent) : QObject(parent)
{
    connect(MiListaVexto::instancia(), &MiListaVexto::cambiado, this, &DetalleSerieScreenState::datosCambiados);
    // The rows are stored with their "continue" labels already made, so a history change has to
    // rebuild them; a signal alone would show the old labels.
    connect(HistorialVexto::instancia(), &HistorialVexto::cambiado, this, &DetalleSerieScreenState::reconstruirEpisodios);
}

DetalleSerieScreenState::~DetalleSerieScreenState()
{
    // Whatever still waits (a question, the streams, the player) ends and
    // finds the page gone.
    if (m_lanzamiento)
        completarLuego(m_lanzamiento->listo);
    // Completed from the event loop, like the launch. The question needs nothing here, as its own
    // destructor ends it.
    if (m_cierre)
        completarLuego(m_cierre->hecho);
}

// ---- parameters ------------------------------------------------------------------------

void DetalleSerieScreenState::setSerie(const Json &serie)
{
    m_serie = serie.is_object() ? serie : Json::object();
    Q_EMIT datosCambiados();
}

QVariant DetalleSerieScreenState::serieQml() const { return jsonAVariant(m_serie); }
void DetalleSerieScreenState::setSerieQml(const QVariant &registro) { setSerie(variantAJson(registro)); }

void DetalleSerieScreenState::setTemporadaInicial(std::optional<int> temporada)
{
    // Only stored: it takes effect at the next load of the series or of a season.
    m_temporadaInicial = temporada;
    Q_EMIT cambiado();
}

void DetalleSerieScreenState::setEpisodioInicial(std::optional<int> episodio)
{
    m_episodioInicial = episodio;
    Q_EMIT cambiado();
}

QVariant DetalleSerieScreenState::temporadaInicialQml() const { return variantDe(m_temporadaInicial); }
void DetalleSerieScreenState::setTemporadaInicialQml(const QVariant &v) { setTemporadaInicial(enteroDeVariant(v)); }
QVariant DetalleSerieScreenState::episodioInicialQml() const { return variantDe(m_episodioInicial); }
void DetalleSerieScreenState::setEpisodioInicialQml(const QVariant &v) { setEpisodioInicial(enteroDeVariant(v)); }

void DetalleSerieScreenState::setReproducirDirecto(bool directo)
{
    m_reproducirDirecto = directo;
    Q_EMIT cambiado();
}

// ---- what the page shows -------------------------------------------------------------

const Json &DetalleSerieScreenState::mostrado() const { return m_detalles.empty() ? m_serie : m_detalles; }

qint64 DetalleSerieScreenState::serieId() const
{
    const Json *id = json::find(m_serie, "id");
    // Taken from the caller's record, so progress ids do not depend on whether the details have
    // loaded. 0 stands for no usable id.
    return id ? json::truncToInt(*id).value_or(0) : 0;
}

QString DetalleSerieScreenState::nombre() const
{
    // The details come first, so the title changes to their wording once they load; the caller's
    // record fills in until then.
    for (const Json *r : {&m_detalles, &m_serie}) {
        const QString n = json::textOfPresent(*r, "name").value_or(QString());
        if (!n.isEmpty())
            return n;
    }
    return QStringLiteral("Serie");
}

QString DetalleSerieScreenState::fondo() const
{
    for (const Json *r : {&m_detalles, &m_serie}) {
        // Both pictures of the details are tried before the caller's record: a poster from the
        // details wins over a backdrop from the record.
        for (const char *clave : {"backdrop_path", "poster_path"}) {
            const Json *ruta = json::find(*r, clave);
            const QString url = ruta ? imagenTmdb(*ruta, QStringLiteral("w1280")) : QString();
            if (!url.isEmpty())
                return url;
        }
    }
    return {};
}

QString DetalleSerieScreenState::valoracion() const
{
    // One decimal, as on the cards.
    const Json *v = json::find(m_detalles, "vote_average");
    // Read from the details only, so the dash shows until they load, and afterwards for a vote
    // that is missing or zero.
    const double nota = v && v->is_number() ? v->get<double>() : 0.0;
    return nota > 0 && std::isfinite(nota) ? QString::number(nota, 'f', 1) : QStringLiteral("—");
}

QString DetalleSerieScreenState::sinopsis() const { return textoNoVacio(mostrado(), "overview"); }

QString DetalleSerieScreenState::anio() const
{
    const Json *fecha = json::find(m_detalles, "first_air_date");
    return fecha ? anioDeFecha(*fecha) : QString();
}

QString DetalleSerieScreenState::duracion() const
{
    // TMDB's list of episode running times is often empty nowadays: then the
    // last aired episode's.
    if (const Json *lista = json::find(m_detalles, "episode_run_time"); lista && lista->is_array()) {
        for (const Json &minutos : *lista) {
            // The first positive entry wins: a list of 0, 47 and 60 gives "47 min". When no entry
            // is positive the search falls through to the last aired episode.
            if (const qint64 n = json::truncToInt(minutos).value_or(0); n > 0)
                return formatearDuracion(n);
        }
    }
    const Json *ultimo = json::find(m_detalles, "last_episode_to_air");
    const Json *minutos = ultimo ? json::find(*ultimo, "runtime") : nullptr;
    return minutos ? formatearDuracion(json::truncToInt(*minutos).value_or(0)) : QString();
}

QString DetalleSerieScreenState::generos() const { return generosDeDetalles(m_detalles); }

QString DetalleSerieScreenState::textoTemporadas() const
{
    if (m_temporadas.size() == 1)
        return QStringLiteral("1 temporada");
    return QStringLiteral("%1 temporadas").arg(m_temporadas.size());
}

QVariantList DetalleSerieScreenState::temporadas() const
{
    QVariantList chips;
    for (int n : m_temporadas)
        chips.append(QVariantMap{
            {QStringLiteral("numero"), n},
            {QStringLiteral("etiqueta"), n == 0 ? QStringLiteral("Especiales") : QStringLiteral("Temporada %1").arg(n)},
        });
    return chips;
}

bool DetalleSerieScreenState::enMiLista() const { return MiListaService::contiene(mostrado(), true); }

void DetalleSerieScreenState::reconstruirEpisodios()
{
    const qint64 id = serieId();
    const int temporada = temporadaOUna();
    QVariantList filas;
    // "indice" is the place in m_episodios, not in the rows, because elegirEpisodio looks the
    // episode up there. With a null first entry, the first row carries index 1.
    for (int i = 0; i < m_episodios.size(); ++i) {
        const Json &e = m_episodios[i];
        if (!e.is_object())
            continue;
        const int numero = numeroEpisodio(e);
        QString nombre = textoNoVacio(e, "name");
        // Goes to the page as "nombreTraducible", marking a name made here as opposed to TMDB's
        // own text.
        const bool sinNombre = nombre.isEmpty();
        if (sinNombre)
            nombre = QStringLiteral("Episodio %1").arg(numero);
        const Json *still = json::find(e, "still_path");
        // The same id that crearMetadatosEpisodio puts in the history record; a different formula
        // here would lose the labels.
        const qint64 *guardada = historialProgresoGlobal().find(idProgresoEpisodio(id, temporada, numero));
        filas.append(QVariantMap{
            {QStringLiteral("indice"), i},
            {QStringLiteral("numero"), numero},
            {QStringLiteral("etiqueta"), QStringLiteral("EPISODIO %1").arg(numero)},
            {QStringLiteral("nombre"), nombre},
            {QStringLiteral("nombreTraducible"), sinNombre},
            {QStringLiteral("imagen"), still ? imagenTmdb(*still, QStringLiteral("w500")) : QString()},
            {QStringLiteral("continuar"), guardada && *guardada > kUmbralReanudarMs
                                              ? QStringLiteral("Continuar en ") + formatearMinutos(*guardada)
                                              : QString()},
        });
    }
    m_filasEpisodios = filas;
    Q_EMIT episodiosCambiados();
}

std::optional<std::pair<int, int>> DetalleSerieScreenState::episodioEnCurso(const QList<int> &temporadas) const
{
    const qint64 id = serieId();
    // Without this, id 0 would match a key such as -2005, whose series part is also 0.
    if (id <= 0)
        return std::nullopt;
    const auto &progreso = historialProgresoGlobal();
    std::optional<std::pair<int, int>> masLejos;
    // A key that is not negative belongs to no episode, and a position of 0 or less does not count
    // as begun.
    for (qint64 clave : progreso.keys()) {
        // Episode ids are -(series x 1 000 000 + season x 1000 + episode).
        if (clave >= 0 || progreso.at(clave) <= 0)
            continue;
        // Negated as unsigned, so even the smallest qint64 does not overflow. Key -1399002005
        // gives 1399002005: series 1399, season 2, episode 5.
        const quint64 n = 0u - quint64(clave);
        if (n / 1'000'000u != quint64(id))
            continue;
        const std::pair<int, int> episodio{int(n % 1'000'000u / 1000u), int(n % 1000u)};
        // Pairs compare by season and then by episode, so (2, 1) beats (1, 9). This is the
        // furthest episode with progress, not the one watched last. Seasons absent from the list
        // are ignored.
        if (temporadas.contains(episodio.first) && (!masLejos || episodio > *masLejos))
            masLejos = episodio;
    }
    return masLejos;
}

std::optional<std::pair<int, int>> DetalleSerieScreenState::episodioParaVer() const
{
    if (m_temporadas.isEmpty())
        return std::nullopt;
    // An episode with progress wins over the start of the series.
    if (const auto enCurso = episodioEnCurso(m_temporadas))
        return enCurso;
    const int primera = m_temporadas.constFirst();
    int episodio = 1;
    // m_episodios describes the first season only when that season is selected and loaded; in
    // other cases episode 1 is assumed.
    if (m_temporadaSeleccionada == primera && !m_cargandoEpisodios) {
        for (const Json &e : m_episodios) {
            if (e.is_object()) {
                // The list's own number is used, since a season need not begin at 1.
                episodio = numeroEpisodio(e);
                break;
            }
        }
    }
    return std::pair{primera, episodio};
}

QVariantMap DetalleSerieScreenState::paraVer() const
{
    const auto episodio = episodioParaVer();
    // Without seasons the map is empty and there is nothing to play.
    if (!episodio)
        return {};
    const qint64 *guardada = historialProgresoGlobal().find(idProgresoEpisodio(serieId(), episodio->first, episodio->second));
    return {
        {QStringLiteral("temporada"), episodio->first},
        {QStringLiteral("episodio"), episodio->second},
        {QStringLiteral("etiqueta"), QStringLiteral("T%1 E%2").arg(episodio->first).arg(episodio->second)},
        {QStringLiteral("continuarDesde"),
         guardada && *guardada > kUmbralReanudarMs ? formatearMinutos(*guardada) : QString()},
    };
}

// ---- loading ---------------------------------------------------------------------------

void DetalleSerieScreenState::iniciar() { startDetached(cargarDatosSerie(), sinErrores); }

// Needs no reset of its own: cargarDatosSerie clears the error and sets the loading flag before
// its first wait.
void DetalleSerieScreenState::reintentar() { startDetached(cargarDatosSerie(), sinErrores); }

void DetalleSerieScreenState::elegirTemporada(int temporada) { startDetached(cargarEpisodios(temporada), sinErrores); }

QCoro::Task<> DetalleSerieScreenState::cargarDatosSerie()
{
    QPointer<DetalleSerieScreenState> self(this);
    m_cargando = true;
    m_error = false;
    Q_EMIT cambiado();

    const QUrl url = uriTmdbVexto(urlTmdb(QStringLiteral("/tv/%1").arg(serieId()),
                                          QStringLiteral("append_to_response=external_ids,credits")));
    auto pedido = Http::get(url, {}, 10000);
    const HttpResponse respuesta = co_await std::move(pedido);
    if (!self)
        co_return;
    // Stays null on a failed request, a status other than 200 or a body that does not decode; the
    // is_object test below handles all three.
    Json cuerpo;
    if (respuesta.error == HttpError::None && respuesta.status == 200) {
        auto decodificado = json::decodeOrNullAsync(respuesta.body);
        cuerpo = co_await std::move(decodificado);
        if (!self)
            co_return;
    }
    if (!cuerpo.is_object()) {
        log::line(QStringLiteral("[VEXTO SERIE] no se pudieron cargar los detalles de la serie %1").arg(serieId()));
        m_cargando = false;
        m_error = true;
        Q_EMIT cambiado();
        co_return;
    }

    // Everything is worked out on local values and stored in one go further down, with no wait in
    // between, so the page never sees new details next to old seasons.
    Json detalles = cuerpo;
    detalles["media_type"] = "tv";
    const Json *externos = json::find(detalles, "external_ids");
    const QString imdb = externos ? textoNoVacio(*externos, "imdb_id") : QString();

    const QList<int> numeros = temporadasDeDetalles(detalles);

    std::optional<int> seleccionada;
    // A season given by the caller switches the history lookup off, even when the series does not
    // list that season; the first season is then used.
    const auto enCurso = m_temporadaInicial ? std::nullopt : episodioEnCurso(numeros);
    if (m_temporadaInicial && numeros.contains(*m_temporadaInicial)) {
        seleccionada = m_temporadaInicial;
    } else if (enCurso) {
        // Opened without a season (a card, search): on the episode the play
        // button starts, as a history entry opens the page.
        seleccionada = enCurso->first;
        // Both fields are filled so that cargarEpisodios, which compares the season it loads with
        // m_temporadaInicial, picks this same episode from the list.
        m_temporadaInicial = enCurso->first;
        m_episodioInicial = enCurso->second;
    } else if (!numeros.isEmpty()) {
        // Lowest number, as the list is sorted. Without any season nothing is selected and no
        // episodes are requested.
        seleccionada = numeros.constFirst();
    }

    const Json *creditos = json::find(detalles, "credits");
    const Json *cast = creditos ? json::find(*creditos, "cast") : nullptr;

    m_detalles = std::move(detalles);
    m_imdbId = imdb;
    m_temporadas = numeros;
    m_reparto = cast ? construirRepartoPrincipal(*cast) : QVariantList();
    m_temporadaSeleccionada = seleccionada;
    // Provisional, until the list arrives and cargarEpisodios settles it.
    m_episodioSeleccionado = m_episodioInicial;
    m_cargando = false;
    Q_EMIT datosCambiados();
    Q_EMIT cambiado();
    reconstruirEpisodios();  // the play button's episode

    // Detached, so a slow list of similar titles does not hold back the episodes.
    startDetached(cargarSimilares(), sinErrores);
    if (seleccionada) {
        auto episodios = cargarEpisodios(*seleccionada);
        co_await std::move(episodios);
    }
}

QCoro::Task<> DetalleSerieScreenState::cargarSimilares()
{
    QPointer<DetalleSerieScreenState> self(this);
    const QUrl url = uriTmdbVexto(urlTmdb(QStringLiteral("/tv/%1/similar").arg(serieId()), QStringLiteral("page=1")));
    auto pedido = Http::get(url, {}, 8000);
    const HttpResponse respuesta = co_await std::move(pedido);
    // A failure here is silent: the row keeps what it had, and the page's error state is not
    // touched.
    if (!self || respuesta.error != HttpError::None || respuesta.status != 200)
        co_return;
    auto decodificado = json::decodeOrNullAsync(respuesta.body);
    const Json cuerpo = co_await std::move(decodificado);
    if (!self)
        co_return;
    QVariantList similares;
    // A title without a numeric id could not open its own page.
    for (const Json &r : registrosDeLista(cuerpo, QStringLiteral("tv"), true)) {
        const Json *poster = json::find(r, "poster_path");
        similares.append(QVariantMap{
            {QStringLiteral("registro"), jsonAVariant(r)},
            {QStringLiteral("poster"), poster ? imagenTmdb(*poster, QStringLiteral("w500")) : QString()},
        });
    }
    m_similares = similares;
    Q_EMIT datosCambiados();
}

QCoro::Task<> DetalleSerieScreenState::cargarEpisodios(int temporada)
{
    QPointer<DetalleSerieScreenState> self(this);
    // Set before the request because it also marks which load is current: after each wait, a load
    // whose season is no longer the selected one stops without writing anything.
    m_temporadaSeleccionada = temporada;
    m_cargandoEpisodios = true;
    // Emptied at once, so the previous season's episodes are not shown, or picked, under the new
    // season's number.
    m_episodios.clear();
    reconstruirEpisodios();
    Q_EMIT cambiado();

    const QUrl url = uriTmdbVexto(urlTmdb(QStringLiteral("/tv/%1/season/%2").arg(serieId()).arg(temporada)));
    auto pedido = Http::get(url, {}, 10000);
    const HttpResponse respuesta = co_await std::move(pedido);
    if (!self || m_temporadaSeleccionada != temporada)
        co_return;  // the user has moved on to another season
    // A failed season leaves an empty list and no error view; choosing the season again repeats
    // the request.
    if (respuesta.error != HttpError::None || respuesta.status != 200) {
        m_cargandoEpisodios = false;
        m_episodios.clear();
        reconstruirEpisodios();
        Q_EMIT cambiado();
        co_return;
    }

    auto decodificado = json::decodeOrNullAsync(respuesta.body);
    const Json cuerpo = co_await std::move(decodificado);
    // Checked a second time, since the season can also change while the body is being decoded.
    if (!self || m_temporadaSeleccionada != temporada)
        co_return;
    // Stays empty when the answer holds no array of episodes, and the method then ends after
    // updating the page.
    QList<Json> lista;
    if (const Json *episodes = json::find(cuerpo, "episodes"); episodes && episodes->is_array())
        lista = QList<Json>(episodes->begin(), episodes->end());

    // The starting episode applies to its own season only. Opened at season 2, episode 5, the page
    // picks 5 there, but choosing season 3 picks the first episode listed.
    std::optional<int> elegido = m_temporadaInicial == temporada ? m_episodioInicial : std::nullopt;
    if (!elegido && !lista.isEmpty() && lista.constFirst().is_object())
        elegido = entero(json::find(lista.constFirst(), "episode_number"));

    m_episodios = lista;
    m_episodioSeleccionado = elegido;
    m_cargandoEpisodios = false;
    reconstruirEpisodios();
    Q_EMIT cambiado();
    if (lista.isEmpty())
        co_return;

    // The fallback when the chosen number is not in the list: the first entry is then prefetched
    // or played.
    Json objetivo = lista.constFirst();
    if (elegido) {
        auto it = std::find_if(lista.cbegin(), lista.cend(),
                               [&](const Json &e) { return entero(json::find(e, "episode_number")) == elegido; });
        if (it != lista.cend())
            objetivo = *it;
    }

    if (m_reproducirDirecto && !m_autoReproducido) {
        // Set before the wait, so a season loaded while the first play is under way does not start
        // a second one.
        m_autoReproducido = true;
        if (objetivo.is_object()) {
            // Passing true resumes at a saved position without asking, as direct play should open
            // the player at once.
            auto reproducir = verificarYReproducirEpisodio(objetivo, true);
            // This wait lasts until the player is closed, so the prefetch below then runs after
            // the viewing and not before it.
            co_await std::move(reproducir);
            if (!self)
                co_return;
        }
    }

    // Prefetch: streams are usually ready by the time the user presses play.
    if (!m_imdbId.isEmpty() && objetivo.is_object()) {
        // Awaiting the task here swallows its error, which is of no interest until the user
        // presses play. The task is a parameter and not a capture, so it lives in the coroutine's
        // frame.
        auto precarga = [](QCoro::Task<FuentesEpisodioPreparadas> t) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                // The cache has dropped it already; play asks again and reports.
            }
        };
        auto preparar = prepararFuentesEpisodio(objetivo);
        startDetached(precarga(std::move(preparar)), sinErrores);
    }
}

// ---- episode streams -------------------------------------------------------------------

QString DetalleSerieScreenState::claveEpisodio(const Json &episodio) const
{
    // Season 2, episode 5 gives "2:5". The series is not part of the key because the cache belongs
    // to one page.
    return QStringLiteral("%1:%2").arg(temporadaOUna()).arg(numeroEpisodio(episodio));
}

bool DetalleSerieScreenState::enCache(const QString &clave) const
{
    // Says only that an entry exists, even one past its lifetime; prepararFuentesEpisodio is where
    // age is checked.
    return m_cacheFuentesEpisodio.count(clave) || m_fechaCacheFuentesEpisodio.count(clave);
}

void DetalleSerieScreenState::olvidarFuentes(const QString &clave)
{
    // The task and its date are erased together, as a task without a date cannot be judged for
    // age.
    m_cacheFuentesEpisodio.erase(clave);
    m_fechaCacheFuentesEpisodio.erase(clave);
}

void DetalleSerieScreenState::olvidarSiEsLaMisma(const QString &clave, const SharedTask<FuentesEpisodioPreparadas> &tarea)
{
    auto it = m_cacheFuentesEpisodio.find(clave);
    // Compares the task and not just the key: a slow download that fails after a newer one took
    // its place must not erase the newer entry.
    if (it != m_cacheFuentesEpisodio.end() && it->second == tarea)
        olvidarFuentes(clave);
}

QCoro::Task<FuentesEpisodioPreparadas> DetalleSerieScreenState::descargarFuentesEpisodio(const Json &episodio) const
{
    const QStringList titulos{json::textOfPresent(m_serie, "name").value_or(QString()),
                              json::textOfPresent(m_serie, "original_name").value_or(QString())};
    // Not a coroutine itself: season, number and titles are read before it returns, so the episode
    // reference need not outlive the call.
    return descargarFuentes(m_imdbId, temporadaOUna(), numeroEpisodio(episodio), titulos);
}

QCoro::Task<FuentesEpisodioPreparadas> DetalleSerieScreenState::prepararFuentesEpisodio(Json episodio)
{
    QPointer<DetalleSerieScreenState> self(this);
    const QString clave = claveEpisodio(episodio);
    // The age runs from the start of the download, not from its end.
    const qint64 ahora = Clock::instance().nowMs();
    SharedTask<FuentesEpisodioPreparadas> tarea;
    auto guardada = m_cacheFuentesEpisodio.find(clave);
    auto fecha = m_fechaCacheFuentesEpisodio.find(clave);
    // An entry is reused only while younger than kVidaCacheMs; at exactly that age it is replaced.
    // A download still running is shared in the same way as a finished one.
    if (guardada != m_cacheFuentesEpisodio.end() && fecha != m_fechaCacheFuentesEpisodio.end()
        && ahora - fecha->second < kVidaCacheMs) {
        tarea = guardada->second;
    } else {
        olvidarFuentes(clave);
        auto descarga = descargarFuentesEpisodio(episodio);
        tarea = SharedTask<FuentesEpisodioPreparadas>::start(std::move(descarga));
        // Stored before the wait, so a press of play during the prefetch joins that download and
        // does not start another.
        m_cacheFuentesEpisodio[clave] = tarea;
        m_fechaCacheFuentesEpisodio[clave] = ahora;
    }

    try {
        auto espera = tarea.result();
        FuentesEpisodioPreparadas resultado = co_await std::move(espera);
        if (self && resultado.fuentes.isEmpty())
            olvidarSiEsLaMisma(clave, tarea);  // empty results are not kept
        co_return resultado;
    } catch (...) {
        // A failed download is forgotten, so the next attempt asks again; the rethrow still lets
        // the present caller report it.
        if (self)
            olvidarSiEsLaMisma(clave, tarea);
        throw;
    }
}

Json DetalleSerieScreenState::crearMetadatosEpisodio(const Json &episodio) const
{
    // A copy, so the fields added and erased below leave m_detalles, and with it the page,
    // unchanged.
    Json registro = m_detalles.empty() ? m_serie : m_detalles;
    if (!registro.is_object())
        registro = Json::object();
    const int temporada = temporadaOUna();
    const int numero = numeroEpisodio(episodio);
    registro["media_type"] = "tv";
    registro["__media_type"] = "tv";
    // Negative for an episode, which keeps it apart from the positive ids of movies. The play
    // methods read this key back, so it must be present in each record they receive.
    registro["__progress_id"] = idProgresoEpisodio(serieId(), temporada, numero);
    registro["__season_number"] = temporada;
    registro["__episode_number"] = numero;
    registro["__episode_name"] = json::textOfPresent(episodio, "name").value_or(QString()).toStdString();
    registro.erase("credits");
    registro.erase("external_ids");
    registro.erase("seasons");
    return registro;
}

// ---- playing ----------------------------------------------------------------------------

void DetalleSerieScreenState::elegirEpisodio(int indice)
{
    // The index comes from a row drawn earlier, and the list may have been emptied or replaced
    // since.
    if (indice < 0 || indice >= m_episodios.size())
        return;
    const Json episodio = m_episodios[indice];
    // The pick is shown even when another play is under way and the call below returns at once.
    m_episodioSeleccionado = numeroEpisodio(episodio);
    Q_EMIT cambiado();
    startDetached(verificarYReproducirEpisodio(episodio, false), sinErrores);
}

QCoro::Task<> DetalleSerieScreenState::verificarYReproducirEpisodio(Json episodio, bool forzarContinuacion)
{
    // Set for the whole play, the time in the player included, because the task below ends only
    // when the player closes. Until then a second play is ignored.
    if (m_verificando)
        co_return;
    m_verificando = true;
    Q_EMIT cambiado();
    QPointer<DetalleSerieScreenState> self(this);
    // Cleared on every way out, errors included.
    struct Fin {
        // Guarded, since the coroutine may end after the page is gone.
        QPointer<DetalleSerieScreenState> pagina;
        ~Fin()
        {
            if (pagina) {
                pagina->m_verificando = false;
                Q_EMIT pagina->cambiado();
            }
        }
    } fin{self};

    // Built before the first wait, while the season on show is still the one this episode was
    // picked from.
    const Json registro = crearMetadatosEpisodio(episodio);
    const qint64 idProgreso = registro["__progress_id"].get<qint64>();
    // Not awaited: a slow or failed history write does not delay the play.
    startDetached(HistorialProgresoService::registrarPelicula(registro), sinErrores);
    auto lectura = HistorialProgresoService::obtener(idProgreso);
    const qint64 guardada = co_await std::move(lectura);
    if (!self)
        co_return;

    // Starts from the beginning unless a long enough position is found. With 754000 saved, the
    // question offers "12:34"; with 8000 there is no question.
    bool desdeInicio = true;
    if (guardada > kUmbralReanudarMs) {
        desdeInicio = false;
        // Asked only when neither the caller nor the profile's preference has already decided to
        // continue.
        if (!forzarContinuacion && !PreferenciasReproduccionPerfilService::continuarAutomaticamente()) {
            auto pregunta = m_pregunta.preguntar(
                QStringLiteral("¿Deseas continuar desde %1 o comenzar el episodio desde el principio?")
                    .arg(formatearMinutos(guardada)));
            const std::optional<bool> respuesta = co_await std::move(pregunta);
            // A dismissed question plays nothing, which is not the same as the answer false, which
            // resumes.
            if (!self || !respuesta)
                co_return;
            desdeInicio = *respuesta;
        }
    }
    auto lanzar = procesarYReproducirEpisodio(episodio, registro, desdeInicio);
    co_await std::move(lanzar);
}

void DetalleSerieScreenState::reproducirParaVer() { startDetached(reproducirParaVerTarea(), sinErrores); }

QCoro::Task<> DetalleSerieScreenState::reproducirParaVerTarea()
{
    QPointer<DetalleSerieScreenState> self(this);
    const auto objetivo = episodioParaVer();
    // Checked here as well, so a press during a play does not switch the season on show before
    // being ignored.
    if (!objetivo || m_verificando)
        co_return;
    const auto [temporada, numero] = *objetivo;
    // Another season on show: its list first, as its chip would load it.
    if (m_temporadaSeleccionada != temporada || m_cargandoEpisodios) {
        auto episodios = cargarEpisodios(temporada);
        co_await std::move(episodios);
        // The user may have chosen another season during the load; m_episodios would then hold the
        // wrong list.
        if (!self || m_temporadaSeleccionada != temporada)
            co_return;
    }
    auto it = std::find_if(m_episodios.cbegin(), m_episodios.cend(),
                           [&](const Json &e) { return e.is_object() && numeroEpisodio(e) == numero; });
    // The wanted number may be absent, for instance when episodioParaVer assumed episode 1; the
    // first usable entry is then played.
    if (it == m_episodios.cend())
        it = std::find_if(m_episodios.cbegin(), m_episodios.cend(), [](const Json &e) { return e.is_object(); });
    if (it == m_episodios.cend())
        co_return;
    // Copied, because the iterator points into a list that can be replaced while the play waits.
    const Json episodio = *it;
    m_episodioSeleccionado = numeroEpisodio(episodio);
    Q_EMIT cambiado();
    auto reproducir = verificarYReproducirEpisodio(episodio, false);
    co_await std::move(reproducir);
}

void DetalleSerieScreenState::responderReanudar(bool desdeInicio) { m_pregunta.responder(desdeInicio); }

void DetalleSerieScreenState::descartarReanudar() { m_pregunta.descartar(); }

void DetalleSerieScreenState::cancelarCarga()
{
    if (!m_lanzamiento)
        return;
    // Taken out of the member first, so the waiter wakes to find no current launch and a second
    // back action does nothing.
    const std::shared_ptr<Lanzamiento> lanzamiento = std::move(m_lanzamiento);
    cerrarCapa();
    lanzamiento->cancelar();
}

void DetalleSerieScreenState::cerrarCapa()
{
    // Does nothing when the overlay is already closed, so it signals only real changes.
    if (m_cargandoFuentes) {
        m_cargandoFuentes = false;
        Q_EMIT cambiado();
    }
}

void DetalleSerieScreenState::reproductorCerrado(bool siguiente)
{
    // Only the first close of a launch counts (the page reports both the
    // player's result and its removal from the stack).
    if (!m_cierre || m_cierre->hecho->isDone())
        return;
    // Written before complete, because the waiting coroutine reads it as soon as it wakes.
    m_cierre->siguiente = siguiente;
    m_cierre->hecho->complete();
}

QCoro::Task<> DetalleSerieScreenState::procesarYReproducirEpisodio(Json episodio, Json registro, bool desdeInicio)
{
    QPointer<DetalleSerieScreenState> self(this);
    // Season, number and key are fixed before the first wait: the user may change the season while
    // the streams load, and the title and the cache entry must still belong to this episode.
    const int temporada = temporadaOUna();
    const int numero = numeroEpisodio(episodio);
    const QString clave = claveEpisodio(episodio);
    const qint64 idProgreso = registro["__progress_id"].get<qint64>();

    m_cargandoFuentes = true;
    Q_EMIT cambiado();

    // The streams keep coming in the background when the launch is dropped,
    // and stay cached for the next attempt.
    auto preparar = prepararFuentesEpisodio(episodio);
    const std::shared_ptr<Lanzamiento> lanzamiento = Lanzamiento::iniciar(std::move(preparar));
    m_lanzamiento = lanzamiento;

    std::optional<QString> alerta;
    try {
        auto espera = lanzamiento->listo->wait();
        co_await std::move(espera);
        // Also covers the page's destruction. A cancelled launch leaves here without touching the
        // overlay, which cancelarCarga has already closed.
        if (!self || lanzamiento->cancelado)
            co_return;
        // Cleared only if it is still this launch, so a newer one would keep its place.
        if (m_lanzamiento == lanzamiento)
            m_lanzamiento.reset();
        if (lanzamiento->error)
            std::rethrow_exception(lanzamiento->error);
        if (!lanzamiento->valor)
            co_return;
        cerrarCapa();
        const FuentesEpisodioPreparadas preparadas = *lanzamiento->valor;
        // No alert for an empty result. prepararFuentesEpisodio has not kept it, so the next press
        // asks the sources again.
        if (preparadas.fuentes.isEmpty()) {
            log::line(QStringLiteral("[VEXTO SERIE] sin streams para %1 T%2 E%3").arg(serieId()).arg(temporada).arg(numero));
            co_return;
        }
        // When resuming, the position is read once more, so the player opens at the value saved at
        // that moment.
        qint64 inicio = 0;
        if (!desdeInicio) {
            auto lectura = HistorialProgresoService::obtener(idProgreso);
            inicio = co_await std::move(lectura);
            if (!self)
                co_return;
        }

        // Built up as "Name • T2 E5 — Episode title"; the last part is left out when the episode
        // has no name.
        QString titulo = nombre() + QStringLiteral(" • T%1 E%2").arg(temporada).arg(numero);
        const QString nombreEpisodio = textoNoVacio(episodio, "name");
        if (!nombreEpisodio.isEmpty())
            titulo += QStringLiteral(" — ") + nombreEpisodio;

        // Must be in place before abrirReproductor is emitted, since reproductorCerrado ignores a
        // close while there is no m_cierre.
        auto cierre = std::make_shared<Cierre>();
        m_cierre = cierre;
        // The page shows the episode playing as the one picked.
        m_episodioSeleccionado = numero;
        Q_EMIT cambiado();
        QVariantMap parametros{
            {QStringLiteral("fuentes"), fuentesParaReproductor(preparadas.fuentes)},
            {QStringLiteral("titulo"), titulo},
            {QStringLiteral("imagen"), fondo()},
            {QStringLiteral("contenidoId"), double(idProgreso)},
            {QStringLiteral("imdbId"), m_imdbId},
            {QStringLiteral("posicionInicialMs"), double(inicio)},
            {QStringLiteral("tipo"), QStringLiteral("series")},
            {QStringLiteral("temporada"), temporada},
            {QStringLiteral("episodio"), numero},
        };
        // Found in the list already loaded, so it can travel with the player's parameters. An
        // unaired next episode is not offered, and as numero is then not the last one listed, no
        // next season is announced either.
        const std::optional<Json> siguienteMismaTemporada = siguienteEnTemporada(numero);
        if (siguienteMismaTemporada)
            parametros.insert(QStringLiteral("siguienteEpisodio"), datosSiguiente(temporada, *siguienteMismaTemporada));
        Q_EMIT abrirReproductor(parametros);
        // After the last episode the next one is in another season and needs a request. The player
        // opens without waiting for it and is told later through siguienteEpisodioConocido.
        const std::optional<int> proximaTemporada = temporadaSiguiente(temporada);
        if (ultimoDeTemporada(numero) && proximaTemporada)
            startDetached(anunciarSiguienteTemporada(cierre, *proximaTemporada), sinErrores);
        auto esperaCierre = cierre->hecho->wait();
        co_await std::move(esperaCierre);
        if (!self)
            co_return;
        // Cleared only if no later player has replaced it.
        if (m_cierre == cierre)
            m_cierre.reset();

        // A later play of this episode asks the sources again; the progress
        // labels have changed.
        olvidarFuentes(clave);
        reconstruirEpisodios();

        // The next episode of the season, or after its last one the first of
        // the next season; the page shows it picked meanwhile.
        if (cierre->siguiente && PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico()) {
            // Looked up again after the close and not reused from the opening, so a list reloaded
            // meanwhile is respected.
            if (const std::optional<Json> siguiente = siguienteEnTemporada(numero)) {
                m_episodioSeleccionado = numeroEpisodio(*siguiente);
                Q_EMIT cambiado();
                // Started from a timer, after this coroutine has ended and m_verificando is
                // cleared. A direct call here would meet that flag and return at once.
                Timer::singleShot(kEsperaSiguienteMs, this, [this, siguiente = *siguiente] {
                    startDetached(verificarYReproducirEpisodio(siguiente, false), sinErrores);
                });
            } else if (const std::optional<int> t = temporadaSiguiente(temporada); t && ultimoDeTemporada(numero)) {
                Timer::singleShot(kEsperaSiguienteMs, this,
                                  [this, t = *t] { startDetached(reproducirInicioDeTemporada(t), sinErrores); });
            }
        }
        co_return;
    } catch (const VextoNoSourcesException &) {
        alerta = kSinFuentes;
    } catch (const VextoContentException &e) {
        // An empty text means that the failure shows no alert; only codes on the user-facing list
        // bring their own message.
        alerta = codigoConMensajeParaUsuario(e.code()) ? e.message() : QString();
    } catch (...) {
        alerta = QString();
    }
    if (!self)
        co_return;
    // Reached only after an exception, since the paths above return. The entry goes, so the next
    // attempt makes a fresh request.
    olvidarFuentes(clave);
    if (lanzamiento->cancelado)
        co_return;
    cerrarCapa();
    if (alerta && !alerta->isEmpty())
        AlertaVexto::mostrarAlertaVexto(*alerta);
}

std::optional<Json> DetalleSerieScreenState::siguienteEnTemporada(int numero) const
{
    auto it = std::find_if(m_episodios.cbegin(), m_episodios.cend(),
                           [&](const Json &e) { return numeroEpisodio(e) == numero; });
    // Next by place in the list, not by number plus one: with 1, 2 and 4 listed, 2 is followed by
    // 4.
    if (it == m_episodios.cend() || std::next(it) == m_episodios.cend() || !emitido(*std::next(it)))
        return std::nullopt;
    return *std::next(it);
}

bool DetalleSerieScreenState::ultimoDeTemporada(int numero) const
{
    auto it = std::find_if(m_episodios.cbegin(), m_episodios.cend(),
                           [&](const Json &e) { return numeroEpisodio(e) == numero; });
    // False also when the number is not in the list, for example because it is empty, so an
    // unknown episode never leads into the next season.
    return it != m_episodios.cend() && std::next(it) == m_episodios.cend();
}

std::optional<int> DetalleSerieScreenState::temporadaSiguiente(int temporada) const
{
    // Relies on the ascending order: with seasons 1, 2 and 4, the one after 2 is 4. Nothing is
    // returned after the last.
    for (int n : m_temporadas) {
        if (n > temporada)
            return n;
    }
    return std::nullopt;
}

QVariantMap DetalleSerieScreenState::datosSiguiente(int temporada, const Json &episodio) const
{
    const Json *still = json::find(episodio, "still_path");
    // Used both for the opening parameters and for the later signal, so the player gets the same
    // keys either way.
    return {
        {QStringLiteral("temporada"), temporada},
        {QStringLiteral("episodio"), numeroEpisodio(episodio)},
        {QStringLiteral("nombre"), textoNoVacio(episodio, "name")},
        {QStringLiteral("imagen"), still ? imagenTmdb(*still, QStringLiteral("w500")) : QString()},
    };
}

QCoro::Task<> DetalleSerieScreenState::anunciarSiguienteTemporada(std::shared_ptr<Cierre> cierre, int temporada)
{
    QPointer<DetalleSerieScreenState> self(this);
    const QUrl url = uriTmdbVexto(urlTmdb(QStringLiteral("/tv/%1/season/%2").arg(serieId()).arg(temporada)));
    auto pedido = Http::get(url, {}, 10000);
    const HttpResponse respuesta = co_await std::move(pedido);
    // On failure the player simply is not told of a next episode; what is playing goes on.
    if (!self || respuesta.error != HttpError::None || respuesta.status != 200)
        co_return;
    auto decodificado = json::decodeOrNullAsync(respuesta.body);
    const Json cuerpo = co_await std::move(decodificado);
    // Only the player this was asked for, while it is open.
    if (!self || m_cierre != cierre || cierre->hecho->isDone())
        co_return;
    const Json *episodes = json::find(cuerpo, "episodes");
    const std::optional<Json> primero =
        episodes && episodes->is_array() ? primerEpisodio(QList<Json>(episodes->begin(), episodes->end())) : std::nullopt;
    // No signal when the season's first episode has not aired.
    if (primero)
        Q_EMIT siguienteEpisodioConocido(datosSiguiente(temporada, *primero));
}

QCoro::Task<> DetalleSerieScreenState::reproducirInicioDeTemporada(int temporada)
{
    QPointer<DetalleSerieScreenState> self(this);
    // Loads the season as a choice by the user would, so the page behind shows it selected.
    auto episodios = cargarEpisodios(temporada);
    co_await std::move(episodios);
    // A season chosen by the user during the load takes precedence, and the automatic play is
    // given up.
    if (!self || m_temporadaSeleccionada != temporada)
        co_return;
    const std::optional<Json> primero = primerEpisodio(m_episodios);
    // Covers a failed load, an empty season and a first episode still to air: playback stops there
    // quietly.
    if (!primero)
        co_return;
    m_episodioSeleccionado = numeroEpisodio(*primero);
    Q_EMIT cambiado();
    // Passes false, so an episode that already has a saved position can still bring up the resume
    // question.
    auto reproducir = verificarYReproducirEpisodio(*primero, false);
    co_await std::move(reproducir);
}

// ---- My List ----------------------------------------------------------------------------

void DetalleSerieScreenState::alternarMiLista()
{
    Json registro = mostrado();
    // Set here because the caller's record, used until the details load, may lack it. The copy
    // keeps these changes out of m_detalles.
    registro["media_type"] = "tv";
    registro.erase("credits");
    registro.erase("external_ids");
    // Captureless, with the record and the page pointer as parameters: those live in the
    // coroutine's frame, whereas captures would vanish with the temporary lambda.
    auto tarea = [](Json r, QPointer<DetalleSerieScreenState> self) -> QCoro::Task<> {
        auto alternar = MiListaService::alternar(std::move(r), true);
        co_await std::move(alternar);
        // The page may be closed before the list is updated; there is then nobody to signal.
        if (self)
            Q_EMIT self->datosCambiados();
    }(std::move(registro), this);
    startDetached(std::move(tarea), sinErrores);
}

} // namespace vexto
