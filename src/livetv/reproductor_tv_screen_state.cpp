/*
 * Plays one live channel: it opens the channel's sources in order until one starts, and moves to
 * the next when the current one errors or stays buffering too long. iniciar() creates the engine
 * and has to run before anything can play; the window and the zapping object are read there, so
 * they belong before it. Opening runs in coroutines that share m_generacion: a newer open or a
 * final stop raises it, and an older coroutine that wakes to a different number quits without
 * touching the state. User actions, engine signals and timers change members and then emit
 * cambiado().
 */
#include "reproductor_tv_screen_state.h"

#include "mpris.h"

#include "async.h"
#include "clock.h"
#include "guia_tv_en_memoria.h"
#include "log.h"
#include "modelo_guia.h"
#include "screensaver.h"
#include "tv_screen_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace vexto {

namespace {

// For plain slots and callbacks, which cannot co_await: the coroutine runs on by itself and the
// text passed to the callback is dropped.
void lanzar(QCoro::Task<> tarea)
{
    startDetached(std::move(tarea), [](const QString &) {});
}

MediaHeaders headersDe(const FuenteTv &fuente)
{
    MediaHeaders headers;
    for (const auto &[k, v] : fuente.headers)
        headers.append({QString::fromStdString(k), QString::fromStdString(v)});
    return headers;
}

} // namespace

// Only timers and the programme's wiring are set up here; the engine waits for iniciar(). Now and
// next are therefore worked out even before playback, on a channel change, a guide change or the
// guide timer.
ReproductorTvScreenState::ReproductorTvScreenState(QObject *parent)
    : QObject(parent)
    , m_temporizadorControles(new Timer(this))
    , m_temporizadorBuffering(new Timer(this))
    , m_temporizadorIndicador(new Timer(this))
    , m_temporizadorGuia(new Timer(this))
{
    connect(m_temporizadorControles, &Timer::timeout, this, [this] {
        m_controlesVisibles = false;
        Q_EMIT cambiado();
    });
    connect(m_temporizadorBuffering, &Timer::timeout, this, &ReproductorTvScreenState::alLimiteBuffering);
    connect(m_temporizadorIndicador, &Timer::timeout, this, [this] {
        m_indicadorAjuste.clear();
        Q_EMIT cambiado();
    });
    connect(m_temporizadorGuia, &Timer::timeout, this, &ReproductorTvScreenState::actualizarPrograma);
    connect(this, &ReproductorTvScreenState::canalChanged, this, &ReproductorTvScreenState::actualizarPrograma);
    connect(GuiaTvEnMemoria::avisos(), &GuiaTvEnMemoria::cambiada, this,
            &ReproductorTvScreenState::actualizarPrograma);
}

ReproductorTvScreenState::~ReproductorTvScreenState()
{
    // The callbacks given to the session in iniciar() capture a bare this, so the session is let
    // go before anything else is taken down.
    SesionMediosVexto::instancia()->soltar(this);
    ++m_generacion;
    m_temporizadorControles->stop();
    m_temporizadorBuffering->stop();
    m_temporizadorIndicador->stop();
    m_temporizadorGuia->stop();
    if (auto *app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
    // Cut before the delete below, so that nothing the engine emits on its way out reaches this
    // half-destroyed object.
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    if (m_pantallaCompleta)
        ponerPantallaCompleta(false);
    // Created with nullptr in iniciar(), so it is deleted by hand; if iniciar() never ran the
    // pointer is null and this does nothing.
    delete m_engine.data();
}

// Stores the channel and refreshes its programme through canalChanged, but opens nothing:
// cambiarCanal() is the way to switch while playing.
void ReproductorTvScreenState::setCanal(CanalTv canal)
{
    m_canal = std::move(canal);
    Q_EMIT canalChanged();
}

QVariantMap ReproductorTvScreenState::canalQml() const { return canalAVariant(m_canal); }

void ReproductorTvScreenState::setCanalQml(const QVariantMap &mapa) { setCanal(canalDesdeVariant(mapa)); }

void ReproductorTvScreenState::setZapping(ZappingTv *zapping)
{
    if (m_zapping == zapping)
        return;
    m_zapping = zapping;
    if (zapping) {
        // Made for this player in QML: it lives and goes with it.
        zapping->setParent(this);
        // Under C++ ownership the QML garbage collector leaves the object alone, and the parent
        // set above is what deletes it.
        QQmlEngine::setObjectOwnership(zapping, QQmlEngine::CppOwnership);
    }
    Q_EMIT zappingChanged();
}

void ReproductorTvScreenState::setVentana(QWindow *ventana)
{
    if (m_ventana == ventana)
        return;
    m_ventana = ventana;
    Q_EMIT ventanaChanged();
}

// Recomputes now and next and sets the timer for its own next run. Without a guide, or when the
// guide does not know the channel, both maps end up empty and the timer stops; a change of guide
// or channel starts it again.
void ReproductorTvScreenState::actualizarPrograma()
{
    const GuiaProgramasPtr guia = GuiaTvEnMemoria::guia();
    const qint64 ahora = Clock::instance().epochMs();
    const int c = guia ? guia->buscarCanal(m_canal.tvgId, m_canal.nombre) : GuiaProgramas::kSinCanal;
    const AhoraYSiguiente a = guia ? guia->ahoraYSiguiente(c, ahora) : AhoraYSiguiente{};
    m_programaActual = a.ahora ? guia::programaAVariant(*a.ahora, ahora) : QVariantMap{};
    m_programaSiguiente = a.siguiente ? guia::programaAVariant(*a.siguiente, ahora) : QVariantMap{};
    // The progress moves each minute; the programme changes at its end (or
    // at the next one's start after a gap).
    if (c == GuiaProgramas::kSinCanal) {
        m_temporizadorGuia->stop();
    } else {
        // Time to the next whole minute: 45,000 ms into a minute gives 15,000, and exactly on the
        // minute gives 60,000. If the programme ends in 4,000 ms, the wait is cut to 4,000. The
        // second modulo keeps the remainder from being negative.
        qint64 espera = 60'000 - ((ahora % 60'000) + 60'000) % 60'000;
        if (a.ahora)
            espera = std::min(espera, a.ahora->finMs - ahora);
        else if (a.siguiente)
            espera = std::min(espera, a.siguiente->inicioMs - ahora);
        // At least 1 ms, so a boundary that falls right now cannot give a zero or negative
        // interval.
        m_temporizadorGuia->start(int(std::max<qint64>(1, espera)));
    }
    Q_EMIT programaCambiado();
}

// ---------------------------------------------------------------------------
// Start and the addresses

void ReproductorTvScreenState::iniciar()
{
    // A second call would create another engine and connect everything twice. The flag also lets
    // cambiarCanal() act.
    if (m_iniciado)
        return;
    m_iniciado = true;
    MediaEngine::ensureInitialized();
    m_engine = MediaEngine::create(nullptr);
    Q_EMIT engineChanged();
    m_inhibidor = new InhibidorSalvapantallas(this);

    // Take over the engine's volume.
    m_volumen = qBound(0, m_engine->volume(), 100);
    // Written back because the value may have been clamped: an engine at 130 comes down to 100,
    // and the slider and the sound agree.
    m_engine->setVolume(int(m_volumen));

    connect(m_engine, &MediaEngine::playingChanged, this, &ReproductorTvScreenState::alReproduciendo);
    connect(m_engine, &MediaEngine::errorOccurred, this, &ReproductorTvScreenState::alError);
    connect(m_engine, &MediaEngine::bufferingChanged, this, &ReproductorTvScreenState::alBuffering);
    // The desktop hears the volume the engine plays at, whoever changed it.
    connect(m_engine, &MediaEngine::volumeChanged, this,
            [this](int volumen) { SesionMediosVexto::instancia()->setVolumen(this, volumen); });
    // Sent to the background (on the desktop: the window minimised), the
    // picture pauses and does not resume by itself.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState estado) {
            if ((estado == Qt::ApplicationSuspended || estado == Qt::ApplicationHidden) && m_engine)
                m_engine->pause();
        });
    }
    if (m_ventana) {
        connect(m_ventana, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
            if (v == QWindow::Minimized && m_engine)
                m_engine->pause();
        });
    }
    // The desktop's media controls and media keys: play, pause, stop, the
    // volume, and next and previous when there are channels to change to; a
    // live channel has no length to seek in. The playlist's logo goes as it
    // is: the session keeps only what the desktop may fetch.
    SesionMediosVexto::Controles controles;
    controles.reproducir = [this] {
        // Acts only on a real change, so a repeated play from the desktop is ignored; pausing
        // below does the same.
        if (m_engine && !m_reproduciendo)
            m_engine->play();
    };
    controles.pausar = [this] {
        if (m_engine && m_reproduciendo)
            m_engine->pause();
    };
    controles.detener = [this] { cerrarReproductor(); };
    controles.volumen = [this](double volumen) { establecerVolumen(volumen); };
    // Asked once, here: next and previous are offered only if there are other channels at this
    // moment.
    if (m_zapping && m_zapping->hayOtros()) {
        controles.siguiente = [this] { siguienteCanal(); };
        controles.anterior = [this] { canalAnterior(); };
    }
    SesionMediosVexto::instancia()->tomar(this, std::move(controles),
                                          {nombre(), QString::fromStdString(m_canal.logo), 0});
    SesionMediosVexto::instancia()->setVolumen(this, m_engine->volume());
    Q_EMIT cambiado();
    // Last, once the engine's signals are connected and the session is taken, so the first open is
    // followed from its start.
    lanzar(abrirFuente(0));
}

// Starts over at the first source, without the explicit stop that a channel change asks for.
void ReproductorTvScreenState::reintentar() { lanzar(abrirFuente(0)); }

// Opens one source and waits until it really plays; if it does not, hands over to
// probarSiguienteFuente(). An index outside the list, or a channel with no sources, returns before
// any state changes.
QCoro::Task<> ReproductorTvScreenState::abrirFuente(int indice, bool detener)
{
    if (!m_engine || indice < 0 || size_t(indice) >= m_canal.fuentes.size())
        co_return;
    // From here every earlier open is out of date and quits at its next check.
    const quint64 g = ++m_generacion;
    m_indiceFuente = indice;
    m_abriendo = true;
    // The buffering limit counted for the previous source must not run out against this one.
    m_temporizadorBuffering->stop();
    m_listo = false;
    m_noDisponible = false;
    Q_EMIT cambiado();

    QPointer<ReproductorTvScreenState> self(this);
    QPointer<MediaEngine> engine = m_engine;
    // To be asked after every co_await: this object or the engine may have gone meanwhile, or a
    // newer open begun. self is tested first because m_generacion is a member.
    const auto vigente = [&] { return self && engine && m_generacion == g; };

    // The first source of a fresh start has nothing to stop; a fallback source or a channel change
    // does.
    if (indice > 0 || detener) {
        auto parar = engine->stop(3000);
        co_await std::move(parar);
        if (!vigente())
            co_return;
    }

    // A reference into m_canal, which a channel change replaces: it is not to be used after the
    // co_await below.
    const FuenteTv &fuente = m_canal.fuentes[size_t(indice)];
    log::line(QStringLiteral("[VEXTO TV] abriendo señal %1 de %2").arg(indice + 1).arg(m_canal.fuentes.size()));
    auto abrir = engine->open(QString::fromStdString(fuente.url), true, headersDe(fuente), kAbrirMs);
    const MediaResult abierto = co_await std::move(abrir);
    if (!vigente())
        co_return;

    bool arranco = abierto.ok;
    // A successful open may not be playing yet. If it already is, the signal may have passed, so
    // the wait is skipped; otherwise it lasts up to kArrancarMs. The Completion is also the
    // connection's context, so the connection ends with it.
    if (arranco && !engine->isPlaying()) {
        Completion reproduce;
        connect(engine, &MediaEngine::playingChanged, &reproduce, [&reproduce](bool p) {
            if (p)
                reproduce.complete();
        });
        arranco = co_await reproduce.wait(kArrancarMs);
        if (!vigente())
            co_return;
    }

    if (!arranco) {
        log::line(QStringLiteral("[VEXTO TV] la señal %1 no arrancó").arg(indice + 1));
        // Cleared before the call, because probarSiguienteFuente() returns at once while an open
        // is in progress.
        m_abriendo = false;
        co_await probarSiguienteFuente();
        co_return;
    }
    m_abriendo = false;
    m_listo = true;
    // Set before programarOcultarControles(), which starts its timer only while playing.
    m_reproduciendo = true;
    SesionMediosVexto::instancia()->setEstado(this, SesionMediosVexto::Estado::Reproduciendo);
    Q_EMIT cambiado();
    programarOcultarControles();
}

// Goes on to the source after the current one, or gives up after the last. It and abrirFuente()
// await each other, and the chain ends because the index only grows: with three sources, 0, 1 and
// 2 are tried, then 3 is out of range and the channel is marked unavailable.
QCoro::Task<> ReproductorTvScreenState::probarSiguienteFuente()
{
    if (m_abriendo || !m_engine)
        co_return;
    const int siguiente = m_indiceFuente + 1;
    if (size_t(siguiente) < m_canal.fuentes.size()) {
        co_await abrirFuente(siguiente);
        co_return;
    }
    QPointer<ReproductorTvScreenState> self(this);
    // Nothing of an older open may act on the view from here on.
    const quint64 g = ++m_generacion;
    auto parar = m_engine->stop(3000);
    co_await std::move(parar);
    // A retry or a channel change during the stop has taken over, and its state must not be
    // overwritten with "unavailable".
    if (!self || m_generacion != g)
        co_return;
    m_listo = false;
    m_noDisponible = true;
    Q_EMIT cambiado();
}

void ReproductorTvScreenState::alReproduciendo(bool reproduciendo)
{
    m_reproduciendo = reproduciendo;
    if (m_inhibidor)
        m_inhibidor->setActivo(reproduciendo);
    SesionMediosVexto::instancia()->setEstado(
        this, reproduciendo ? SesionMediosVexto::Estado::Reproduciendo : SesionMediosVexto::Estado::Pausado);
    Q_EMIT cambiado();
    if (reproduciendo)
        programarOcultarControles();
}

void ReproductorTvScreenState::alError(const QString &error)
{
    // During an open, abrirFuente() judges the failure from its own result; acting here too would
    // handle it twice.
    if (error.trimmed().isEmpty() || m_abriendo)
        return;
    log::line(QStringLiteral("[VEXTO TV] error del motor: %1").arg(error));
    lanzar(probarSiguienteFuente());
}

void ReproductorTvScreenState::alBuffering(bool buffering)
{
    // Each buffering change starts the count afresh, so only an unbroken stretch of kBufferingMs
    // leads to another source.
    m_temporizadorBuffering->stop();
    if (buffering && !m_abriendo)
        m_temporizadorBuffering->start(kBufferingMs);
    Q_EMIT cambiado();
}

void ReproductorTvScreenState::alLimiteBuffering()
{
    // Asked again when the time is up, since the picture may have recovered or another open begun.
    if (!m_engine || !m_engine->isBuffering() || m_abriendo)
        return;
    log::line(QStringLiteral("[VEXTO TV] la señal %1 no sale del buffering").arg(m_indiceFuente + 1));
    lanzar(probarSiguienteFuente());
}

// ---------------------------------------------------------------------------
// Controls

void ReproductorTvScreenState::programarOcultarControles()
{
    // Stopping first gives the full time again on each call. While paused no timer is started, so
    // the controls stay.
    m_temporizadorControles->stop();
    if (m_reproduciendo)
        m_temporizadorControles->start(kControlesMs);
}

void ReproductorTvScreenState::alternarControles()
{
    m_controlesVisibles = !m_controlesVisibles;
    Q_EMIT cambiado();
    if (m_controlesVisibles)
        programarOcultarControles();
}

void ReproductorTvScreenState::alternarReproduccion()
{
    if (!m_engine)
        return;
    if (m_reproduciendo)
        m_engine->pause();
    else
        m_engine->play();
}

void ReproductorTvScreenState::solicitarVolumen(double volumen)
{
    // Only the latest request is kept; a running procesarVolumen() picks it up, so a second loop
    // is never started.
    m_volumenPendiente = qBound(0.0, volumen, 100.0);
    if (!m_procesandoVolumen)
        lanzar(procesarVolumen());
}

QCoro::Task<> ReproductorTvScreenState::procesarVolumen()
{
    // One change per turn, always the latest; a burst reaches the engine as
    // at most one change per 24 ms.
    QPointer<ReproductorTvScreenState> self(this);
    m_procesandoVolumen = true;
    while (self && m_volumenPendiente) {
        const double v = *m_volumenPendiente;
        // Emptied before the pause, so a value arriving meanwhile shows up in the loop's test. If
        // 40, 45 and 50 come during one pause, the engine gets only 50.
        m_volumenPendiente.reset();
        if (m_engine)
            m_engine->setVolume(int(std::lround(v)));
        co_await sleepMs(kPausaVolumenMs);
    }
    if (self)
        m_procesandoVolumen = false;
}

void ReproductorTvScreenState::establecerVolumen(double volumen)
{
    // The shown volume changes at once, while the engine follows at the pace of procesarVolumen().
    m_volumen = qBound(0.0, volumen, 100.0);
    Q_EMIT cambiado();
    solicitarVolumen(m_volumen);
}

// Any level above 0 goes to 0, and 0 goes to 100, not to the earlier level.
void ReproductorTvScreenState::alternarSilencio() { establecerVolumen(m_volumen > 0 ? 0.0 : 100.0); }

void ReproductorTvScreenState::ponerPantallaCompleta(bool activa)
{
    if (!m_ventana)
        return;
    // Leaving full screen goes back to what the window was: a maximised
    // window stays maximised.
    if (activa) {
        // Noted only on the way in: asked again while already full screen, it could overwrite the
        // state to return to.
        if (m_ventana->visibility() != QWindow::FullScreen)
            m_maximizadaAntes = m_ventana->windowStates().testFlag(Qt::WindowMaximized);
        m_ventana->showFullScreen();
    } else if (m_maximizadaAntes) {
        m_ventana->showMaximized();
    } else {
        m_ventana->showNormal();
    }
}

void ReproductorTvScreenState::alternarPantallaCompleta()
{
    // The window itself is asked when there is one, as the desktop can change its state without
    // going through here.
    const bool actual = m_ventana ? m_ventana->visibility() == QWindow::FullScreen : m_pantallaCompleta;
    ponerPantallaCompleta(!actual);
    m_pantallaCompleta = !actual;
    Q_EMIT cambiado();
}

// ---------------------------------------------------------------------------
// Changing channel

void ReproductorTvScreenState::cambiarCanal(std::optional<CanalTv> canal)
{
    // An empty channel means the zapping object had none to give; the current one plays on.
    if (!canal || !m_iniciado)
        return;
    m_canal = std::move(*canal);
    m_controlesVisibles = true;
    m_temporizadorControles->stop();
    Q_EMIT canalChanged();
    SesionMediosVexto::instancia()->setDatos(this, {nombre(), QString::fromStdString(m_canal.logo), 0});
    log::line(QStringLiteral("[VEXTO TV] cambio de canal"));
    // The old channel may still be playing, and source 0 alone would not stop it, hence the
    // explicit stop.
    lanzar(abrirFuente(0, true));
}

void ReproductorTvScreenState::siguienteCanal()
{
    if (m_zapping)
        cambiarCanal(m_zapping->siguiente());
}

void ReproductorTvScreenState::canalAnterior()
{
    if (m_zapping)
        cambiarCanal(m_zapping->anterior());
}

void ReproductorTvScreenState::volverAlCanalAnterior()
{
    if (m_zapping)
        cambiarCanal(m_zapping->volver());
}

void ReproductorTvScreenState::abrirListaCanales()
{
    if (!m_zapping || m_listaCanalesVisible)
        return;
    m_listaCanalesVisible = true;
    Q_EMIT cambiado();
}

void ReproductorTvScreenState::cerrarListaCanales()
{
    if (!m_listaCanalesVisible)
        return;
    m_listaCanalesVisible = false;
    Q_EMIT cambiado();
}

void ReproductorTvScreenState::elegirCanal(int fila)
{
    if (!m_zapping)
        return;
    // The list closes even if the row yields no channel.
    cerrarListaCanales();
    cambiarCanal(m_zapping->elegir(fila));
}

// ---------------------------------------------------------------------------
// Drags

void ReproductorTvScreenState::iniciarAjuste(double x, double y, double ancho, double alto)
{
    if (!m_listo)
        return;
    // Drags count only if they start in the middle band: with a height of 1000, from 160 to 840.
    // Elsewhere the start is cleared, so later moves do nothing. The left half sets brightness,
    // the rest volume.
    if (alto <= 0 || y < 0.16 * alto || y > 0.84 * alto) {
        m_inicioArrastre.reset();
        return;
    }
    m_inicioArrastre = y;
    m_ajustandoBrillo = x < ancho / 2;
    m_valorInicialAjuste = m_ajustandoBrillo ? m_brillo : m_volumen;
}

void ReproductorTvScreenState::actualizarAjuste(double y, double alto)
{
    if (!m_listo || !m_inicioArrastre || alto <= 0)
        return;
    m_temporizadorIndicador->stop();
    // Measured from where the drag began, not added up step by step; upwards is positive. From 600
    // to 400 in a height of 1000, n is 0.2: volume 50 becomes 70, brightness 1.0 becomes 1.23.
    const double n = (*m_inicioArrastre - y) / alto;
    if (m_ajustandoBrillo) {
        m_brillo = qBound(0.35, m_valorInicialAjuste + 1.15 * n, 1.5);
        m_indicadorAjuste = QStringLiteral("Brillo %1%").arg(std::lround(100 * m_brillo));
    } else {
        const double v = qBound(0.0, m_valorInicialAjuste + 100 * n, 100.0);
        m_volumen = v;
        m_indicadorAjuste = QStringLiteral("Volumen %1%").arg(std::lround(v));
        solicitarVolumen(v);
    }
    Q_EMIT cambiado();
}

void ReproductorTvScreenState::terminarAjuste()
{
    m_inicioArrastre.reset();
    // The label stays for kIndicadorMs after release; a new drag stops this timer so its own label
    // is not wiped.
    m_temporizadorIndicador->start(kIndicadorMs);
}

// ---------------------------------------------------------------------------
// Keys and exits

bool ReproductorTvScreenState::manejarTecla(int tecla)
{
    // Media keys come first, so they work even with the channel list open.
    if (SesionMediosVexto::instancia()->manejarTecla(tecla))
        return true;
    // The channel list is modal: what it leaves, only Escape acts on.
    if (m_listaCanalesVisible) {
        if (tecla == Qt::Key_Escape)
            cerrarListaCanales();
        return true;
    }
    // Without a zapping object these keys fall through to the second switch, which leaves them
    // unhandled.
    if (m_zapping) {
        switch (tecla) {
        case Qt::Key_PageUp:
            siguienteCanal();
            return true;
        case Qt::Key_PageDown:
            canalAnterior();
            return true;
        case Qt::Key_Backspace:
            volverAlCanalAnterior();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_L:
            abrirListaCanales();
            return true;
        default:
            break;
        }
    }
    switch (tecla) {
    case Qt::Key_Space:
        alternarReproduccion();
        return true;
    case Qt::Key_F:
        alternarPantallaCompleta();
        return true;
    case Qt::Key_M:
        alternarSilencio();
        return true;
    case Qt::Key_Up:
        // No check needed here: establecerVolumen() clamps, so 98 goes to 100.
        establecerVolumen(m_volumen + 5);
        return true;
    case Qt::Key_Down:
        establecerVolumen(m_volumen - 5);
        return true;
    case Qt::Key_Escape:
        // The first Escape leaves full screen and the next one closes the player.
        if (m_pantallaCompleta) {
            ponerPantallaCompleta(false);
            m_pantallaCompleta = false;
            Q_EMIT cambiado();
        } else {
            cerrarReproductor();
        }
        return true;
    default:
        return false;
    }
}

// Gives the window back its earlier state before leaving; it never refuses the exit.
bool ReproductorTvScreenState::prepararSalida()
{
    if (m_pantallaCompleta) {
        ponerPantallaCompleta(false);
        m_pantallaCompleta = false;
        Q_EMIT cambiado();
    }
    return true;
}

// Releases the session and the window, then asks the view to close through cerrar(). The engine is
// not stopped here: it goes with the destructor.
void ReproductorTvScreenState::cerrarReproductor()
{
    SesionMediosVexto::instancia()->soltar(this);
    prepararSalida();
    Q_EMIT cerrar();
}

} // namespace vexto
