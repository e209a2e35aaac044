/*
 * Keeps the one media session that a player holds, and offers it on D-Bus as an MPRIS player. The
 * player reports its data, state, position and volume through the setters, which ignore a caller
 * that is not the holder; each report that matters to clients becomes a signal. Commands go the
 * other way, from keys or D-Bus through the session to the callbacks given in tomar, and the
 * result shows only when the player reports it back. The session counts in milliseconds and
 * volumes of 0 to 100, and the D-Bus adaptor converts both.
 */
#include "mpris.h"

#include "log.h"

#include <QCoreApplication>
#ifndef Q_OS_WIN
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#endif
#include <QFileInfo>
#include <QMetaProperty>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vexto {

// ---- the session ------------------------------------------------------------------------------

SesionMediosVexto *SesionMediosVexto::instancia()
{
    // Made at the first call as a child of the application object, which deletes it, so the
    // pointer is good only while the application lives.
    static auto *s = new SesionMediosVexto(QCoreApplication::instance());
    return s;
}

namespace {

// Returned by reference so that the setter writes into the same string the getter reads.
QString &carpetaArteElegida()
{
    static QString carpeta;
    return carpeta;
}

} // namespace

QString SesionMediosVexto::carpetaArte()
{
    const QString &elegida = carpetaArteElegida();
    if (!elegida.isEmpty())
        return elegida;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/media-art");
}

void SesionMediosVexto::setCarpetaArte(const QString &carpeta) { carpetaArteElegida() = carpeta; }

// Returns the address in encoded form, or an empty string when it is refused. tomar and setDatos
// pass each picture through here, so what metadata publishes has been filtered.
QString SesionMediosVexto::imagenPermitida(const QString &direccion)
{
    // Far more than any real picture address; a playlist can put anything here.
    constexpr qsizetype kLargoMaximo = 4096;
    const QString texto = direccion.trimmed();
    if (texto.isEmpty() || texto.size() > kLargoMaximo)
        return {};
    const QUrl url(texto);
    if (!url.isValid())
        return {};
    const QString esquema = url.scheme();
    if (esquema == QLatin1String("http") || esquema == QLatin1String("https"))
        return url.host().isEmpty() ? QString() : url.toString(QUrl::FullyEncoded);
    // A file only when it is one of ours: the real path (links followed, ".."
    // resolved) is a regular file inside the artwork folder.
    if (esquema == QLatin1String("file") && url.host().isEmpty()) {
        // canonicalFilePath is empty for a path that does not exist, hence the two emptiness
        // checks. The slash added to the folder matters: without it, a sibling such as
        // media-art2/x.png would also start with the folder's path.
        const QString real = QFileInfo(url.toLocalFile()).canonicalFilePath();
        const QString carpeta = QFileInfo(carpetaArte()).canonicalFilePath();
        if (!real.isEmpty() && !carpeta.isEmpty() && real.startsWith(carpeta + QLatin1Char('/')) && QFileInfo(real).isFile())
            return QUrl::fromLocalFile(real).toString(QUrl::FullyEncoded);
    }
    return {};
}

void SesionMediosVexto::tomar(QObject *dueno, Controles controles, Datos datos)
{
    // The former holder's destroyed signal is cut, so its end no longer concerns this session.
    if (m_dueno && m_dueno != dueno)
        disconnect(m_dueno, nullptr, this, nullptr);
    m_dueno = dueno;
    m_controles = std::move(controles);
    m_datos = std::move(datos);
    m_datos.imagen = imagenPermitida(m_datos.imagen);
    // A new holder counts as paused until it reports otherwise through setEstado.
    m_estado = Estado::Pausado;
    m_posicionMs = 0;
    // Full until the player tells its own.
    const bool otroVolumen = m_volumen != 100.0;
    m_volumen = 100.0;
    // Each taking gets a new number and so a new track path on D-Bus. setDatos leaves the number
    // alone: a corrected title is still the same track.
    ++m_elemento;
    // A player destroyed without letting go stops the session.
    connect(dueno, &QObject::destroyed, this, [this, dueno] {
        // Qt clears its guarded pointers before it emits destroyed, so the holder may already read
        // as null here; comparing addresses alone would miss that case.
        if (m_dueno.isNull() || m_dueno == dueno)
            reiniciar();
    });
    // Signals go out after every field is set, because their receivers read the session back at
    // once.
    Q_EMIT datosCambiados();
    Q_EMIT estadoCambiado();
    if (otroVolumen)
        Q_EMIT volumenCambiado();
}

void SesionMediosVexto::soltar(QObject *dueno)
{
    // A player that has already lost the session to another can call this without stopping the new
    // holder.
    if (dueno && m_dueno == dueno) {
        disconnect(dueno, nullptr, this, nullptr);
        reiniciar();
    }
}

// Returns to the state with no holder. The callbacks are dropped too, which releases whatever they
// captured.
void SesionMediosVexto::reiniciar()
{
    m_dueno.clear();
    m_controles = {};
    m_datos = {};
    m_estado = Estado::Detenido;
    m_posicionMs = 0;
    // Compared before the reset, so that volumenCambiado is sent only if the volume really moves
    // to 100.
    const bool otroVolumen = m_volumen != 100.0;
    m_volumen = 100.0;
    Q_EMIT datosCambiados();
    Q_EMIT estadoCambiado();
    if (otroVolumen)
        Q_EMIT volumenCambiado();
}

void SesionMediosVexto::setDatos(QObject *dueno, Datos datos)
{
    if (!dueno || m_dueno != dueno)
        return;
    // Filtered before the comparison, since the stored picture is filtered as well. Otherwise a
    // refused address would look like a change on each call.
    datos.imagen = imagenPermitida(datos.imagen);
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
    // Ordinary progress is stored without a signal; only a jump is announced, even when it lands
    // on the same position.
    m_posicionMs = std::max<qint64>(0, ms);
    if (salto)
        Q_EMIT saltado(m_posicionMs);
}

void SesionMediosVexto::setVolumen(QObject *dueno, double volumen)
{
    // clamp would let NaN through, so it is turned away here.
    if (!dueno || m_dueno != dueno || std::isnan(volumen))
        return;
    volumen = std::clamp(volumen, 0.0, 100.0);
    if (volumen == m_volumen)
        return;
    m_volumen = volumen;
    Q_EMIT volumenCambiado();
}

void SesionMediosVexto::reproducir()
{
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
    // A stopped session takes the second branch too, where reproducir does nothing unless there is
    // a holder.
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
    if (puedeSiguiente())
        m_controles.siguiente();
}

void SesionMediosVexto::anterior()
{
    if (puedeAnterior())
        m_controles.anterior();
}

void SesionMediosVexto::buscarRelativo(qint64 ms)
{
    // Moves from the last position the player reported. With 95000 of 100000 ms played, +10000
    // gives 105000 and goes to the next item, if there is one; +5000 lands exactly on the end and
    // is still a seek. From 4000, -10000 is raised to 0.
    if (!puedeBuscar())
        return;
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
    // An absolute target outside the item is ignored, not clamped as a relative one is at the
    // start.
    if (puedeBuscar() && ms >= 0 && ms <= m_datos.duracionMs)
        m_controles.buscar(ms);
}

void SesionMediosVexto::establecerVolumen(double volumen)
{
    // Only asks the player. m_volumen changes when the player reports its new volume through
    // setVolumen.
    if (puedeVolumen() && !std::isnan(volumen))
        m_controles.volumen(std::clamp(volumen, 0.0, 100.0));
}

bool SesionMediosVexto::manejarTecla(int tecla)
{
    // True means that the key is one of the six media keys, not that something happened: Next with
    // no next item still returns true, and the caller treats the key as taken.
    switch (tecla) {
    case Qt::Key_MediaTogglePlayPause:
        alternar();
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
    case Qt::Key_MediaPrevious:
        anterior();
        return true;
    default:
        return false;
    }
}

double volumenMprisDesdeReproductor(double volumen)
{
    // The cube turns the player's scale into MPRIS's: 50 becomes 0.5³ = 0.125, while 0 and 100 map
    // to 0.0 and 1.0. volumenReproductorDesdeMpris is the inverse and must change together with
    // it.
    const double f = std::clamp(volumen, 0.0, 100.0) / 100.0;
    return f * f * f;
}

double volumenReproductorDesdeMpris(double volumen)
{
    // Negative (and NaN) is silence; above 1.0 the player has nothing louder.
    if (!(volumen > 0.0))
        return 0.0;
    // The cube root undoes the cube: 0.125 gives 50. A request of 1.5 is first cut to 1.0 and
    // gives 100.
    return 100.0 * std::cbrt(std::min(volumen, 1.0));
}

// ---- D-Bus ------------------------------------------------------------------------------------
// (Windows has no D-Bus: its media keys reach the session through media_keys.h.)
#ifndef Q_OS_WIN

namespace {

constexpr const char *kInterfazReproductor = "org.mpris.MediaPlayer2.Player";

// Names the current item for both metadata and SetPosition, so a client can send back the path it
// was given. The third taking of the session, counting from 0, is .../item/3.
QDBusObjectPath pistaActual(const SesionMediosVexto &s)
{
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
    // The adaptor attaches itself to its parent, which must be the object registered on the bus.
    explicit MprisRaiz(QObject *parent) : QDBusAbstractAdaptor(parent) {}

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Vexto Dazir"); }
    QString desktopEntry() const { return QStringLiteral("vexto-dazir"); }
    // No schemes or types are offered, in keeping with OpenUri, which does nothing.
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise()
    {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            // Windows that are hidden rather than minimized are left alone.
            if (w->isVisible() || w->windowState() == Qt::WindowMinimized) {
                // Clears only the minimized bit, so a window that was also maximized or full
                // screen comes back that way.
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
    // Written out because Qt cannot annotate a property: Position changes all
    // the time and is never announced, so clients must read it (or follow
    // Seeked) rather than wait for PropertiesChanged.
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"org.mpris.MediaPlayer2.Player\">\n"
"    <method name=\"Next\"/>\n"
"    <method name=\"Previous\"/>\n"
"    <method name=\"Pause\"/>\n"
"    <method name=\"PlayPause\"/>\n"
"    <method name=\"Stop\"/>\n"
"    <method name=\"Play\"/>\n"
"    <method name=\"Seek\">\n"
"      <arg name=\"Offset\" type=\"x\" direction=\"in\"/>\n"
"    </method>\n"
"    <method name=\"SetPosition\">\n"
"      <arg name=\"TrackId\" type=\"o\" direction=\"in\"/>\n"
"      <arg name=\"Position\" type=\"x\" direction=\"in\"/>\n"
"    </method>\n"
"    <method name=\"OpenUri\">\n"
"      <arg name=\"Uri\" type=\"s\" direction=\"in\"/>\n"
"    </method>\n"
"    <signal name=\"Seeked\">\n"
"      <arg name=\"Position\" type=\"x\"/>\n"
"    </signal>\n"
"    <property name=\"PlaybackStatus\" type=\"s\" access=\"read\"/>\n"
"    <property name=\"Rate\" type=\"d\" access=\"readwrite\"/>\n"
"    <property name=\"Metadata\" type=\"a{sv}\" access=\"read\">\n"
"      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"QVariantMap\"/>\n"
"    </property>\n"
"    <property name=\"Volume\" type=\"d\" access=\"readwrite\"/>\n"
"    <property name=\"Position\" type=\"x\" access=\"read\">\n"
"      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"false\"/>\n"
"    </property>\n"
"    <property name=\"MinimumRate\" type=\"d\" access=\"read\"/>\n"
"    <property name=\"MaximumRate\" type=\"d\" access=\"read\"/>\n"
"    <property name=\"CanGoNext\" type=\"b\" access=\"read\"/>\n"
"    <property name=\"CanGoPrevious\" type=\"b\" access=\"read\"/>\n"
"    <property name=\"CanPlay\" type=\"b\" access=\"read\"/>\n"
"    <property name=\"CanPause\" type=\"b\" access=\"read\"/>\n"
"    <property name=\"CanSeek\" type=\"b\" access=\"read\"/>\n"
"    <property name=\"CanControl\" type=\"b\" access=\"read\"/>\n"
"  </interface>\n")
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
    // Turns the session's signals into D-Bus ones. Each list names the properties whose value can
    // change with that signal; a property left out would stay stale in clients that cache it.
    MprisReproductor(QObject *parent, SesionMediosVexto *sesion, const QDBusConnection &bus)
        : QDBusAbstractAdaptor(parent), m_sesion(sesion), m_bus(bus)
    {
        connect(sesion, &SesionMediosVexto::estadoCambiado, this, [this] {
            // Taking and releasing the session both emit estadoCambiado, which is why the Can...
            // properties go with it.
            avisar({QStringLiteral("PlaybackStatus"), QStringLiteral("CanPlay"), QStringLiteral("CanPause"),
                    QStringLiteral("CanSeek"), QStringLiteral("CanGoNext"), QStringLiteral("CanGoPrevious")});
        });
        connect(sesion, &SesionMediosVexto::datosCambiados, this, [this] {
            avisar({QStringLiteral("Metadata"), QStringLiteral("CanSeek"), QStringLiteral("CanGoNext"),
                    QStringLiteral("CanGoPrevious")});
        });
        // MPRIS counts in microseconds: 1500 ms is sent as 1500000.
        connect(sesion, &SesionMediosVexto::saltado, this, [this](qint64 ms) { Q_EMIT Seeked(ms * 1000); });
        connect(sesion, &SesionMediosVexto::volumenCambiado, this, [this] { avisar({QStringLiteral("Volume")}); });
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
    // Also read by MinimumRate and MaximumRate, so the offered range is the single value 1.0, and
    // setRate ignores what it is given.
    double rate() const { return 1.0; }
    void setRate(double) {}
    double volume() const { return volumenMprisDesdeReproductor(m_sesion->volumen()); }
    // Answered by the player's own change (PropertiesChanged once it lands).
    void setVolume(double volumen)
    {
        // Checked before converting, because the conversion turns NaN into 0 and would mute the
        // player.
        if (!std::isnan(volumen))
            m_sesion->establecerVolumen(volumenReproductorDesdeMpris(volumen));
    }
    qlonglong position() const { return m_sesion->posicionMs() * 1000; }
    bool canGoNext() const { return m_sesion->puedeSiguiente(); }
    bool canGoPrevious() const { return m_sesion->puedeAnterior(); }
    bool canPlay() const { return m_sesion->activa(); }
    bool canPause() const { return m_sesion->activa(); }
    bool canSeek() const { return m_sesion->puedeBuscar(); }
    bool canControl() const { return true; }

    QVariantMap metadata() const
    {
        // The track id is present even with no holder, when it is the NoTrack path and the only
        // entry.
        QVariantMap m{{QStringLiteral("mpris:trackid"), QVariant::fromValue(pistaActual(*m_sesion))}};
        if (!m_sesion->activa())
            return m;
        const SesionMediosVexto::Datos d = m_sesion->datos();
        if (!d.titulo.isEmpty())
            m.insert(QStringLiteral("xesam:title"), d.titulo);
        // An unknown length is left out instead of being sent as 0. A known one goes in
        // microseconds: 90000 ms becomes 90000000.
        if (d.duracionMs > 0)
            m.insert(QStringLiteral("mpris:length"), qlonglong(d.duracionMs * 1000));
        if (!d.imagen.isEmpty())
            m.insert(QStringLiteral("mpris:artUrl"), d.imagen);
        return m;
    }

public Q_SLOTS:
    void Next() { m_sesion->siguiente(); }
    void Previous() { m_sesion->anterior(); }
    void Pause() { m_sesion->pausar(); }
    void PlayPause() { m_sesion->alternar(); }
    void Stop() { m_sesion->detener(); }
    void Play() { m_sesion->reproducir(); }
    // Microseconds to milliseconds, truncated toward zero: -1500 becomes -1, and 999 becomes 0.
    void Seek(qlonglong offset) { m_sesion->buscarRelativo(offset / 1000); }
    void SetPosition(const QDBusObjectPath &pista, qlonglong posicion)
    {
        // A request that names an earlier item, sent just before the item changed, is dropped
        // instead of moving the new one.
        if (pista == pistaActual(*m_sesion))
            m_sesion->buscarA(posicion / 1000);
    }
    void OpenUri(const QString &) {}

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    // Sends PropertiesChanged by hand, since Qt's adaptors do not announce property changes
    // themselves.
    void avisar(const QStringList &nombres)
    {
        QVariantMap cambios;
        for (const QString &n : nombres) {
            // Names are looked up in the meta-object and must match a Q_PROPERTY exactly; an
            // unknown one is skipped without notice.
            const int i = metaObject()->indexOfProperty(n.toLatin1().constData());
            if (i >= 0)
                cambios.insert(n, metaObject()->property(i).read(this));
        }
        QDBusMessage senal = QDBusMessage::createSignal(QString::fromLatin1(kRutaMpris),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("PropertiesChanged"));
        // The order is fixed by the signal: interface, changed values, then names sent without a
        // value. That last list is empty because the values always travel along.
        senal << QString::fromLatin1(kInterfazReproductor) << cambios << QStringList();
        m_bus.send(senal);
    }

    // Not owned. The adaptor hangs from an object that is the session's child, so the session
    // outlives it.
    SesionMediosVexto *m_sesion;
    // A copy of the handle, which refers to the same bus connection.
    QDBusConnection m_bus;
};

} // namespace

// Puts the player on the bus, or returns false with nothing left registered when there is no
// connection, the path is in use or the name is taken.
bool exportarMprisVexto(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    auto *objeto = new QObject(SesionMediosVexto::instancia());
    // Both adaptors are attached before the object is registered. They are its children, so
    // deleting the object below frees them too.
    new MprisRaiz(objeto);
    new MprisReproductor(objeto, SesionMediosVexto::instancia(), bus);
    // The object goes first and the name second, so a client that sees the name appear already
    // finds something at the path.
    if (!bus.registerObject(QString::fromLatin1(kRutaMpris), objeto)) {
        delete objeto;
        return false;
    }
    if (!bus.registerService(QString::fromLatin1(kServicioMpris))) {
        log::line(QStringLiteral("[VEXTO MPRIS] el nombre ya está tomado en el bus"));
        // The name was refused after the object had been registered, so the path is given up
        // before the object is deleted.
        bus.unregisterObject(QString::fromLatin1(kRutaMpris));
        delete objeto;
        return false;
    }
    return true;
}

#endif

} // namespace vexto

#ifndef Q_OS_WIN
#include "mpris.moc"
#endif
