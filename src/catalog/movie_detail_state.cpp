/*
 * Feeds a movie's detail page and leads from its play button to the player. The caller's record
 * fills the page at first; cargarSimilaresDeTMDB then puts the full details, the cast and the
 * similar titles over it, or raises the error state. A play reads the saved position, may ask the
 * resume question, and waits in procesarYReproducir on a stream request that later attempts share
 * until it fails. That wait ends by an outcome, by cancelarCarga or by the destructor, and the
 * code after it tells them apart. setPelicula must come before iniciar, whose request uses the
 * record's id.
 */
#include "movie_detail_state.h"

#include "alert.h"
#include "async.h"
#include "detail_common.h"
#include "history.h"
#include "http.h"
#include "language.h"
#include "log.h"
#include "my_list.h"
#include "preferences.h"
#include "source_service.h"
#include "tmdb.h"
#include "variante.h"

#include <QPointer>

#include <cmath>

// Coroutines here await only named tasks (GCC 12) and check `self` after
// every wait: the page may have been closed meanwhile.

namespace vexto {

namespace {

const QString kSinFuentes = QStringLiteral("No hay fuentes configuradas. Añade una fuente para reproducir contenido.");

void sinErrores(const QString &) {}

} // namespace

DetallePeliculaScreenState::DetallePeliculaScreenState(QObject *parent) : QObject(parent)
{
    connect(MiListaVexto::instancia(), &MiListaVexto::cambiado, this, &DetallePeliculaScreenState::cambiado);
    // The play button's "Continuar" follows the saved position.
    connect(HistorialVexto::instancia(), &HistorialVexto::cambiado, this, &DetallePeliculaScreenState::cambiado);
}

DetallePeliculaScreenState::~DetallePeliculaScreenState()
{
    // A launch still waiting ends and finds the page gone.
    if (m_lanzamiento)
        completarLuego(m_lanzamiento->listo);
}

void DetallePeliculaScreenState::setPelicula(const Json &pelicula)
{
    // Anything but an object becomes an empty one, so the getters can look up keys without
    // checking the type again.
    m_pelicula = pelicula.is_object() ? pelicula : Json::object();
    Q_EMIT cambiado();
}

QVariant DetallePeliculaScreenState::peliculaQml() const { return jsonAVariant(m_pelicula); }

void DetallePeliculaScreenState::setPeliculaQml(const QVariant &registro) { setPelicula(variantAJson(registro)); }

void DetallePeliculaScreenState::setReproducirDirecto(bool directo)
{
    m_reproducirDirecto = directo;
    Q_EMIT cambiado();
}

const Json &DetallePeliculaScreenState::mostrado() const
{
    // Empty details mean that none have arrived yet. A failed load leaves m_detalles untouched, so
    // it never empties a page that already had them.
    return m_detalles.empty() ? m_pelicula : m_detalles;
}

qint64 DetallePeliculaScreenState::idPelicula() const
{
    const Json *id = json::find(m_pelicula, "id");
    // Taken from the caller's record and not from the details, so the id is the same before and
    // after they load. A missing id, or one that does not convert, gives 0.
    return id ? json::truncToInt(*id).value_or(0) : 0;
}

QString DetallePeliculaScreenState::titulo() const
{
    const QString t = json::textOfPresent(mostrado(), "title").value_or(QString());
    return t.isEmpty() ? QStringLiteral("Título no disponible") : t;
}

QString DetallePeliculaScreenState::valoracion() const
{
    // One decimal, as on the cards.
    const Json *v = json::find(mostrado(), "vote_average");
    const double nota = v && v->is_number() ? v->get<double>() : 0.0;
    // A vote of 7.84 reads "7.8"; a missing, zero or non-numeric one reads as a dash.
    return nota > 0 && std::isfinite(nota) ? QString::number(nota, 'f', 1) : QStringLiteral("—");
}

QString DetallePeliculaScreenState::sinopsis() const
{
    const QString s = json::textOfPresent(mostrado(), "overview").value_or(QString());
    return s.isEmpty() ? QStringLiteral("Sin descripción disponible para esta película.") : s;
}

QString DetallePeliculaScreenState::fondo() const
{
    const Json &r = mostrado();
    const Json *backdrop = json::find(r, "backdrop_path");
    const QString url = backdrop ? imagenTmdb(*backdrop, QStringLiteral("w1280")) : QString();
    // The poster stands in when the backdrop is missing or gives no address.
    if (!url.isEmpty())
        return url;
    const Json *poster = json::find(r, "poster_path");
    return poster ? imagenTmdb(*poster, QStringLiteral("w1280")) : QString();
}

QString DetallePeliculaScreenState::anio() const
{
    const Json *fecha = json::find(m_detalles, "release_date");
    return fecha ? anioDeFecha(*fecha) : QString();
}

QString DetallePeliculaScreenState::duracion() const
{
    const Json *minutos = json::find(m_detalles, "runtime");
    return minutos ? formatearDuracion(json::truncToInt(*minutos).value_or(0)) : QString();
}

QString DetallePeliculaScreenState::generos() const { return generosDeDetalles(m_detalles); }

QString DetallePeliculaScreenState::continuarDesde() const
{
    // The same rule as the play request: up to 10 s plays from the start.
    const qint64 *guardada = historialProgresoGlobal().find(idPelicula());
    // A saved 10000 gives "" and 725000 gives "12:05". The limit must match the one in
    // verificarYReproducirTarea, or the button would promise a resume that does not happen.
    return guardada && *guardada > 10000 ? formatearMinutos(*guardada) : QString();
}

bool DetallePeliculaScreenState::enMiLista() const { return MiListaService::contiene(m_pelicula, false); }

void DetallePeliculaScreenState::iniciar()
{
    // Runs detached, so the details and the stream prefetch go on side by side.
    startDetached(cargarSimilaresDeTMDB(), sinErrores);
    FuentesPeliculasVexto::precalentarFuentesPelicula(m_pelicula);
}

void DetallePeliculaScreenState::reintentar()
{
    // A second press during a load would start another request whose answer competes with the
    // first.
    if (m_cargandoDetalles)
        return;
    m_error = false;
    // Set together with clearing m_error, so the page goes straight from the error view to the
    // spinner. cargarSimilaresDeTMDB clears it on either outcome.
    m_reintentando = true;
    m_cargandoSimilares = true;
    Q_EMIT cambiado();
    startDetached(cargarSimilaresDeTMDB(), sinErrores);
    // The streams start from the same TMDB details: warmed again with the page.
    FuentesPeliculasVexto::precalentarFuentesPelicula(m_pelicula);
}

QCoro::Task<> DetallePeliculaScreenState::cargarSimilaresDeTMDB()
{
    QPointer<DetallePeliculaScreenState> self(this);
    m_cargandoDetalles = true;
    const QUrl url = uriTmdbVexto(urlTmdb(QStringLiteral("/movie/%1").arg(idPelicula()),
                                          QStringLiteral("append_to_response=credits,similar")));
    auto pedido = Http::get(url, {}, 10000);
    const HttpResponse respuesta = co_await std::move(pedido);
    if (!self)
        co_return;
    // Stays null unless the answer is a 200 that decodes, so the single is_object test below
    // covers network, status and parse failures alike.
    Json cuerpo;
    if (respuesta.ok() && respuesta.status == 200) {
        auto decodificado = json::decodeOrNullAsync(respuesta.body);
        cuerpo = co_await std::move(decodificado);
        if (!self)
            co_return;
    }
    m_cargandoDetalles = false;
    m_reintentando = false;
    // Without its details the page would be half empty: the error view.
    m_error = !cuerpo.is_object();
    if (m_error) {
        log::line(QStringLiteral("[VEXTO DETALLE] no se pudieron cargar los detalles de la película %1").arg(idPelicula()));
    } else {
        m_detalles = cuerpo;
        m_detalles["media_type"] = "movie";
        const Json *creditos = json::find(m_detalles, "credits");
        // Credits without a cast list pass null on, which construirRepartoPrincipal turns into an
        // empty row.
        m_reparto = creditos ? construirRepartoPrincipal(json::find(*creditos, "cast") ? *json::find(*creditos, "cast")
                                                                                          : Json())
                             : QVariantList();
        // Emptied only once new details are in hand, because a retry appends to the same list.
        m_similares.clear();
        const Json *similares = json::find(m_detalles, "similar");
        // A title without a numeric id could not open its own page.
        for (const Json &r : registrosDeLista(similares ? *similares : Json(), QStringLiteral("movie"), true)) {
            const Json *poster = json::find(r, "poster_path");
            m_similares.append(QVariantMap{
                {QStringLiteral("registro"), jsonAVariant(r)},
                {QStringLiteral("poster"), poster ? imagenTmdb(*poster, QStringLiteral("w500")) : QString()},
            });
        }
    }
    m_cargandoSimilares = false;
    Q_EMIT cambiado();
}

void DetallePeliculaScreenState::verificarYReproducir(bool forzarContinuacion)
{
    startDetached(verificarYReproducirTarea(forzarContinuacion), sinErrores);
}

QCoro::Task<> DetallePeliculaScreenState::verificarYReproducirTarea(bool forzarContinuacion)
{
    // One play at a time: the flag stays set through the question and the wait for the streams, so
    // further presses are ignored until this one ends.
    if (m_verificando)
        co_return;
    m_verificando = true;
    Q_EMIT cambiado();
    QPointer<DetallePeliculaScreenState> self(this);
    // Cleared on every way out, errors included.
    struct Fin {
        // A guarded pointer, because the coroutine can also end after the page was destroyed; then
        // there is no flag to clear.
        QPointer<DetallePeliculaScreenState> pagina;
        ~Fin()
        {
            if (pagina) {
                pagina->m_verificando = false;
                Q_EMIT pagina->cambiado();
            }
        }
    } fin{self};

    // Not awaited: the play goes on whether or not the history entry gets written.
    startDetached(HistorialProgresoService::registrarPelicula(m_pelicula), sinErrores);
    auto lectura = HistorialProgresoService::obtener(idPelicula());
    const qint64 guardada = co_await std::move(lectura);
    if (!self)
        co_return;

    // A position of exactly 10000 ms still plays from the start without asking; 10001 ms is the
    // first that can resume.
    if (guardada <= 10000) {
        auto lanzar = procesarYReproducir(true);
        co_await std::move(lanzar);
        co_return;
    }
    if (forzarContinuacion || PreferenciasReproduccionPerfilService::continuarAutomaticamente()) {
        auto lanzar = procesarYReproducir(false);
        co_await std::move(lanzar);
        co_return;
    }

    auto pregunta = m_pregunta.preguntar(
        QStringLiteral("¿Deseas continuar viendo desde %1 o ver desde el principio?").arg(formatearMinutos(guardada)));
    const std::optional<bool> respuesta = co_await std::move(pregunta);
    // No answer means that the question was dismissed, and then nothing plays. Otherwise true is
    // passed on as "from the beginning".
    if (!self || !respuesta)
        co_return;
    auto lanzar = procesarYReproducir(*respuesta);
    co_await std::move(lanzar);
}

void DetallePeliculaScreenState::responderReanudar(bool desdeInicio) { m_pregunta.responder(desdeInicio); }

void DetallePeliculaScreenState::descartarReanudar() { m_pregunta.descartar(); }

void DetallePeliculaScreenState::cancelarCarga()
{
    if (!m_lanzamiento)
        return;
    // Moved out first, so m_lanzamiento is already empty when the waiter wakes and a repeated back
    // action finds nothing to cancel. The local copy keeps the launch alive through cancelar.
    const std::shared_ptr<Lanzamiento> lanzamiento = std::move(m_lanzamiento);
    cerrarCapa();
    lanzamiento->cancelar();
}

void DetallePeliculaScreenState::cerrarCapa()
{
    // Signals only on a real change, so callers may close the overlay without checking whether it
    // is open.
    if (m_cargandoFuentes) {
        m_cargandoFuentes = false;
        Q_EMIT cambiado();
    }
}

QCoro::Task<> DetallePeliculaScreenState::procesarYReproducir(bool desdeInicio)
{
    QPointer<DetallePeliculaScreenState> self(this);
    const qint64 id = idPelicula();
    QString titulo = json::textOfPresent(m_pelicula, "title").value_or(QString());
    if (titulo.isEmpty())
        titulo = QStringLiteral("Reproductor");
    m_cargandoFuentes = true;
    Q_EMIT cambiado();

    // A request that failed while nobody waited for it (the launch was
    // dropped) is not reused: this attempt asks the sources again.
    if (m_fuentesFuturo && m_fuentesFuturo->hasFailed())
        m_fuentesFuturo.reset();
    if (!m_fuentesFuturo)
        m_fuentesFuturo = SharedTask<FuentesPreparadas>::start(FuentesPeliculasVexto::prepararFuentesPelicula(m_pelicula));
    // The launch only waits on the shared request. Cancelling it leaves m_fuentesFuturo in place,
    // and the next press picks up the same download.
    const std::shared_ptr<Lanzamiento> lanzamiento = Lanzamiento::iniciar(m_fuentesFuturo->result());
    m_lanzamiento = lanzamiento;

    std::optional<QString> alerta;
    try {
        auto espera = lanzamiento->listo->wait();
        co_await std::move(espera);
        // Must come before any member is touched: after a cancel a newer launch may already own
        // the overlay and m_lanzamiento.
        if (!self || lanzamiento->cancelado)
            co_return;
        if (m_lanzamiento == lanzamiento)
            m_lanzamiento.reset();
        // Rethrown here so that a failed request reaches the same catch blocks as an error thrown
        // in this coroutine.
        if (lanzamiento->error)
            std::rethrow_exception(lanzamiento->error);
        if (!lanzamiento->valor)
            co_return;
        cerrarCapa();
        const FuentesPreparadas preparadas = *lanzamiento->valor;
        // An empty list is no error: the overlay is closed, a line is logged and no alert appears.
        if (preparadas.fuentes.isEmpty()) {
            log::line(QStringLiteral("[VEXTO DETALLE] sin streams para la película %1").arg(id));
            co_return;
        }
        qint64 inicio = 0;
        // Read again instead of passed in, so the player gets the position as saved when it opens,
        // after the wait for the streams.
        if (!desdeInicio) {
            auto lectura = HistorialProgresoService::obtener(id);
            inicio = co_await std::move(lectura);
            if (!self)
                co_return;
        }
        Q_EMIT abrirReproductor(QVariantMap{
            {QStringLiteral("fuentes"), fuentesParaReproductor(preparadas.fuentes)},
            {QStringLiteral("titulo"), titulo},
            {QStringLiteral("imagen"), fondo()},
            {QStringLiteral("contenidoId"), double(id)},
            {QStringLiteral("imdbId"), preparadas.imdbId},
            {QStringLiteral("posicionInicialMs"), double(inicio)},
            {QStringLiteral("tipo"), QStringLiteral("movie")},
        });
        co_return;
    } catch (const VextoNoSourcesException &) {
        alerta = kSinFuentes;
    } catch (const VextoContentException &e) {
        if (codigoConMensajeParaUsuario(e.code()))
            alerta = e.message();
        else
            alerta = QString();
    } catch (...) {
        // An empty text means a failure without an alert; only the cases above carry a message for
        // the user.
        alerta = QString();
    }
    // A failure: the next attempt asks the sources again.
    if (!self)
        co_return;
    m_fuentesFuturo.reset();
    cerrarCapa();
    if (alerta && !alerta->isEmpty())
        AlertaVexto::mostrarAlertaVexto(*alerta);
}

void DetallePeliculaScreenState::alternarMiLista()
{
    // The lambda captures nothing: a coroutine's parameters are copied into its frame, while
    // captures would be lost with the temporary lambda before the task ends.
    auto tarea = [](Json registro, QPointer<DetallePeliculaScreenState> self) -> QCoro::Task<> {
        auto alternar = MiListaService::alternar(registro, false);
        co_await std::move(alternar);
        if (self)
            Q_EMIT self->cambiado();
    }(m_pelicula, this);
    startDetached(std::move(tarea), sinErrores);
}

} // namespace vexto
