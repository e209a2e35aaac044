/*
 * Runs the player screen: it opens the sources in order until one really plays, follows the
 * engine, stores progress and answers keys, gestures and the desktop's media controls. iniciar
 * creates the engine and starts the search; abrirFuente, the start timer, the watchdog and engine
 * errors all lead to probarSiguienteFuente or finalizarBusquedaSinFuente. m_generacion numbers the
 * attempts, and a coroutine whose number is out of date stops touching the state. m_ultimaPosicion
 * carries the place in the film from one source to the next. Leaving goes through
 * iniciarSalidaDelReproductor, whose m_saliendo blocks further openings.
 */
#include "player_state.h"

#include "mpris.h"

#include "buffering_indicator.h"
#include "controls_focus.h"
#include "controls_visibility.h"
#include "engine_profile_settings.h"
#include "key_map.h"
#include "next_episode_card.h"
#include "on_screen_indication.h"
#include "playback_failure.h"
#include "playback_timing.h"

#include "async.h"
#include "clock.h"
#include "history.h"
#include "http.h"
#include "json.h"
#include "log.h"
#include "navigation_keys.h"
#include "preferences.h"
#include "screensaver.h"
#include "settings.h"
#include "time_format.h"
#include "track_languages.h"

#include <QGuiApplication>
#include <QSet>
#include <QUrl>
#include <QWindow>

#include <cmath>

// Coroutines here await only named tasks (GCC 12 destroys temporaries of a
// co_await expression twice), and check `self` after every wait: the screen
// may be gone by then.

namespace vexto {

namespace {

// The program's clock, which the search budget and the stall check are measured against, so they
// follow virtual time too.
qint64 ahora() { return Clock::instance().nowMs(); }

void ignorarError(const QString &) {}

// A detached step that may outlive nothing it touches: it checks the screen
// itself after every wait, and its errors are dropped (engine and network
// failures are part of normal life here).
void lanzar(QCoro::Task<> tarea)
{
    startDetached(std::move(tarea), ignorarError);
}

} // namespace

// The timers and helpers are children of the screen and live as long as it does. The engine is
// not: iniciar creates it without a parent and the destructor deletes it.
ReproductorProScreenState::ReproductorProScreenState(QObject *parent)
    : QObject(parent)
    , m_temporizadorGuardado(new Timer(this))
    , m_temporizadorFuente(new Timer(this))
    , m_vigilante(new Timer(this))
    , m_temporizadorSubtitulos(new Timer(this))
    , m_temporizadorIndicador(new Timer(this))
    , m_inicioBusqueda(ahora())
    , m_ultimoMovimiento(ahora())
    , m_visibilidad(new VisibilidadControles(this))
    , m_indicacion(new IndicacionPantalla(this))
    , m_fallo(new FalloReproduccion(this))
    , m_carga(new IndicadorCarga(this))
    , m_foco(new FocoControles(this))
    , m_mapaTeclas(new MapaTeclas(this))
    , m_siguiente(new SiguienteEpisodio(this))
    , m_tiempo(new TiempoReproduccion(this))
    , m_ajustesMotor(new AjustesPerfilMotor(this))
{
    // The watchdog has to look again and again; its handler never restarts it.
    m_vigilante->setSingleShot(false);
    // There is no picture yet. The hold is released by actualizarImagen once a source is ready and
    // no failure card is up.
    m_visibilidad->retener(VisibilidadControles::SinImagen, true);
    connect(m_visibilidad, &VisibilidadControles::cambiado, this, [this] {
        // The helper's signal may come without a change of visibility; comparing with the value
        // last announced keeps the focus and the indication from being reset for nothing.
        if (m_visibilidad->visibles() == m_controlesVisiblesAnunciados)
            return;
        m_controlesVisiblesAnunciados = m_visibilidad->visibles();
        // Shown again: an answer in the middle would sit on the play button.
        // Hidden: no control is left for the keyboard to be on.
        if (m_controlesVisiblesAnunciados)
            m_indicacion->ocultar();
        else
            m_foco->soltar();
        Q_EMIT cambiado();
    });
    connect(this, &ReproductorProScreenState::selectoresCambiados, this,
            &ReproductorProScreenState::actualizarRetencionDialogo);
    connect(m_mapaTeclas, &MapaTeclas::cambiado, this, &ReproductorProScreenState::actualizarRetencionDialogo);
    // The pointer took over: the keys go back to the picture, and no ring is left behind.
    connect(NavegacionVexto::instance(), &NavegacionVexto::tecladoChanged, this, [this] {
        if (!NavegacionVexto::instance()->teclado())
            m_foco->soltar();
    });
    connect(m_carga, &IndicadorCarga::cambiado, this, [this] {
        // A waiting stream's spinner takes the place of the transport buttons.
        for (auto c : {FocoControles::Control::Retroceder, FocoControles::Control::ReproducirPausar,
                       FocoControles::Control::Avanzar})
            m_foco->setDisponible(c, !m_carga->visible());
    });
    prepararFoco();
    // Asked at the moment the card would come up, so a change of the profile's preference during
    // the episode counts. m_arrancado keeps the card away while a source is still opening.
    m_siguiente->setCondicion([this] {
        return esSerie() && m_arrancado && !m_saliendo && !m_fallo->visible()
               && PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico();
    });
    // The card's two buttons can take the keyboard only while the card is up; otherwise the focus
    // could land on something not shown.
    connect(m_siguiente, &SiguienteEpisodio::cambiado, this, [this] {
        m_foco->setDisponible(FocoControles::Control::VerAhora, m_siguiente->visible());
        m_foco->setDisponible(FocoControles::Control::Cancelar, m_siguiente->visible());
    });
    // The countdown may reach zero while the screen is already leaving; a second exit must not
    // follow.
    connect(m_siguiente, &SiguienteEpisodio::siguiente, this, [this] {
        if (!m_saliendo)
            cerrarParaReproducirSiguiente();
    });
    connect(m_fallo, &FalloReproduccion::cambiado, this, &ReproductorProScreenState::actualizarImagen);
    connect(m_temporizadorGuardado, &Timer::timeout, this, [this] { lanzar(guardarProgresoActual()); });
    connect(m_temporizadorFuente, &Timer::timeout, this, &ReproductorProScreenState::alTemporizadorFuente);
    connect(m_vigilante, &Timer::timeout, this, &ReproductorProScreenState::alVigilante);
    // Later ticks find the shared task already valid and do nothing, so the search is started
    // once.
    connect(m_temporizadorSubtitulos, &Timer::timeout, this, [this] {
        if (!m_cargaSubtitulos.isValid())
            iniciarCargaSubtitulos();
    });
    connect(m_temporizadorIndicador, &Timer::timeout, this, [this] {
        m_indicadorAjuste.clear();
        Q_EMIT cambiado();
    });
}

ReproductorProScreenState::~ReproductorProScreenState()
{
    // Disposal: nothing started before may act on this screen any more.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        disconnect(app, nullptr, this, nullptr);
    m_temporizadorGuardado->stop();
    m_temporizadorFuente->stop();
    m_vigilante->stop();
    m_temporizadorSubtitulos->stop();
    m_temporizadorIndicador->stop();
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    // The session holds callbacks that capture this screen, so it is released before the screen
    // goes.
    SesionMediosVexto::instancia()->soltar(this);
    ++m_generacion;
    // guardarProgresoActual runs up to its first wait right here, while the members still exist,
    // and uses none of them afterwards; the write can therefore finish after the screen is gone.
    if (m_iniciado)
        lanzar(guardarProgresoActual());
    if (m_pantallaCompleta)
        establecerPantallaCompleta(false);
    // Deleted last: the engine has no parent, and its signals were disconnected above so none
    // reaches a half-destroyed screen.
    delete m_engine.data();
}

// ---------------------------------------------------------------------------
// Parameters

void ReproductorProScreenState::setFuentes(const QList<FuenteVideo> &fuentes)
{
    m_fuentes = fuentes;
    Q_EMIT parametrosCambiados();
}

QVariantList ReproductorProScreenState::fuentesQml() const { return fuentesParaReproductor(m_fuentes); }

// An entry is either a plain address or a map with url and headers. Entries without an address are
// dropped and the order is kept, since the search tries the list from the front.
void ReproductorProScreenState::setFuentesQml(const QVariantList &lista)
{
    QList<FuenteVideo> fuentes;
    for (const QVariant &v : lista) {
        FuenteVideo f;
        if (v.typeId() == QMetaType::QString) {
            f.url = v.toString().trimmed();
        } else {
            const QVariantMap m = v.toMap();
            f.url = m.value(QStringLiteral("url")).toString().trimmed();
            const QVariantMap headers = m.value(QStringLiteral("headers")).toMap();
            for (auto it = headers.begin(); it != headers.end(); ++it)
                f.headers.append({it.key(), it.value().toString()});
        }
        if (!f.url.isEmpty())
            fuentes.append(f);
    }
    setFuentes(fuentes);
}

void ReproductorProScreenState::setTemporadaEpisodio(std::optional<int> temporada, std::optional<int> episodio)
{
    m_temporada = temporada;
    m_episodio = episodio;
    Q_EMIT parametrosCambiados();
}

void ReproductorProScreenState::setTitulo(const QString &titulo)
{
    m_titulo = titulo;
    SesionMediosVexto::instancia()->setDatos(this, datosSesionMedios());
    Q_EMIT parametrosCambiados();
}

void ReproductorProScreenState::setImagen(const QString &imagen)
{
    m_imagen = imagen;
    SesionMediosVexto::instancia()->setDatos(this, datosSesionMedios());
    Q_EMIT parametrosCambiados();
}

void ReproductorProScreenState::setImdbId(const QString &id)
{
    m_imdbId = id;
    Q_EMIT parametrosCambiados();
}

void ReproductorProScreenState::setTipo(const QString &tipo)
{
    m_tipo = tipo;
    Q_EMIT parametrosCambiados();
}

QVariantMap ReproductorProScreenState::siguienteEpisodio() const { return m_siguiente->datos(); }

void ReproductorProScreenState::setSiguienteEpisodio(const QVariantMap &datos)
{
    m_siguiente->setDatos(datos);
    // Known only now, at the end already: the card comes up at once.
    m_siguiente->alPosicion(m_posicion, m_duracion);
    Q_EMIT parametrosCambiados();
}

// May be called before or after iniciar. The old window is disconnected first, so its minimising
// no longer pauses this player.
void ReproductorProScreenState::setVentana(QWindow *ventana)
{
    if (m_ventana == ventana)
        return;
    if (m_ventana)
        disconnect(m_ventana, nullptr, this, nullptr);
    m_ventana = ventana;
    if (m_ventana)
        connect(m_ventana, &QWindow::visibilityChanged, this, &ReproductorProScreenState::alVisibilidadVentana);
    // iniciar reads the full-screen state only if a window is already there; a window that arrives
    // later has it read here.
    if (m_iniciado && m_ventana) {
        m_pantallaCompleta = m_ventana->visibility() == QWindow::FullScreen;
        Q_EMIT cambiado();
    }
    Q_EMIT ventanaChanged();
}

bool ReproductorProScreenState::esSerie() const
{
    return m_tipo == QLatin1String("series") || m_tipo == QLatin1String("tv");
}

// The time one source may take, used both for opening it and for waiting until it starts. The
// first source has a limit of its own.
qint64 ReproductorProScreenState::limiteFuente(int indice) const
{
    return indice == 0 ? kLimitePrimeraFuenteMs : kLimiteOtraFuenteMs;
}

// What is left of the budget shared by the whole search, counted from m_inicioBusqueda and never
// below zero, so callers can compare with 0.
qint64 ReproductorProScreenState::tiempoRestanteBusqueda() const
{
    return qMax<qint64>(0, kPresupuestoBusquedaMs - (ahora() - m_inicioBusqueda));
}

// A search ends on either count: enough sources tried, or no time left even though untried sources
// remain.
bool ReproductorProScreenState::busquedaAgotada() const
{
    return m_fuentesProbadas >= totalFuentesAProbar() || tiempoRestanteBusqueda() == 0;
}

void ReproductorProScreenState::setListo(bool listo)
{
    if (m_listo == listo)
        return;
    m_listo = listo;
    actualizarImagen();
    Q_EMIT cambiado();
}

// m_listo alone does not mean a picture: a search that fails also sets it to end the waiting. Only
// together with a hidden failure card does it release the controls and let the loading spinner
// work.
void ReproductorProScreenState::actualizarImagen()
{
    const bool imagen = m_listo && !m_fallo->visible();
    m_visibilidad->retener(VisibilidadControles::SinImagen, !imagen);
    if (!imagen)
        m_foco->soltar();
    m_carga->setActivo(imagen && !m_saliendo);
}

bool ReproductorProScreenState::controlesVisibles() const { return m_visibilidad->visibles(); }

void ReproductorProScreenState::setControlesVisibles(bool visibles)
{
    if (visibles)
        m_visibilidad->mostrar();
    else
        m_visibilidad->setVisibles(false);
}

void ReproductorProScreenState::alternarControles() { m_visibilidad->alternar(); }

// ---------------------------------------------------------------------------
// Start

void ReproductorProScreenState::iniciar()
{
    if (m_iniciado)
        return;
    m_iniciado = true;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &ReproductorProScreenState::alEstadoAplicacion);

    MediaEngine::ensureInitialized();
    m_engine = MediaEngine::create(nullptr);
    // The helpers get the engine before a source is opened, so a new title starts from normal
    // speed and no delays.
    m_tiempo->vincular(m_engine, m_contenidoId);
    m_ajustesMotor->vincular(m_engine);
    Q_EMIT engineChanged();
    m_inhibidor = new InhibidorSalvapantallas(this);
    lanzar(inicializarVolumenSistema());
    if (m_ventana)
        m_pantallaCompleta = m_ventana->visibility() == QWindow::FullScreen;

    MediaEngine *engine = m_engine;
    connect(engine, &MediaEngine::positionChanged, this, &ReproductorProScreenState::alPosicion);
    connect(engine, &MediaEngine::positionChanged, m_carga, &IndicadorCarga::alPosicion);
    connect(engine, &MediaEngine::bufferingChanged, m_carga, &IndicadorCarga::setAlmacenando);
    connect(engine, &MediaEngine::bufferingPercentChanged, m_carga, &IndicadorCarga::setPorcentaje);
    connect(engine, &MediaEngine::durationChanged, this, [this](qint64 ms) {
        m_duracion = ms;
        SesionMediosVexto::instancia()->setDatos(this, datosSesionMedios());
        Q_EMIT cambiado();
    });
    connect(engine, &MediaEngine::playingChanged, this, [this](bool playing) {
        m_reproduciendo = playing;
        // A pause holds the controls on screen; the same signal also drives the countdown, the
        // spinner, the screensaver and the desktop's state, so they cannot disagree about whether
        // the film runs.
        m_visibilidad->retener(VisibilidadControles::Pausa, !playing);
        m_siguiente->setReproduciendo(playing);
        m_carga->setReproduciendo(playing);
        if (m_inhibidor)
            m_inhibidor->setActivo(playing);
        SesionMediosVexto::instancia()->setEstado(
            this, playing ? SesionMediosVexto::Estado::Reproduciendo : SesionMediosVexto::Estado::Pausado);
        Q_EMIT cambiado();
    });
    connect(engine, &MediaEngine::completed, this, &ReproductorProScreenState::alCompletar);
    connect(engine, &MediaEngine::errorOccurred, this, &ReproductorProScreenState::alError);
    // The desktop hears the volume the engine plays at, whoever changed it.
    connect(engine, &MediaEngine::volumeChanged, this,
            [this](int volumen) { SesionMediosVexto::instancia()->setVolumen(this, volumen); });

    // The desktop's media controls and media keys drive this player while it is open.
    SesionMediosVexto::Controles controles;
    // The desktop sends play and pause as separate commands. Each acts only when it changes
    // something, unlike alternarReproduccion, which would turn a repeated "play" into a pause.
    controles.reproducir = [this] {
        if (m_engine && !m_reproduciendo)
            m_engine->play();
    };
    controles.pausar = [this] {
        if (m_engine && m_reproduciendo)
            m_engine->pause();
    };
    controles.detener = [this] { cerrarReproductor(); };
    // An empty function tells the session there is no next item, so films offer none. The type is
    // read only here.
    if (esSerie())
        controles.siguiente = [this] { cerrarParaReproducirSiguiente(); };
    controles.buscar = [this](qint64 ms) { seekLimitado(ms); };
    controles.volumen = [this](double volumen) { establecerVolumen(volumen); };
    SesionMediosVexto::instancia()->tomar(this, std::move(controles), datosSesionMedios());
    // tomar carries no volume, so the engine's is handed over right after the session is taken.
    SesionMediosVexto::instancia()->setVolumen(this, engine->volume());

    m_vigilante->start(kVigilanteMs);
    lanzar(abrirYRestaurarVideo());
}

SesionMediosVexto::Datos ReproductorProScreenState::datosSesionMedios() const
{
    return {m_titulo, m_imagen, m_duracion};
}

// The start of a search, for the first opening and for reintentar alike. Budget, count and end
// flag are reset together; with m_busquedaTerminada left set, abrirFuente would return at once.
QCoro::Task<> ReproductorProScreenState::abrirYRestaurarVideo()
{
    if (m_fuentes.isEmpty()) {
        // Ends the waiting state although nothing was opened; the failure card that follows keeps
        // the controls held.
        setListo(true);
        m_fallo->anotar(FalloReproduccion::Motivo::SinFuentes);
        mostrarFallo();
        co_return;
    }
    m_inicioBusqueda = ahora();
    m_fuentesProbadas = 0;
    m_busquedaTerminada = false;
    auto abrir = abrirFuente(0);
    co_await std::move(abrir);
}

// ---------------------------------------------------------------------------
// The search

QCoro::Task<> ReproductorProScreenState::abrirFuente(int indice)
{
    if (m_saliendo || m_busquedaTerminada || !m_engine)
        co_return;
    if (indice < 0 || indice >= m_fuentes.size())
        co_return;
    if (busquedaAgotada()) {
        finalizarBusquedaSinFuente();
        co_return;
    }
    // From here on, coroutines and timers of earlier attempts see a different number and give up.
    const quint64 g = ++m_generacion;
    // The last position reached wins over the one the screen was opened with: a source lost at
    // 2,400,000 ms is followed by another that resumes there, not at the original starting point.
    const qint64 reanudar = m_ultimaPosicion > 0 ? m_ultimaPosicion : m_posicionInicial;
    m_indiceFuente = indice;
    // Counted before the outcome is known, so a source that fails, hangs or is abandoned uses up
    // one of the tries.
    ++m_fuentesProbadas;
    m_posicionReanudar = reanudar;
    m_reanudacionPendiente = reanudar > 0;
    m_abriendo = true;
    m_esperandoArranque = false;
    m_arrancado = false;
    m_fuenteAbierta = false;
    m_fuenteCaida = false;
    m_temporizadorFuente->stop();
    setListo(false);
    Q_EMIT cambiado();
    log::line(QStringLiteral("[VEXTO PLAYER] abriendo fuente %1 de %2").arg(indice + 1).arg(m_fuentes.size()));

    QPointer<ReproductorProScreenState> self(this);
    auto intento = intentarApertura(g, indice, reanudar);
    const Apertura resultado = co_await std::move(intento);
    if (!self)
        co_return;
    if (resultado == Apertura::Lista) {
        if (m_generacion == g)
            m_abriendo = false;
        co_return;
    }
    if (resultado == Apertura::Abandonada || m_generacion != g) {
        if (m_generacion == g)
            m_abriendo = false;
        co_return;
    }

    // The stream failed: let it go and try the next one while the budget lasts.
    log::line(QStringLiteral("[VEXTO PLAYER] la fuente %1 no abrió").arg(indice + 1));
    // Cleared before going on: probarSiguienteFuente returns at once while an opening is in
    // progress.
    m_abriendo = false;
    if (QPointer<MediaEngine> engine = m_engine) {
        auto parar = engine->stop(3000);
        co_await std::move(parar);
    }
    // The stop above was a wait too. The screen may have left or another attempt begun meanwhile,
    // and then the next source is not this one's business.
    if (self && !m_saliendo && m_generacion == g)
        lanzar(probarSiguienteFuente());
}

// Opens the source and brings it to the resume point. Lista means it is loaded and waiting to
// prove that it plays, Fallida asks for the next source, and Abandonada means the attempt is no
// longer current and the caller must do nothing.
QCoro::Task<ReproductorProScreenState::Apertura> ReproductorProScreenState::intentarApertura(quint64 g, int indice,
                                                                                               qint64 reanudar)
{
    QPointer<ReproductorProScreenState> self(this);
    QPointer<MediaEngine> engine = m_engine;
    // self is tested first on purpose: m_generacion is a member and may be read only while the
    // screen exists.
    const auto vigente = [&] { return self && engine && m_generacion == g; };

    // The first attempt meets a fresh engine with nothing to unload.
    if (g > 1) {
        // A stream of this screen was opened before: unload it first.
        auto parar = engine->stop(3000);
        co_await std::move(parar);
        if (!vigente())
            co_return Apertura::Abandonada;
    }

    const qint64 limite = limiteFuente(indice);
    if (tiempoRestanteBusqueda() == 0) {
        m_abriendo = false;
        finalizarBusquedaSinFuente();
        co_return Apertura::Abandonada;
    }
    // The engine takes whole seconds, and gets at least 5: with 12,500 ms left it is told 12, with
    // 3,000 ms left it is told 5. The exact limit is the one given to open.
    const qint64 segundos = qMax<qint64>(5, qMin(limite, tiempoRestanteBusqueda()) / 1000);
    auto espera = engine->setEngineProperty(QStringLiteral("network-timeout"), QString::number(segundos));
    co_await std::move(espera);
    if (!vigente())
        co_return Apertura::Abandonada;
    // Without this the engine refuses to seek in a stream that does not declare itself seekable,
    // and the resume below would have no effect.
    if (reanudar > 0) {
        auto buscable = engine->setEngineProperty(QStringLiteral("force-seekable"), QStringLiteral("yes"));
        co_await std::move(buscable);
        if (!vigente())
            co_return Apertura::Abandonada;
    }

    // Worked out again, because the stop and the property changes above used part of the budget.
    const qint64 plazo = qMin(limite, tiempoRestanteBusqueda());
    if (plazo <= 0)
        co_return Apertura::Fallida;
    const FuenteVideo fuente = m_fuentes.at(indice);
    const qint64 inicioApertura = ahora();
    // A stream that starts at zero needs nothing more; one that resumes gets its play() only after
    // the seek below, so the viewer is not shown the beginning first.
    auto apertura = engine->open(fuente.url, reanudar == 0, fuente.headers, int(plazo));
    const MediaResult abierto = co_await std::move(apertura);
    if (!vigente())
        co_return Apertura::Abandonada;
    if (!abierto.ok) {
        log::line(QStringLiteral("[VEXTO PLAYER] error al abrir: %1").arg(abierto.error));
        // A refusal comes at once; an open that used its whole time got no answer.
        m_fallo->anotar(ahora() - inicioApertura >= plazo ? FalloReproduccion::Motivo::SinRespuesta
                                                          : FalloReproduccion::Motivo::NoAbren);
        co_return Apertura::Fallida;
    }
    m_fuenteAbierta = true;

    auto zoom = configurarZoomDelMotor();
    co_await std::move(zoom);
    if (!vigente())
        co_return Apertura::Abandonada;
    // Detached, as the tracks may be listed only later and the film should not wait for them.
    lanzar(restaurarAudioPreferido(g));

    if (reanudar > 0) {
        // Seek only once the media knows its length, then check where it landed.
        if (engine->duration() <= 0) {
            // Shared by this coroutine and the lambda, so a late signal never meets a destroyed
            // object.
            auto duracion = std::make_shared<Completion>();
            const QMetaObject::Connection c = connect(engine, &MediaEngine::durationChanged, duracion.get(),
                                                      [duracion](qint64 ms) {
                                                          if (ms > 0)
                                                              duracion->complete();
                                                      });
            auto esperaDuracion = duracion->wait(3000);
            co_await std::move(esperaDuracion);
            // Also lets go of the lambda's share of the Completion, which would otherwise keep
            // itself alive through its own connection.
            disconnect(c);
            if (!vigente())
                co_return Apertura::Abandonada;
        }
        // Two tries with a short pause each, since a seek sent just after loading may be lost. A
        // miss is not a failure: vigilarReanudacionEnSegundoPlano goes on checking after this.
        for (int intento = 0; intento < 2; ++intento) {
            engine->seek(reanudar);
            auto pausa = sleepMs(250);
            co_await std::move(pausa);
            if (!vigente())
                co_return Apertura::Abandonada;
            // Whole seconds, cut off: resuming at 600,000 ms, a position of 594,001 is near enough
            // (5) and 594,000 is not (6).
            if (std::abs(engine->position() - reanudar) / 1000 <= 5)
                break;
        }
        // Set to the target before the engine reports it, so a save or a change of source right
        // now keeps the viewer's place.
        m_ultimaPosicion = reanudar;
        engine->play();
    }

    // The subtitle was added to the previous stream; the new one needs it added again.
    if (m_subtituloElegido)
        lanzar(reaplicarSubtitulo(*m_subtituloElegido));
    // The start is measured from here rather than from zero, because a resumed stream already
    // stands at a high position before it has played anything.
    m_posicionAlAbrir = engine->position();
    m_posicionMovimiento = m_posicionAlAbrir;
    m_ultimoMovimiento = ahora();
    // Loaded is not yet playing: m_arrancado waits until alPosicion sees the position advance, and
    // the timer started next limits how long that may take.
    m_esperandoArranque = true;
    iniciarTemporizadorDeFuente(g);
    setListo(true);
    lanzar(vigilarReanudacionEnSegundoPlano(g, reanudar));
    co_return Apertura::Lista;
}

// Gives the loaded source until its own limit or the end of the search budget, whichever comes
// first, to start moving.
void ReproductorProScreenState::iniciarTemporizadorDeFuente(quint64 g)
{
    m_temporizadorFuente->stop();
    const qint64 plazo = qMin(limiteFuente(m_indiceFuente), tiempoRestanteBusqueda());
    // The budget ran out during the opening, so the source counts as one that gave no answer in
    // time.
    if (plazo <= 0) {
        m_fallo->anotar(FalloReproduccion::Motivo::SinRespuesta);
        finalizarBusquedaSinFuente();
        return;
    }
    // A timeout carries no arguments; this number lets the handler tell a timer of an earlier
    // attempt.
    m_generacionTemporizador = g;
    m_temporizadorFuente->start(int(plazo));
}

void ReproductorProScreenState::alTemporizadorFuente()
{
    if (m_generacion != m_generacionTemporizador || m_arrancado || m_abriendo || !m_engine)
        return;
    // Asks the engine itself: a source that has moved far enough is left alone even if alPosicion
    // has not marked it as started.
    if (m_engine->position() < m_posicionAlAbrir + kArranqueMs) {
        log::line(QStringLiteral("[VEXTO PLAYER] la fuente %1 no arrancó a tiempo").arg(m_indiceFuente + 1));
        m_fallo->anotar(FalloReproduccion::Motivo::SinRespuesta);
        lanzar(probarSiguienteFuente());
    }
}

// The common way on from a failed, silent, stalled or lost source. It does nothing while another
// opening runs, so several of these events at once lead to one step forward.
QCoro::Task<> ReproductorProScreenState::probarSiguienteFuente()
{
    if (m_saliendo || m_abriendo || m_busquedaTerminada)
        co_return;
    // The timer belongs to the source being left; it must not fire while the next one opens.
    m_temporizadorFuente->stop();
    m_esperandoArranque = false;
    if (busquedaAgotada()) {
        finalizarBusquedaSinFuente();
        co_return;
    }
    // Goes forwards only. Past the last source the search ends, and starting over from the first
    // is left to reintentar.
    if (m_indiceFuente + 1 < m_fuentes.size()) {
        auto abrir = abrirFuente(m_indiceFuente + 1);
        co_await std::move(abrir);
        co_return;
    }
    finalizarBusquedaSinFuente();
}

// Ends the search whether or not something plays. After it, m_busquedaTerminada blocks abrirFuente
// and silences the watchdog, so a stalled stream is no longer exchanged; calling it again changes
// nothing more.
void ReproductorProScreenState::finalizarBusquedaSinFuente()
{
    m_temporizadorFuente->stop();
    m_esperandoArranque = false;
    // Left set, it would make alPosicion go on ignoring positions well before the resume point.
    m_reanudacionPendiente = false;
    if (!m_busquedaTerminada) {
        m_busquedaTerminada = true;
        log::line(QStringLiteral("[VEXTO PLAYER] búsqueda terminada tras %1 fuente(s)").arg(m_fuentesProbadas));
        setListo(true);
        Q_EMIT cambiado();
        // A stream that started and was not lost plays on, even stalled (its
        // spinner shows); anything else is a failure, and says so.
        if (!m_arrancado || m_fuenteCaida)
            mostrarFallo();
    }
}

void ReproductorProScreenState::mostrarFallo()
{
    if (m_saliendo || m_fallo->visible())
        return;
    log::line(QStringLiteral("[VEXTO PLAYER] no se pudo reproducir: %1").arg(m_fallo->textoMotivo()));
    m_fallo->mostrar();
    // A stream given up without the engine dropping it (it never started)
    // must not go on behind the card.
    if (m_fuenteAbierta && !m_fuenteCaida)
        lanzar(detenerFuente());
}

QCoro::Task<> ReproductorProScreenState::detenerFuente()
{
    // Cleared before the wait, so mostrarFallo does not stop the same source twice.
    m_fuenteAbierta = false;
    QPointer<MediaEngine> engine = m_engine;
    if (!engine)
        co_return;
    auto parar = engine->stop(3000);
    co_await std::move(parar);
}

// Available only from the failure card. m_ultimaPosicion is kept, so the new search resumes where
// the lost stream was.
void ReproductorProScreenState::reintentar()
{
    if (m_saliendo || m_abriendo || !m_fallo->visible())
        return;
    log::line(QStringLiteral("[VEXTO PLAYER] reintentando desde la primera fuente"));
    m_fallo->reiniciar();
    lanzar(abrirYRestaurarVideo());
}

// Keeps an eye on the resume for up to 4 seconds (8 looks, 500 ms apart), because a stream may
// jump back after a seek that seemed to work. Meanwhile m_reanudacionPendiente keeps stray early
// positions out of the progress and the watchdog quiet.
QCoro::Task<> ReproductorProScreenState::vigilarReanudacionEnSegundoPlano(quint64 g, qint64 reanudar)
{
    if (reanudar <= 0) {
        m_reanudacionPendiente = false;
        co_return;
    }
    QPointer<ReproductorProScreenState> self(this);
    int buenas = 0;
    for (int i = 0; i < 8; ++i) {
        auto pausa = sleepMs(500);
        co_await std::move(pausa);
        if (!self)
            co_return;
        if (m_generacion != g || !m_engine)
            break;
        const qint64 p = m_engine->position();
        // Only falling behind matters. Resuming at 600,000 ms, 587,000 is 13 seconds short and is
        // sought again, while 588,000 is accepted; two good looks in a row end the watch.
        if (p < reanudar && (reanudar - p) / 1000 > 12) {
            m_engine->seek(reanudar);
            buenas = 0;
        } else if (++buenas >= 2) {
            break;
        }
    }
    // An attempt that is no longer current must not clear the flag a newer one has set.
    if (self && m_generacion == g)
        m_reanudacionPendiente = false;
}

// ---------------------------------------------------------------------------
// Engine events

void ReproductorProScreenState::alPosicion(qint64 p)
{
    // Until the seek lands, the engine reports positions near the beginning. Taken as real they
    // would overwrite the saved progress: when resuming at 600,000 ms, 3,000 is dropped and
    // 590,000 is accepted. Resume points up to 10,000 ms are not filtered.
    if (m_reanudacionPendiente && m_posicionReanudar > 10000 && p < m_posicionReanudar - 10000)
        return;
    // The proof that the source works: the engine plays and the position has advanced by
    // kArranqueMs since opening. From here its loss counts as a lost connection, and the
    // next-episode card may come up.
    if (m_esperandoArranque && m_engine && m_engine->isPlaying() && p >= m_posicionAlAbrir + kArranqueMs) {
        m_esperandoArranque = false;
        m_arrancado = true;
        m_temporizadorFuente->stop();
        // Subtitles are looked for only after a source has started, so they do not compete with
        // the opening; a change of source does not search again.
        if (!m_temporizadorSubtitulosIniciado) {
            m_temporizadorSubtitulosIniciado = true;
            m_temporizadorSubtitulos->start(3000);
        }
    }
    // Compared with the last position that counted, so small steps add up: two updates of 250 ms
    // make 500 and count as movement, while jitter around one spot does not.
    if (std::abs(p - m_posicionMovimiento) >= 400) {
        m_posicionMovimiento = p;
        m_ultimoMovimiento = ahora();
    }
    // Zero is not kept. An engine being unloaded or reopened reports it, and it would erase the
    // place to resume from.
    if (p > 0) {
        m_ultimaPosicion = p;
        HistorialProgresoService::anotarPosicion(m_contenidoId, p);
    }
    m_posicion = p;
    SesionMediosVexto::instancia()->setPosicion(this, p);
    Q_EMIT posicionCambiada();
    // Started only when idle. Restarting it with each update would postpone the save for as long
    // as the film plays.
    if (!m_temporizadorGuardado->isActive())
        m_temporizadorGuardado->start(kGuardadoMs);
    m_siguiente->alPosicion(p, m_duracion);
}

// Looks for a source that says it plays but no longer moves. Opening, resuming and waiting for the
// start are left out, since a still position is normal there and the start timer has its own
// limit.
void ReproductorProScreenState::alVigilante()
{
    if (m_abriendo || !m_listo || !m_engine || !m_engine->isPlaying())
        return;
    if (m_reanudacionPendiente || m_esperandoArranque || m_busquedaTerminada)
        return;
    // In the last 20 seconds a stall does not bring another source; reopening would take longer
    // than what is left to see.
    if (m_duracion > 0 && m_posicion >= m_duracion - 20000)
        return;
    if (ahora() - m_ultimoMovimiento >= kAtascoMs) {
        log::line(QStringLiteral("[VEXTO PLAYER] la fuente %1 está detenida").arg(m_indiceFuente + 1));
        // Counts from now again, so the next tick does not report the same stall.
        m_ultimoMovimiento = ahora();
        lanzar(probarSiguienteFuente());
    }
}

// Errors during an opening are left to the result of open, which intentarApertura handles; acting
// here as well would skip a source.
void ReproductorProScreenState::alError(const QString &error)
{
    if (m_abriendo || error.trimmed().isEmpty())
        return;
    log::line(QStringLiteral("[VEXTO PLAYER] error del motor: %1").arg(error));
    m_fallo->anotar(m_arrancado ? FalloReproduccion::Motivo::Conexion : FalloReproduccion::Motivo::NoAbren);
    // Tells finalizarBusquedaSinFuente that a stream that had started is gone, so the card appears
    // instead of a picture that stands still.
    m_fuenteCaida = true;
    // After the search nothing replaces the stream: its loss is the end.
    if (m_busquedaTerminada) {
        mostrarFallo();
        return;
    }
    lanzar(probarSiguienteFuente());
}

// A film just ends and stays open. For an episode without a card the screen closes only from the
// last 8 seconds on, from 2,392,000 of 2,400,000 ms, so a stream that breaks off early and reports
// its end does not skip the rest.
void ReproductorProScreenState::alCompletar()
{
    if (!esSerie() || !PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico())
        return;
    // The card counts down to the next episode, or the viewer cancelled it.
    if (m_siguiente->alTerminar())
        return;
    // No card (the series page named no next episode): the page looks for one itself.
    if (m_duracion > 0 && m_posicion >= m_duracion - 8000 && !m_saliendo)
        cerrarParaReproducirSiguiente();
}

void ReproductorProScreenState::alVisibilidadVentana(QWindow::Visibility visibilidad)
{
    // Desktop Qt never reports the application as hidden or suspended: there a
    // minimised window is what sends the player to the background. It pauses
    // the same way and does not resume by itself.
    if (visibilidad != QWindow::Minimized || !m_iniciado)
        return;
    lanzar(guardarProgresoActual());
    if (m_engine)
        m_engine->pause();
}

void ReproductorProScreenState::alEstadoAplicacion(Qt::ApplicationState estado)
{
    if (estado == Qt::ApplicationInactive || estado == Qt::ApplicationSuspended || estado == Qt::ApplicationHidden)
        lanzar(guardarProgresoActual());
    // Sent to the background: the picture stops; the viewer resumes it. (Losing
    // the focus to another window on the desktop is only "inactive".)
    if ((estado == Qt::ApplicationSuspended || estado == Qt::ApplicationHidden) && m_engine)
        m_engine->pause();
}

// ---------------------------------------------------------------------------
// Progress and exits

QCoro::Task<> ReproductorProScreenState::guardarProgresoActual()
{
    // m_posicion can fall back to zero while a source is being replaced; m_ultimaPosicion keeps
    // the last real one.
    const qint64 posicion = m_ultimaPosicion > 0 ? m_ultimaPosicion : m_posicion;
    if (posicion <= 0)
        co_return;
    // Copies: the screen may be disposed while the write runs.
    const qint64 id = m_contenidoId;
    if (m_duracion == 0 || posicion < m_duracion - 30000) {
        auto guardar = HistorialProgresoService::guardar(id, posicion, m_duracion);
        co_await std::move(guardar);
    } else if (esSerie()) {
        // Watched to its end: the series page offers the one after it.
        auto terminar = HistorialProgresoService::terminar(id);
        co_await std::move(terminar);
    } else {
        auto eliminar = HistorialProgresoService::eliminar(id);
        co_await std::move(eliminar);
    }
}

// The steps shared by the ways out, run once. m_saliendo is set before anything else because the
// calls that follow emit signals, and their handlers must already see that the screen is leaving.
void ReproductorProScreenState::iniciarSalidaDelReproductor()
{
    if (m_saliendo)
        return;
    m_saliendo = true;
    actualizarImagen();
    m_siguiente->ocultar();
    m_mapaTeclas->cerrar();
    m_tiempo->guardarPendiente();
    SesionMediosVexto::instancia()->soltar(this);
    // Abandons an opening still under way: at its next check it finds another number and stops.
    ++m_generacion;
    m_temporizadorFuente->stop();
    m_vigilante->stop();
    lanzar(guardarProgresoActual());
    if (m_engine)
        m_engine->pause();
    if (m_pantallaCompleta) {
        // Cleared first, so the destructor does not change the window's state a second time.
        m_pantallaCompleta = false;
        establecerPantallaCompleta(false);
        Q_EMIT cambiado();
    }
}

void ReproductorProScreenState::cerrarReproductor()
{
    if (m_saliendo)
        return;
    iniciarSalidaDelReproductor();
    // The argument says whether the next episode is wanted: false here, true from
    // cerrarParaReproducirSiguiente.
    Q_EMIT cerrar(false);
}

// For an exit already decided elsewhere: it does the leaving steps without emitting cerrar, and
// the answer is always that the exit may go on.
bool ReproductorProScreenState::prepararSalidaDelReproductor()
{
    iniciarSalidaDelReproductor();
    return true;
}

void ReproductorProScreenState::cerrarParaReproducirSiguiente()
{
    iniciarSalidaDelReproductor();
    Q_EMIT cerrar(true);
}

// ---------------------------------------------------------------------------
// Transport, volume, full screen, keys

void ReproductorProScreenState::alternarReproduccion()
{
    if (!m_engine)
        return;
    if (m_reproduciendo)
        m_engine->pause();
    else
        m_engine->play();
}

// Keeps the target inside the film: going back 10 seconds from 4,000 ms gives -6,000 and ends at
// 0. While the length is unknown only the lower end is checked. The session is told it is a jump,
// not normal progress.
void ReproductorProScreenState::seekLimitado(qint64 ms)
{
    if (!m_engine)
        return;
    ms = qMax<qint64>(0, ms);
    if (m_duracion > 0)
        ms = qMin(ms, m_duracion);
    m_engine->seek(ms);
    SesionMediosVexto::instancia()->setPosicion(this, ms, true);
}

QString ReproductorProScreenState::formatearTiempo(double ms)
{
    return vexto::formatearTiempo(qint64(ms));
}

void ReproductorProScreenState::retroceder10() { seekLimitado(m_posicion - 10000); }

void ReproductorProScreenState::avanzar10() { seekLimitado(m_posicion + 10000); }

void ReproductorProScreenState::buscar(double ms)
{
    if (m_engine)
        m_engine->seek(qMax<qint64>(0, qint64(ms)));
}

// Takes the starting level from the engine, limited to 0..100, and sets it back, so the control
// and the sound begin in agreement.
QCoro::Task<> ReproductorProScreenState::inicializarVolumenSistema()
{
    if (!m_engine)
        co_return;
    m_volumen = qBound(0, m_engine->volume(), 100);
    m_engine->setVolume(int(m_volumen));
    Q_EMIT cambiado();
}

// m_volumen keeps the fraction while the engine gets a whole number: 62.6 stays 62.6 here and
// plays at 63, so a slow drag does not lose its small steps. It emits nothing; callers do.
void ReproductorProScreenState::solicitarVolumenSistema(double volumen)
{
    m_volumen = qBound(0.0, volumen, 100.0);
    if (m_engine)
        m_engine->setVolume(int(std::lround(m_volumen)));
}

void ReproductorProScreenState::establecerVolumen(double volumen)
{
    m_volumen = qBound(0.0, volumen, 100.0);
    Q_EMIT cambiado();
    solicitarVolumenSistema(m_volumen);
}

// Mute is a volume of zero, with the old level remembered: 35 goes to 0 and back to 35. If the
// volume was already zero with nothing remembered, it comes back at 100.
void ReproductorProScreenState::alternarSilencio()
{
    if (m_volumen > 0) {
        m_volumenAntesDeSilencio = m_volumen;
        establecerVolumen(0.0);
    } else {
        establecerVolumen(m_volumenAntesDeSilencio > 0 ? m_volumenAntesDeSilencio : 100.0);
    }
}

void ReproductorProScreenState::establecerPantallaCompleta(bool activa)
{
    if (!m_ventana)
        return;
    // Full screen replaces the window's state: leaving it goes back to what
    // the window was, so a maximised window stays maximised.
    if (activa) {
        // Noted only on the way in. Asking again while already in full screen would record the
        // wrong state to go back to.
        if (m_ventana->visibility() != QWindow::FullScreen)
            m_maximizadaAntesDePantallaCompleta = m_ventana->windowStates().testFlag(Qt::WindowMaximized);
        m_ventana->showFullScreen();
    } else if (m_maximizadaAntesDePantallaCompleta) {
        m_ventana->showMaximized();
    } else {
        m_ventana->showNormal();
    }
}

void ReproductorProScreenState::alternarPantallaCompleta()
{
    if (!m_ventana)
        return;
    // Reads the window rather than m_pantallaCompleta, since the window system can change full
    // screen without this screen.
    const bool nueva = m_ventana->visibility() != QWindow::FullScreen;
    establecerPantallaCompleta(nueva);
    m_pantallaCompleta = nueva;
    Q_EMIT cambiado();
}

// Keys pass through layers: key map, track dialog, failure card, media keys, focused control, and
// then the player's own keys. The first three swallow whatever they do not use. True means the key
// was consumed.
bool ReproductorProScreenState::manejarTeclaReproductor(int tecla, int modificadores)
{
    // The key map is modal too; "?" or Escape closes it.
    if (m_mapaTeclas->visible()) {
        if (tecla == Qt::Key_Escape || tecla == Qt::Key_Question)
            m_mapaTeclas->cerrar();
        return true;
    }
    // A track dialog is modal: the film hears nothing while it is open.
    if (selectorAbierto()) {
        // Index -1 closes the dialog without choosing.
        if (tecla == Qt::Key_Escape) {
            if (!m_selectorAudio.isEmpty())
                elegirAudio(-1);
            if (!m_selectorSubtitulos.isEmpty())
                elegirSubtitulo(-1);
        }
        return true;
    }
    // The failure card: Escape goes back, Enter tries again. (The card's
    // buttons take the keys first while it has the focus.)
    if (m_fallo->visible()) {
        if (tecla == Qt::Key_Escape)
            cerrarReproductor();
        else if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
            reintentar();
        return true;
    }
    // While a source is opening the key is left to whoever handles it next, so Escape is not lost
    // here.
    if (!m_listo)
        return false;
    if (SesionMediosVexto::instancia()->manejarTecla(tecla)) {
        m_visibilidad->prolongar();
        return true;
    }
    // Before the player's own keys: with a control focused, arrows, Enter and Space belong to that
    // control.
    if (m_foco->manejarTecla(tecla))
        return true;
    const auto volumen = [this] { m_indicacion->mostrarVolumen(m_volumen); };
    switch (tecla) {
    case Qt::Key_Space: {
        // Read before the toggle, because playingChanged may update m_reproduciendo at any moment
        // after it.
        const bool pausa = m_reproduciendo;
        alternarReproduccion();
        responderTecla([this, pausa] { m_indicacion->mostrarReproduccion(!pausa); });
        return true;
    }
    case Qt::Key_M:
        alternarSilencio();
        responderTecla(volumen);
        return true;
    case Qt::Key_Right:
        avanzar10();
        responderTecla([this] { m_indicacion->mostrarSalto(10); });
        return true;
    case Qt::Key_Left:
        retroceder10();
        responderTecla([this] { m_indicacion->mostrarSalto(-10); });
        return true;
    case Qt::Key_Up:
        establecerVolumen(m_volumen + 5);
        responderTecla(volumen);
        return true;
    case Qt::Key_Down:
        establecerVolumen(m_volumen - 5);
        responderTecla(volumen);
        return true;
    case Qt::Key_V:
        // Answered on screen once the engine has done it.
        alternarSubtitulos();
        return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        tecla == Qt::Key_BracketLeft ? m_tiempo->bajarVelocidad() : m_tiempo->subirVelocidad();
        responderTecla([this] { m_indicacion->mostrarVelocidad(m_tiempo->velocidad()); });
        return true;
    case Qt::Key_G:
    case Qt::Key_H: {
        // G earlier, H later, by 100 ms, with Shift by 1 s. Without a
        // subtitle shown there is nothing to move: the controls come back.
        const qint64 paso = (modificadores & Qt::ShiftModifier) ? TiempoReproduccion::kPasoSubtitulosLargoMs
                                                                : TiempoReproduccion::kPasoSubtitulosMs;
        // Leaving the switch here leads to mostrar() and then to the default case of the second
        // switch, so the key is reported as not used.
        if (!m_tiempo->moverRetrasoSubtitulos(tecla == Qt::Key_G ? -paso : paso))
            break;
        responderTecla([this] { m_indicacion->mostrarRetrasoSubtitulos(m_tiempo->retrasoSubtitulosMs()); });
        return true;
    }
    default:
        break;
    }
    // Every other key brings the controls back.
    m_visibilidad->mostrar();
    // The keys handled here show the controls first, unlike those above, which answer in the
    // middle of the picture when the controls are hidden.
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With the next episode announced, Enter starts it (Escape cancels it).
        if (m_siguiente->visible())
            m_siguiente->verAhora();
        return true;
    case Qt::Key_A:
        mostrarSelectorAudio();
        return true;
    case Qt::Key_S:
        mostrarSelectorSubtitulos();
        return true;
    case Qt::Key_Question:
        m_mapaTeclas->mostrar();
        return true;
    case Qt::Key_F:
        alternarPantallaCompleta();
        return true;
    // Undoes one thing at a time: first the next-episode card, then full screen, and only then the
    // player itself.
    case Qt::Key_Escape:
        if (m_siguiente->visible()) {
            m_siguiente->cancelar();
        } else if (m_pantallaCompleta) {
            m_pantallaCompleta = false;
            establecerPantallaCompleta(false);
            Q_EMIT cambiado();
        } else {
            cerrarReproductor();
        }
        return true;
    default:
        return false;
    }
}

// Gives the keyboard the same effects as the pointer. Using a focused control also shows the
// controls again, so they do not hide while someone moves among them.
void ReproductorProScreenState::prepararFoco()
{
    using C = FocoControles::Control;
    connect(m_foco, &FocoControles::usado, m_visibilidad, &VisibilidadControles::mostrar);
    // What a click on each control does; a bar has nothing to press, so
    // Enter and Space play or pause there, as on the picture.
    const std::pair<C, std::function<void()>> acciones[] = {
        {C::Volver, [this] { cerrarReproductor(); }},
        {C::Audio, [this] { mostrarSelectorAudio(); }},
        {C::Subtitulos, [this] { mostrarSelectorSubtitulos(); }},
        {C::Silencio, [this] { alternarSilencio(); }},
        {C::Volumen, [this] { alternarReproduccion(); }},
        {C::Velocidad, [this] { m_tiempo->siguienteVelocidad(); }},
        {C::PantallaCompleta, [this] { alternarPantallaCompleta(); }},
        {C::MapaTeclas, [this] { m_mapaTeclas->mostrar(); }},
        {C::Retroceder, [this] { retroceder10(); }},
        {C::ReproducirPausar, [this] { alternarReproduccion(); }},
        {C::Avanzar, [this] { avanzar10(); }},
        {C::VerAhora, [this] { m_siguiente->verAhora(); }},
        {C::Cancelar, [this] { m_siguiente->cancelar(); }},
        {C::Busqueda, [this] { alternarReproduccion(); }},
    };
    for (const auto &[control, accion] : acciones)
        m_foco->setAccion(control, accion);
    // Only the sign of the step counts for the seek bar, ten seconds either way; the volume bar
    // moves 5 points for each unit of the step.
    m_foco->setAjuste(C::Busqueda, Qt::Horizontal, [this](int paso) { paso > 0 ? avanzar10() : retroceder10(); });
    m_foco->setAjuste(C::Volumen, Qt::Vertical, [this](int paso) { establecerVolumen(m_volumen + 5 * paso); });
}

// Reached from the dialogs' signal and from the key map's. Both share one hold, so closing one
// cannot let the controls hide while the other is open.
void ReproductorProScreenState::actualizarRetencionDialogo()
{
    m_visibilidad->retener(VisibilidadControles::Dialogo, selectorAbierto() || m_mapaTeclas->visible());
}

void ReproductorProScreenState::responderTecla(const std::function<void()> &mostrarIndicacion)
{
    // Hidden controls stay hidden: the answer shows in the middle instead.
    if (m_visibilidad->visibles())
        m_visibilidad->prolongar();
    else
        mostrarIndicacion();
}

// ---------------------------------------------------------------------------
// Picture

QCoro::Task<> ReproductorProScreenState::configurarZoomDelMotor()
{
    QPointer<MediaEngine> engine = m_engine;
    if (!engine)
        co_return;
    const QString cero = QStringLiteral("0.0");
    auto panscan = engine->setEngineProperty(QStringLiteral("panscan"), cero);
    co_await std::move(panscan);
    if (!engine)
        co_return;
    auto zoom = engine->setEngineProperty(QStringLiteral("video-zoom"), cero);
    co_await std::move(zoom);
    if (!engine)
        co_return;
    auto panX = engine->setEngineProperty(QStringLiteral("video-pan-x"), cero);
    const MediaResult x = co_await std::move(panX);
    if (!engine || !x.ok)
        co_return;
    auto panY = engine->setEngineProperty(QStringLiteral("video-pan-y"), cero);
    co_await std::move(panY);
}

void ReproductorProScreenState::aplicarModoRelleno(bool activo)
{
    if (m_modoRelleno == activo)
        return;
    m_modoRelleno = activo;
    Q_EMIT cambiado();
    // The engine gets the same neutral values in both modes; what differs is m_modoRelleno,
    // announced just before.
    lanzar(configurarZoomDelMotor());
}

void ReproductorProScreenState::iniciarZoomVideo()
{
    m_zoomActivo = false;
    m_escalaZoom = 1.0;
}

void ReproductorProScreenState::actualizarZoomVideo(double escala)
{
    // Less than 2.5 % is the trembling of two resting fingers, not a pinch.
    if (!m_listo || std::abs(escala - 1.0) < 0.025)
        return;
    m_zoomActivo = true;
    m_escalaZoom = escala;
    // Between 0.93 and 1.07 the mode stays as it is, so a pinch that hovers around its starting
    // size does not flip back and forth: 1.05 is noted but changes nothing.
    if (escala >= 1.07)
        aplicarModoRelleno(true);
    else if (escala <= 0.93)
        aplicarModoRelleno(false);
}

void ReproductorProScreenState::terminarZoomVideo()
{
    if (!m_zoomActivo)
        return;
    m_zoomActivo = false;
    m_escalaZoom = 1.0;
}

void ReproductorProScreenState::iniciarAjustePantalla(int puntero, double x, double y, double ancho, double alto)
{
    if (!m_listo)
        return;
    ++m_punterosActivos;
    // The top and bottom 16 % are left out: with a height of 1000 a drag must begin between 160
    // and 840.
    if (m_punterosActivos != 1 || y < 0.16 * alto || y > 0.84 * alto) {
        // A second finger (a pinch) or a start near the edges: no adjustment.
        m_punteroAjuste.reset();
        m_inicioAjuste.reset();
        return;
    }
    m_punteroAjuste = puntero;
    m_inicioAjuste = QPointF(x, y);
    // The left half adjusts brightness and the right half volume, decided by where the drag
    // starts; crossing the middle later does not switch.
    m_ajustandoBrillo = x < ancho / 2;
    // Movement is measured against this value, so going back to the starting point restores it
    // exactly.
    m_valorInicialAjuste = m_ajustandoBrillo ? m_brillo : m_volumen;
}

void ReproductorProScreenState::actualizarAjustePantalla(int puntero, double x, double y, double, double alto)
{
    if (!m_listo || m_punterosActivos != 1 || m_punteroAjuste != puntero || !m_inicioAjuste || alto <= 0)
        return;
    const double dx = x - m_inicioAjuste->x();
    const double dy = y - m_inicioAjuste->y();
    // Asks for 8 pixels and for more vertical than horizontal movement, so a tap or a sideways
    // swipe changes nothing.
    if (std::abs(dy) < 8 || std::abs(dy) <= std::abs(dx))
        return;
    // The label must not vanish under a finger that is still moving; terminarAjustePantalla starts
    // the timer again.
    m_temporizadorIndicador->stop();
    // Upwards is positive. Dragging up 200 of 1000 pixels gives 0.2: volume 50 becomes 70, and
    // brightness 1.0 becomes 1.23, kept within 0.35 and 1.5.
    const double n = -dy / alto;
    if (m_ajustandoBrillo) {
        m_brillo = qBound(0.35, m_valorInicialAjuste + 1.15 * n, 1.5);
        m_indicadorAjuste = QStringLiteral("Brillo %1%").arg(std::lround(100 * m_brillo));
    } else {
        const double v = qBound(0.0, m_valorInicialAjuste + 100 * n, 100.0);
        m_volumen = v;
        m_indicadorAjuste = QStringLiteral("Volumen %1%").arg(std::lround(v));
        solicitarVolumenSistema(v);
    }
    Q_EMIT cambiado();
}

void ReproductorProScreenState::terminarAjustePantalla(int puntero)
{
    // A finger put down while no source was ready was not counted, yet its release arrives here;
    // the count must not go below zero.
    if (m_punterosActivos > 0)
        --m_punterosActivos;
    if (m_punteroAjuste == puntero) {
        m_punteroAjuste.reset();
        m_inicioAjuste.reset();
        programarOcultarIndicador();
    }
    // With the last finger gone nothing may stay half adjusted, whichever finger began it, so a
    // label left over is hidden too.
    if (m_punterosActivos == 0) {
        m_punteroAjuste.reset();
        m_inicioAjuste.reset();
        if (!m_indicadorAjuste.isEmpty())
            programarOcultarIndicador();
    }
}

void ReproductorProScreenState::programarOcultarIndicador()
{
    m_temporizadorIndicador->stop();
    m_temporizadorIndicador->start(kIndicadorMs);
}

// ---------------------------------------------------------------------------
// Audio and subtitles

QCoro::Task<> ReproductorProScreenState::restaurarAudioPreferido(quint64 g)
{
    const std::optional<QString> guardado = PreferenciasReproduccionPerfilService::audioPara(m_contenidoId);
    if (!guardado || guardado->isEmpty())
        co_return;
    QPointer<ReproductorProScreenState> self(this);
    for (int intento = 0; intento < 10; ++intento) {
        if (!self || m_generacion != g || !m_engine)
            co_return;
        for (const MediaTrack &pista : m_engine->audioTracks()) {
            if (normalizarCodigoIdioma(pista.language) == *guardado) {
                auto elegir = m_engine->selectAudioTrack(pista.id);
                co_await std::move(elegir);
                co_return;
            }
        }
        auto pausa = sleepMs(350);
        co_await std::move(pausa);
    }
}

void ReproductorProScreenState::mostrarSelectorAudio()
{
    if (!m_engine || m_engine->audioTracks().isEmpty())
        return;
    // A copy, so the index chosen later refers to the list shown even if the engine's tracks
    // change while the dialog is open.
    m_pistasSelector = m_engine->audioTracks();
    // The track playing is marked; when the engine does not say which one
    // it is, the first of the language remembered for the title.
    qsizetype marcada = -1;
    for (qsizetype i = 0; i < m_pistasSelector.size() && marcada < 0; ++i) {
        if (m_pistasSelector.at(i).selected)
            marcada = i;
    }
    const std::optional<QString> guardado = PreferenciasReproduccionPerfilService::audioPara(m_contenidoId);
    for (qsizetype i = 0; i < m_pistasSelector.size() && marcada < 0 && guardado && !guardado->isEmpty(); ++i) {
        if (normalizarCodigoIdioma(m_pistasSelector.at(i).language) == *guardado)
            marcada = i;
    }
    QStringList etiquetas, titulos;
    for (const MediaTrack &pista : std::as_const(m_pistasSelector)) {
        etiquetas << QStringLiteral("Audio: ") + nombreIdioma(pista.language);
        titulos << pista.title;
    }
    const QStringList detalles = detallesDistintivos(etiquetas, titulos);
    m_selectorAudio.clear();
    for (qsizetype i = 0; i < etiquetas.size(); ++i) {
        m_selectorAudio.append(QVariantMap{
            {QStringLiteral("etiqueta"), etiquetas.at(i)},
            {QStringLiteral("detalle"), detalles.at(i)},
            {QStringLiteral("marcado"), i == marcada},
        });
    }
    Q_EMIT selectoresCambiados();
}

void ReproductorProScreenState::elegirAudio(int indice)
{
    // Taken out of the member before the signal, so the dialog is already closed for whoever
    // reacts to it and the choice is still at hand.
    const QList<MediaTrack> pistas = std::exchange(m_pistasSelector, {});
    m_selectorAudio.clear();
    Q_EMIT selectoresCambiados();
    if (indice < 0 || indice >= pistas.size())
        return;
    lanzar(seleccionarAudio(pistas.at(indice)));
}

// The track comes by value, as the caller's list is gone by the time the engine answers. The
// language is remembered only once the engine has accepted the track, and not when it has no
// usable code.
QCoro::Task<> ReproductorProScreenState::seleccionarAudio(MediaTrack pista)
{
    QPointer<ReproductorProScreenState> self(this);
    if (!m_engine)
        co_return;
    auto elegir = m_engine->selectAudioTrack(pista.id);
    const MediaResult r = co_await std::move(elegir);
    if (!self || !r.ok)
        co_return;
    const QString codigo = normalizarCodigoIdioma(pista.language);
    if (!codigo.isEmpty()) {
        auto guardar = PreferenciasReproduccionPerfilService::guardarAudio(m_contenidoId, codigo);
        co_await std::move(guardar);
    }
}

// The shared task stays valid after it finishes, so the timer, the V key and the dialog all use
// one single search.
void ReproductorProScreenState::iniciarCargaSubtitulos()
{
    if (m_cargaSubtitulos.isValid())
        return;
    m_cargaSubtitulos = SharedTask<bool>::start(cargarSubtitulos());
}

QCoro::Task<> ReproductorProScreenState::cargarSubtitulosOpenSubtitles()
{
    iniciarCargaSubtitulos();
    // A copy of its own keeps the task alive during the wait even if the screen goes.
    const SharedTask<bool> carga = m_cargaSubtitulos;
    auto espera = carga.result();
    co_await std::move(espera);
}

// Asks the subtitle service, checks the language of some results and stores the list. A failed
// request ends with an empty list that also counts as loaded, so it is not repeated for this
// screen.
QCoro::Task<bool> ReproductorProScreenState::cargarSubtitulos()
{
    if (m_subtitulosCargados)
        co_return true;
    QPointer<ReproductorProScreenState> self(this);
    const bool serie = esSerie() && m_temporada && m_episodio;
    // An episode is named by series, season and episode joined by colons, as in "id:2:5" for
    // season 2, episode 5; the colons are percent-encoded in the address. Without both numbers the
    // plain identifier is used.
    const QString id = serie ? QStringLiteral("%1:%2:%3").arg(m_imdbId).arg(*m_temporada).arg(*m_episodio) : m_imdbId;
    const QString tipo = esSerie() ? QStringLiteral("series") : QStringLiteral("movie");
    QString base = Settings::current().openSubtitlesBase;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QUrl url(base + QStringLiteral("subtitles/%1/%2.json").arg(tipo, QString::fromUtf8(QUrl::toPercentEncoding(id))));

    QList<SubtituloExterno> pistas;
    auto pedido = Http::get(url, {}, 10000);
    const HttpResponse respuesta = co_await std::move(pedido);
    if (respuesta.ok() && respuesta.status == 200) {
        // The lambda takes its own copy of the body, because reading it may happen on another
        // thread.
        auto lectura = runOffThreadIfLarge(respuesta.body.size(),
                                           [cuerpo = respuesta.body] { return subtitulosDeRespuesta(cuerpo); });
        const QList<SubtituloOfrecido> ofrecidos = co_await std::move(lectura);
        if (!ofrecidos.isEmpty()) {
            struct Entrada {
                QString url;
                QString declarado;
                std::optional<QCoro::Task<QString>> verificacion;
            };
            std::vector<Entrada> entradas;
            int espanolas = 0;
            for (const SubtituloOfrecido &o : ofrecidos) {
                Entrada entrada{o.url, o.idioma, std::nullopt};
                // Only the first Spanish-declared ones are checked, all at once.
                if (codigoDeclaradoEspanol(o.idioma) && espanolas++ < 6)
                    entrada.verificacion.emplace(verificarIdiomaSubtitulo(o.idioma, o.url));
                entradas.push_back(std::move(entrada));
            }
            // The checks are already running; waiting for them in list order keeps the service's
            // order and takes about as long as the slowest one.
            for (Entrada &e : entradas) {
                QString final = e.declarado;
                if (e.verificacion)
                    final = co_await std::move(*e.verificacion);
                pistas.append(SubtituloExterno{e.url, nombreIdioma(final), final});
            }
        }
    }
    // The list is built in locals up to here, so nothing touches the screen before this check.
    if (!self)
        co_return false;
    m_subtitulosCargados = true;
    m_subtitulosExternos = pistas;
    log::line(QStringLiteral("[VEXTO PLAYER] subtítulos externos: %1").arg(pistas.size()));
    Q_EMIT cambiado();
    // The remembered choice can be applied only now that the list exists.
    lanzar(restaurarSubtituloPreferido());
    co_return true;
}

QCoro::Task<> ReproductorProScreenState::restaurarSubtituloPreferido()
{
    const std::optional<QString> guardado = PreferenciasReproduccionPerfilService::subtituloPara(m_contenidoId);
    if (!guardado || guardado->isEmpty() || !m_engine)
        co_return;
    QPointer<ReproductorProScreenState> self(this);
    // "none" records that the viewer turned subtitles off, which differs from having no choice
    // stored: then nothing is touched.
    if (*guardado == QLatin1String("none")) {
        auto apagar = m_engine->disableSubtitles();
        co_await std::move(apagar);
        if (self)
            setSubtituloElegido(std::nullopt);
        co_return;
    }
    // Only the first subtitle in the remembered language is tried; if it does not load, none is
    // marked as chosen.
    for (const SubtituloExterno &pista : m_subtitulosExternos) {
        if (normalizarCodigoIdioma(pista.idioma) != *guardado)
            continue;
        auto cargar = m_engine->addSubtitle(pista.url, pista.titulo, pista.idioma);
        const MediaResult r = co_await std::move(cargar);
        if (self && r.ok)
            setSubtituloElegido(pista);
        co_return;
    }
}

void ReproductorProScreenState::setSubtituloElegido(std::optional<SubtituloExterno> pista)
{
    // Kept when subtitles are turned off, so V can bring back the same one rather than just the
    // same language.
    if (pista)
        m_ultimoSubtitulo = pista;
    // Its remembered delay follows the subtitle, whichever way it was chosen.
    m_tiempo->subtituloElegido(pista ? pista->url : QString());
    // After the delay, not before it: a repeated choice needs no signal, but m_tiempo decides for
    // itself whether anything changed.
    if (m_subtituloElegido == pista)
        return;
    m_subtituloElegido = std::move(pista);
    Q_EMIT cambiado();
}

void ReproductorProScreenState::setElevacionSubtitulos(double parte)
{
    m_ajustesMotor->setElevacionSubtitulos(parte);
}

void ReproductorProScreenState::alternarSubtitulos() { lanzar(alternarSubtitulosTarea(!subtitulosActivos())); }

// Turning on waits for the list and then prefers the subtitle last shown, next the first in the
// remembered language, and finally the first of the list. With no subtitles found it ends without
// an answer on screen.
QCoro::Task<> ReproductorProScreenState::alternarSubtitulosTarea(bool mostrar)
{
    QPointer<ReproductorProScreenState> self(this);
    std::optional<SubtituloExterno> pista;
    if (mostrar) {
        auto carga = cargarSubtitulosOpenSubtitles();
        co_await std::move(carga);
        if (!self || m_subtitulosExternos.isEmpty())
            co_return;
        const std::optional<QString> guardado = PreferenciasReproduccionPerfilService::subtituloPara(m_contenidoId);
        for (const SubtituloExterno &s : std::as_const(m_subtitulosExternos)) {
            // Ends the loop and replaces a language match found earlier, so the last one shown
            // wins wherever it stands in the list.
            if (m_ultimoSubtitulo && s.url == m_ultimoSubtitulo->url) {
                pista = s;
                break;
            }
            if (!pista && guardado && normalizarCodigoIdioma(s.idioma) == *guardado)
                pista = s;
        }
        if (!pista)
            pista = m_subtitulosExternos.constFirst();
    }
    auto elegir = seleccionarSubtitulo(pista);
    co_await std::move(elegir);
    // The engine may have refused; the answer appears only when subtitles really ended up as
    // asked.
    if (self && subtitulosActivos() == mostrar)
        responderTecla([this, mostrar] { m_indicacion->mostrarSubtitulos(mostrar); });
}

// Restores the subtitle in the engine after a change of source. The choice, its delay and the
// stored preference stay as they are, so the result is not needed.
QCoro::Task<> ReproductorProScreenState::reaplicarSubtitulo(SubtituloExterno pista)
{
    if (!m_engine)
        co_return;
    auto cargar = m_engine->addSubtitle(pista.url, pista.titulo, pista.idioma);
    co_await std::move(cargar);
}

void ReproductorProScreenState::mostrarSelectorSubtitulos()
{
    lanzar(abrirSelectorSubtitulos());
}

QCoro::Task<> ReproductorProScreenState::abrirSelectorSubtitulos()
{
    QPointer<ReproductorProScreenState> self(this);
    auto carga = cargarSubtitulosOpenSubtitles();
    co_await std::move(carga);
    if (!self || m_subtitulosExternos.isEmpty())
        co_return;
    // The subtitle shown is marked, or the off entry while none is.
    m_opcionesSubtitulos = {std::nullopt};
    QStringList etiquetas{QStringLiteral("Desactivar subtítulos")};
    for (const SubtituloExterno &pista : std::as_const(m_subtitulosExternos)) {
        m_opcionesSubtitulos.append(pista);
        etiquetas << nombreIdioma(pista.idioma);
    }
    const QStringList detalles = detallesDistintivos(etiquetas);
    m_selectorSubtitulos.clear();
    for (qsizetype i = 0; i < etiquetas.size(); ++i) {
        const std::optional<SubtituloExterno> &opcion = m_opcionesSubtitulos.at(i);
        // Compared by address, since several subtitles can share one language.
        const bool marcado = opcion ? m_subtituloElegido && m_subtituloElegido->url == opcion->url
                                    : !m_subtituloElegido.has_value();
        m_selectorSubtitulos.append(QVariantMap{{QStringLiteral("etiqueta"), etiquetas.at(i)},
                                                {QStringLiteral("detalle"), detalles.at(i)},
                                                {QStringLiteral("marcado"), marcado}});
    }
    Q_EMIT selectoresCambiados();
}

void ReproductorProScreenState::elegirSubtitulo(int indice)
{
    const auto opciones = std::exchange(m_opcionesSubtitulos, {});
    m_selectorSubtitulos.clear();
    Q_EMIT selectoresCambiados();
    if (indice < 0 || indice >= opciones.size())
        return;
    lanzar(seleccionarSubtitulo(opciones.at(indice)));
}

// Loads the subtitle, or turns subtitles off when pista is empty. Choice and preference change
// only after the engine has accepted, so a subtitle that fails to load leaves the previous one
// marked.
QCoro::Task<> ReproductorProScreenState::seleccionarSubtitulo(std::optional<SubtituloExterno> pista)
{
    QPointer<ReproductorProScreenState> self(this);
    if (!m_engine)
        co_return;
    MediaResult r;
    if (pista) {
        auto cargar = m_engine->addSubtitle(pista->url, pista->titulo, pista->idioma);
        r = co_await std::move(cargar);
    } else {
        auto apagar = m_engine->disableSubtitles();
        r = co_await std::move(apagar);
    }
    if (!self || !r.ok)
        co_return;
    setSubtituloElegido(pista);
    // The language is stored, not the address, so a later visit picks the first subtitle of that
    // language.
    const QString valor = pista ? normalizarCodigoIdioma(pista->idioma) : QStringLiteral("none");
    auto guardar = PreferenciasReproduccionPerfilService::guardarSubtitulo(m_contenidoId, valor);
    co_await std::move(guardar);
}

} // namespace vexto
