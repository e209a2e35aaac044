/*
 * Keeps one media session, owned by one player at a time, and publishes it on D-Bus as an MPRIS
 * player. A player takes the session with tomar() and then reports data, state and position under
 * its own pointer; reports from anyone else are ignored. Commands from media keys and from the bus
 * go the other way, through the callbacks the owner supplied. Two adaptors on one exported object
 * translate between the session and the bus, turning its signals into PropertiesChanged and
 * Seeked. The session counts in milliseconds, the bus in microseconds.
 */
#include "mpris.h"

#include "log.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMetaProperty>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>
#include <QWindow>

#include <algorithm>

namespace vexto {

// ---- the session ------------------------------------------------------------------------------

SesionMediosVexto *SesionMediosVexto::instancia()
{
    // The application object is the parent and deletes the session, so it must exist before the
    // first call.
    static auto *s = new SesionMediosVexto(QCoreApplication::instance());
    return s;
}

void SesionMediosVexto::tomar(QObject *dueno, Controles controles, Datos datos)
{
    // Without this, the previous owner's later destruction would still reach the handler below.
    if (m_dueno && m_dueno != dueno)
        disconnect(m_dueno, nullptr, this, nullptr);
    m_dueno = dueno;
    m_controles = std::move(controles);
    m_datos = std::move(datos);
    // A new item counts as paused at position 0 until its player reports otherwise.
    m_estado = Estado::Pausado;
    m_posicionMs = 0;
    // Changes the track id built by pistaActual(), so a SetPosition meant for the previous item no
    // longer matches.
    ++m_elemento;
    // A player destroyed without letting go stops the session.
    connect(dueno, &QObject::destroyed, this, [this, dueno] {
        // A QPointer is already null when its object emits destroyed(), hence the null test beside
        // the comparison.
        if (m_dueno.isNull() || m_dueno == dueno)
            reiniciar();
    });
    Q_EMIT datosCambiados();
    Q_EMIT estadoCambiado();
}

void SesionMediosVexto::soltar(QObject *dueno)
{
    // A former owner that lets go late must not stop the session of the player that replaced it.
    // The null test matters because a null argument would equal an empty m_dueno.
    if (dueno && m_dueno == dueno) {
        disconnect(dueno, nullptr, this, nullptr);
        reiniciar();
    }
}

void SesionMediosVexto::reiniciar()
{
    // The fields are all reset before the signals go out, so a listener that reads the session
    // sees it fully stopped.
    m_dueno.clear();
    m_controles = {};
    m_datos = {};
    m_estado = Estado::Detenido;
    m_posicionMs = 0;
    Q_EMIT datosCambiados();
    Q_EMIT estadoCambiado();
}

void SesionMediosVexto::setDatos(QObject *dueno, Datos datos)
{
    if (!dueno || m_dueno != dueno)
        return;
    // Unchanged data is dropped here because the signal below makes the adaptor send a message on
    // the bus.
    if (datos.titulo == m_datos.titulo && datos.imagen == m_datos.imagen && datos.duracionMs == m_datos.duracionMs)
        return;
    m_datos = std::move(datos);
    Q_EMIT datosCambiados();
}

void SesionMediosVexto::setEstado(QObject *dueno, Estado estado)
{
    if (!dueno || m_dueno != dueno || estado == m_estado)
        return;
    m_estado = estado;
    Q_EMIT estadoCambiado();
}

void SesionMediosVexto::setPosicion(QObject *dueno, qint64 ms, bool salto)
{
    if (!dueno || m_dueno != dueno)
        return;
    // Ordinary progress is stored silently and clients read it through Position. Just a jump is
    // announced, since clients work out the position themselves between jumps.
    m_posicionMs = std::max<qint64>(0, ms);
    if (salto)
        Q_EMIT saltado(m_posicionMs);
}

void SesionMediosVexto::reproducir()
{
    // A command without a session or without its callback does nothing; pausar() and detener()
    // follow the same rule.
    if (activa() && m_controles.reproducir)
        m_controles.reproducir();
}

void SesionMediosVexto::pausar()
{
    if (activa() && m_controles.pausar)
        m_controles.pausar();
}

void SesionMediosVexto::alternar()
{
    // A stopped session also takes the second branch, where reproducir() makes its own checks.
    if (estado() == Estado::Reproduciendo)
        pausar();
    else
        reproducir();
}

void SesionMediosVexto::detener()
{
    if (activa() && m_controles.detener)
        m_controles.detener();
}

void SesionMediosVexto::siguiente()
{
    // The callback is not tested here, so puedeSiguiente() must not be true while it is empty.
    if (puedeSiguiente())
        m_controles.siguiente();
}

void SesionMediosVexto::buscarRelativo(qint64 ms)
{
    if (!puedeBuscar())
        return;
    // At 50000 of 60000 ms, a step of +15000 gives 65000 and goes to the next item, while +10000
    // gives exactly 60000 and still seeks. At 5000, a step of -10000 gives -5000, which is raised
    // to 0.
    const qint64 destino = m_posicionMs + ms;
    if (destino > m_datos.duracionMs) {
        // Past the end: the next item, as media players do.
        siguiente();
        return;
    }
    m_controles.buscar(std::max<qint64>(0, destino));
}

void SesionMediosVexto::buscarA(qint64 ms)
{
    // An absolute target outside the item is ignored, not clamped as in buscarRelativo(): with
    // 60000 ms, 60000 seeks and 60001 does nothing.
    if (puedeBuscar() && ms >= 0 && ms <= m_datos.duracionMs)
        m_controles.buscar(ms);
}

bool SesionMediosVexto::manejarTecla(int tecla)
{
    switch (tecla) {
    case Qt::Key_MediaTogglePlayPause:
        alternar();
        // True means the key was recognised, even if the session had nothing to act on.
        return true;
    case Qt::Key_MediaPlay:
        reproducir();
        return true;
    case Qt::Key_MediaPause:
        pausar();
        return true;
    case Qt::Key_MediaStop:
        detener();
        return true;
    case Qt::Key_MediaNext:
        siguiente();
        return true;
    default:
        return false;
    }
}

// ---- D-Bus ------------------------------------------------------------------------------------

namespace {

constexpr const char *kInterfazReproductor = "org.mpris.MediaPlayer2.Player";

QDBusObjectPath pistaActual(const SesionMediosVexto &s)
{
    // MPRIS reserves this path for "no current track". An active item gets a path with its own
    // number, which SetPosition() compares.
    if (!s.activa())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    return QDBusObjectPath(QStringLiteral("/io/github/vextodazir/item/%1").arg(s.elemento()));
}

// The root interface: who we are, raising the window, quitting.
class MprisRaiz : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    // QtDBus finds adaptors among the children of the registered object, so the parent must be
    // that object.
    explicit MprisRaiz(QObject *parent) : QDBusAbstractAdaptor(parent) {}

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Vexto Dazir"); }
    QString desktopEntry() const { return QStringLiteral("vexto-dazir"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise()
    {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            // Hidden windows are skipped, so raising the application does not open them.
            if (w->isVisible() || w->windowState() == Qt::WindowMinimized) {
                // Clears the minimized bit alone: a window that is both maximized and minimized
                // comes back maximized.
                if (w->windowStates() & Qt::WindowMinimized)
                    w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
                w->show();
                w->raise();
                w->requestActivate();
            }
        }
    }
    void Quit() { QCoreApplication::quit(); }
};

// The player interface: state, item, position and the transport commands.
class MprisReproductor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    MprisReproductor(QObject *parent, SesionMediosVexto *sesion, const QDBusConnection &bus)
        : QDBusAbstractAdaptor(parent), m_sesion(sesion), m_bus(bus)
    {
        // Being able to play, pause, seek or skip depends on the session being active or on its
        // controls, so these properties are sent along with the status.
        connect(sesion, &SesionMediosVexto::estadoCambiado, this, [this] {
            avisar({QStringLiteral("PlaybackStatus"), QStringLiteral("CanPlay"), QStringLiteral("CanPause"),
                    QStringLiteral("CanSeek"), QStringLiteral("CanGoNext")});
        });
        connect(sesion, &SesionMediosVexto::datosCambiados, this, [this] {
            avisar({QStringLiteral("Metadata"), QStringLiteral("CanSeek"), QStringLiteral("CanGoNext")});
        });
        // 1500 ms goes out as 1500000 microseconds.
        connect(sesion, &SesionMediosVexto::saltado, this, [this](qint64 ms) { Q_EMIT Seeked(ms * 1000); });
    }

    QString playbackStatus() const
    {
        switch (m_sesion->estado()) {
        case SesionMediosVexto::Estado::Reproduciendo:
            return QStringLiteral("Playing");
        case SesionMediosVexto::Estado::Pausado:
            return QStringLiteral("Paused");
        case SesionMediosVexto::Estado::Detenido:
            break;
        }
        return QStringLiteral("Stopped");
    }
    // Also serves as MinimumRate and MaximumRate, which tells clients that the speed is fixed.
    // Writes to Rate and Volume are accepted and have no effect.
    double rate() const { return 1.0; }
    void setRate(double) {}
    double volume() const { return 1.0; }
    void setVolume(double) {}
    qlonglong position() const { return m_sesion->posicionMs() * 1000; }
    bool canGoNext() const { return m_sesion->puedeSiguiente(); }
    bool canGoPrevious() const { return false; }
    bool canPlay() const { return m_sesion->activa(); }
    bool canPause() const { return m_sesion->activa(); }
    bool canSeek() const { return m_sesion->puedeBuscar(); }
    bool canControl() const { return true; }

    QVariantMap metadata() const
    {
        // The track id is present even without a session; title, length and artwork are added when
        // known. A duration of 0 leaves the length out.
        QVariantMap m{{QStringLiteral("mpris:trackid"), QVariant::fromValue(pistaActual(*m_sesion))}};
        if (!m_sesion->activa())
            return m;
        const SesionMediosVexto::Datos d = m_sesion->datos();
        if (!d.titulo.isEmpty())
            m.insert(QStringLiteral("xesam:title"), d.titulo);
        if (d.duracionMs > 0)
            m.insert(QStringLiteral("mpris:length"), qlonglong(d.duracionMs * 1000));
        if (!d.imagen.isEmpty())
            m.insert(QStringLiteral("mpris:artUrl"), d.imagen);
        return m;
    }

public Q_SLOTS:
    void Next() { m_sesion->siguiente(); }
    // Does nothing, in line with canGoPrevious().
    void Previous() {}
    void Pause() { m_sesion->pausar(); }
    void PlayPause() { m_sesion->alternar(); }
    void Stop() { m_sesion->detener(); }
    void Play() { m_sesion->reproducir(); }
    // The offset may be negative: -1500000 microseconds becomes -1500 ms. Anything under one
    // millisecond becomes 0.
    void Seek(qlonglong offset) { m_sesion->buscarRelativo(offset / 1000); }
    void SetPosition(const QDBusObjectPath &pista, qlonglong posicion)
    {
        // The client names the track it believes is playing; a request that arrives after the item
        // changed is dropped.
        if (pista == pistaActual(*m_sesion))
            m_sesion->buscarA(posicion / 1000);
    }
    void OpenUri(const QString &) {}

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    // QtDBus does not send PropertiesChanged for adaptor properties, so the message is built by
    // hand. Values are read through the meta-object at this moment, under the names declared with
    // Q_PROPERTY; an undeclared name is skipped.
    void avisar(const QStringList &nombres)
    {
        QVariantMap cambios;
        for (const QString &n : nombres) {
            const int i = metaObject()->indexOfProperty(n.toLatin1().constData());
            if (i >= 0)
                cambios.insert(n, metaObject()->property(i).read(this));
        }
        QDBusMessage senal = QDBusMessage::createSignal(QString::fromLatin1(kRutaMpris),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("PropertiesChanged"));
        // The last argument lists properties sent without a value; it is empty because the new
        // values are included.
        senal << QString::fromLatin1(kInterfazReproductor) << cambios << QStringList();
        m_bus.send(senal);
    }

    SesionMediosVexto *m_sesion;
    QDBusConnection m_bus;
};

} // namespace

bool exportarMprisVexto(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    auto *objeto = new QObject(SesionMediosVexto::instancia());
    // Both adaptors are created before registerObject() and belong to `objeto`, so deleting it on
    // failure removes them and their connections to the session.
    new MprisRaiz(objeto);
    new MprisReproductor(objeto, SesionMediosVexto::instancia(), bus);
    if (!bus.registerObject(QString::fromLatin1(kRutaMpris), objeto)) {
        delete objeto;
        return false;
    }
    // The name is claimed last, so a client that sees it appear finds the object already in place.
    // On failure the object is withdrawn again and the caller gets false.
    if (!bus.registerService(QString::fromLatin1(kServicioMpris))) {
        log::line(QStringLiteral("[VEXTO MPRIS] el nombre ya está tomado en el bus"));
        bus.unregisterObject(QString::fromLatin1(kRutaMpris));
        delete objeto;
        return false;
    }
    return true;
}

} // namespace vexto

#include "mpris.moc"
