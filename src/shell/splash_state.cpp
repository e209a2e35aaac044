#include "splash_state.h"

#include "app_info.h"
#include "app_init.h"
#include "async.h"
#include "clock.h"
#include "log.h"
#include "media_engine.h"
#include "memory.h"

#include <QCoreApplication>
#include <QDir>

namespace vexto {

namespace {
void splashLog(const QString &text) { log::line(QStringLiteral("[VEXTO SPLASH] ") + text); }
} // namespace

QString &VideoSplashScreenState::rutaIntro()
{
    // The path is worked out on the first call and kept, so a later change of the assets directory
    // does not reach it. The returned reference lets a caller replace it before the intro starts.
    static QString ruta = AppInfo::assetPath(QStringLiteral("logo_tv.mp4"));
    return ruta;
}

VideoSplashScreenState::VideoSplashScreenState(QObject *parent) : QObject(parent) {}

// The player, the timers and the subscriptions are children of the state and
// are disposed with the page.
VideoSplashScreenState::~VideoSplashScreenState()
{
    // The intro's decoder threads leave freed memory in their malloc arenas;
    // give it back once the player has shut down, so the rest of the session
    // does not carry the intro's footprint.
    devolverMemoriaLibre(2000);
}

void VideoSplashScreenState::iniciar()
{
    if (m_timerInicial)
        return;
    splashLog(QStringLiteral("init"));
    leerSesion();
    m_timerInicial = new Timer(this);
    connect(m_timerInicial, &Timer::timeout, this, [this] {
        if (m_videoReady)
            return;
        splashLog(QStringLiteral("timeout inicial -> login"));
        irAlLogin();
    });
    m_timerInicial->start(kTimerInicialMs);
}

void VideoSplashScreenState::iniciarIntro()
{
    if (m_introIniciada || m_left)
        return;
    m_introIniciada = true;
    comenzarIntro();
}

void VideoSplashScreenState::fallo(const QString &error)
{
    splashLog(QStringLiteral("Windows fallo: ") + error);
    irAlLogin();
}

void VideoSplashScreenState::comenzarIntro()
{
    // The engine's library is opened off the interface thread, so the first
    // frame stays on screen and keeps answering while it loads.
    startDetached([](QPointer<VideoSplashScreenState> self) -> QCoro::Task<> {
        auto preparacion = MediaEngine::ensureInitializedOffThread();
        const MediaResult listo = co_await std::move(preparacion);
        if (!self || self->m_left)
            co_return;
        if (!listo) {
            self->fallo(listo.error);
            co_return;
        }
        self->abrirIntro();
    }(this));
}

void VideoSplashScreenState::abrirIntro()
{
    m_engine = MediaEngine::create(this);
    if (!m_engine) {
        fallo(QStringLiteral("no se pudo crear el reproductor"));
        return;
    }
    Q_EMIT engineChanged();

    connect(m_engine, &MediaEngine::completed, this, [this] {
        if (m_left)
            return;
        splashLog(QStringLiteral("Windows completed -> login"));
        irAlLogin();
    });
    connect(m_engine, &MediaEngine::positionChanged, this, [this](qint64 posicion) {
        if (m_left || !m_engine)
            return;
        const qint64 duracion = m_engine->duration();
        if (duracion > 0 && posicion >= duracion - kMargenFinalMs) {
            splashLog(QStringLiteral("Windows position end -> login"));
            irAlLogin();
        }
    });
    connect(m_engine, &MediaEngine::errorOccurred, this, [this](const QString &e) {
        if (!m_left)
            fallo(e);
    });

    // Not cancelled when the video plays well: the splash lasts at most ~9 s.
    delete m_watchdog;
    m_watchdog = new Timer(this);
    connect(m_watchdog, &Timer::timeout, this, [this] {
        splashLog(QStringLiteral("Windows watchdog -> login"));
        irAlLogin();
    });
    m_watchdog->start(kWatchdogMs);

    splashLog(QStringLiteral("Windows %1 -> logo_tv.mp4").arg(MediaEngine::engineName()));

    startDetached(
        [](QPointer<VideoSplashScreenState> self, QPointer<MediaEngine> engine, QString ruta) -> QCoro::Task<> {
            auto apertura = engine->openLocalAsset(ruta, true);
            const MediaResult abierto = co_await std::move(apertura);
            if (!self || self->m_left)
                co_return;
            if (!abierto || !engine) {
                self->fallo(abierto.error.isEmpty() ? QStringLiteral("no se pudo abrir ") + ruta : abierto.error);
                co_return;
            }
            engine->setVolume(100);
            if (self->m_timerInicial)
                self->m_timerInicial->stop();
            self->m_videoReady = true;
            Q_EMIT self->videoReadyChanged();
        }(this, m_engine, rutaIntro()),
        [self = QPointer<VideoSplashScreenState>(this)](const QString &e) {
            if (self)
                self->fallo(e);
        });
}

void VideoSplashScreenState::irAlLogin()
{
    if (m_left)
        return;
    // Set before the signal and the lookup, so a later completion, position, error or timeout
    // cannot ask for a second destination.
    m_left = true;
    Q_EMIT leftChanged();
    if (m_timerInicial)
        m_timerInicial->stop();
    if (m_watchdog)
        m_watchdog->stop();
    resolverDestinoDespuesDelIntro();
}

void VideoSplashScreenState::saltar()
{
    if (m_left || !m_timerInicial)
        return;
    splashLog(QStringLiteral("intro saltado -> login"));
    irAlLogin();
}

// The stored session is read as soon as the splash starts (it is local), so
// that the next page can be made behind the intro and shown the moment it ends.
void VideoSplashScreenState::leerSesion()
{
    if (m_leyendoSesion)
        return;
    m_leyendoSesion = true;
    startDetached([](QPointer<VideoSplashScreenState> self) -> QCoro::Task<> {
        auto restauracion = InicializacionVexto::restaurarSesion()();
        QVariantMap sesion = co_await std::move(restauracion);
        if (!self)
            co_return;
        QString destino = QStringLiteral("login");
        QString saludo;
        if (sesion.value(QStringLiteral("autenticado")) == QVariant(true)) {
            const QString email = sesion.value(QStringLiteral("email")).toString();
            const QVariant nombre = sesion.value(QStringLiteral("nombre"));
            const QString nombreTexto = nombre.toString();
            destino = QStringLiteral("main");
            saludo = nombreSesionRestaurada(email, nombre.isValid() && !nombre.isNull() ? &nombreTexto : nullptr);
        }
        self->m_destino = destino;
        self->m_saludo = saludo;
        if (self->m_left)
            self->enrutar();
        else
            Q_EMIT self->destinoConocido(destino, saludo);
    }(this));
}

void VideoSplashScreenState::resolverDestinoDespuesDelIntro()
{
    // Routed when the session is known: now, or when its reading ends.
    if (!m_destino.isEmpty())
        enrutar();
    else
        leerSesion();
}

void VideoSplashScreenState::enrutar()
{
    if (m_enrutado)
        return;
    m_enrutado = true;
    Q_EMIT routeRequested(m_destino, m_saludo);
    // After the next frame, in both branches; the page may already be gone.
    Timer::singleShot(16, QCoreApplication::instance(), [] {
        startDetached(InicializacionVexto::inicializarVextoDespuesDelLogin());
    });
}

} // namespace vexto
