// The desktop's media controls over a private session bus of our own: the
// name owned from the start, Stopped while nothing plays, what a player puts
// in the session (title, artwork, length, state), the change signals, and the
// commands a panel or a media key sends back, which reach only the player
// holding the session.

#include "mpris.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace vexto;

namespace {

const QString kReproductor = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRaiz = QStringLiteral("org.mpris.MediaPlayer2");

// Records what the controls asked of it.
struct Jugador {
    // Stands for the player in the session: its address says who is taking, updating or releasing,
    // and its destruction ends the hold.
    QObject objeto;
    QStringList pedidos;
    // The callbacks capture this, so the Jugador must stay at the same address for as long as the
    // session may call them.
    SesionMediosVexto::Controles controles(bool conSiguiente)
    {
        SesionMediosVexto::Controles c;
        c.reproducir = [this] { pedidos << QStringLiteral("play"); };
        c.pausar = [this] { pedidos << QStringLiteral("pause"); };
        c.detener = [this] { pedidos << QStringLiteral("stop"); };
        // Without this callback the session must report CanGoNext as false.
        if (conSiguiente)
            c.siguiente = [this] { pedidos << QStringLiteral("next"); };
        c.buscar = [this](qint64 ms) { pedidos << QStringLiteral("seek %1").arg(ms); };
        return c;
    }
};

} // namespace

class MprisTest : public QObject
{
    Q_OBJECT

    QProcess m_demonio;
    QString m_direccion;
    // Separate from the program's connection, so that calls and signals really cross the bus as
    // they would from a desktop panel.
    std::unique_ptr<QDBusConnection> m_cliente;

    // Reads one property over the bus. An error reply gives an invalid QVariant, which later turns
    // into an empty string, false or zero.
    QVariant propiedad(const QString &interfaz, const QString &nombre)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kServicioMpris), QString::fromLatin1(kRutaMpris),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        m << interfaz << nombre;
        // The exported object answers on this same thread. BlockWithGui keeps the event loop
        // running during the wait; a plain blocking call would stop the answer from being made.
        const QDBusMessage r = m_cliente->call(m, QDBus::BlockWithGui);
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return {};
        // Get wraps its result in a D-Bus variant, which has to be opened to reach the value
        // itself.
        return r.arguments().first().value<QDBusVariant>().variant();
    }

    QVariantMap metadatos()
    {
        const QVariant v = propiedad(kReproductor, QStringLiteral("Metadata"));
        QVariantMap m;
        // The map arrives still marshalled as a QDBusArgument, so it is streamed out into a
        // QVariantMap before its keys can be read.
        v.value<QDBusArgument>() >> m;
        return m;
    }

    // Calls a method of the player interface and requires a normal reply, even for commands the
    // session ignores. It returns after the reply, so a test can look at the recorded requests
    // straight away.
    void llamar(const QString &metodo, const QVariantList &argumentos = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kServicioMpris), QString::fromLatin1(kRutaMpris),
                                                        kReproductor, metodo);
        m.setArguments(argumentos);
        const QDBusMessage r = m_cliente->call(m, QDBus::BlockWithGui);
        QVERIFY2(r.type() == QDBusMessage::ReplyMessage, qPrintable(r.errorMessage()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // A skip here skips the whole test case, since each test needs the private bus.
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        // Without forking, the daemon stays a child that cleanupTestCase() can kill. Its address
        // is printed on standard output, the channel read below.
        m_demonio.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_demonio.waitForReadyRead(5000));
        m_direccion = QString::fromUtf8(m_demonio.readLine()).trimmed();
        QVERIFY(!m_direccion.isEmpty());

        // Each connection gets its own name, because connectToBus() hands back the existing
        // connection when a name is reused.
        QDBusConnection programa = QDBusConnection::connectToBus(m_direccion, QStringLiteral("programa"));
        QVERIFY(programa.isConnected());
        QVERIFY(exportarMprisVexto(programa));
        // A second copy cannot take the name.
        QDBusConnection otro = QDBusConnection::connectToBus(m_direccion, QStringLiteral("otro"));
        QVERIFY(!exportarMprisVexto(otro));
        m_cliente = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_direccion, QStringLiteral("cliente")));
        QVERIFY(m_cliente->isConnected());
    }

    void cleanupTestCase()
    {
        m_cliente.reset();
        m_demonio.kill();
        // Waits for the exit, so that the QProcess is not destroyed with its child still running.
        m_demonio.waitForFinished();
    }

    // The session is a single object shared by the whole process; a holder left by one test would
    // show up in the next.
    void init() { SesionMediosVexto::instancia()->reiniciar(); }

    void noBusExportsNothing()
    {
        // The socket path does not exist, so this connection fails and the export has to report
        // false.
        QDBusConnection ninguno = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("ninguno"));
        QVERIFY(!ninguno.isConnected());
        QVERIFY(!exportarMprisVexto(ninguno));
    }

    void nameOwnedAndStoppedWhileNothingPlays()
    {
        QVERIFY(m_cliente->interface()->isServiceRegistered(QString::fromLatin1(kServicioMpris)));
        QCOMPARE(propiedad(kRaiz, QStringLiteral("Identity")).toString(), QStringLiteral("Vexto Dazir"));
        QCOMPARE(propiedad(kRaiz, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("vexto-dazir"));
        QCOMPARE(propiedad(kReproductor, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanPlay")).toBool(), false);
        // With nothing playing, the track id is still present and holds the NoTrack path that
        // MPRIS reserves for this. It travels as an object path, not as a string.
        const QVariantMap m = metadatos();
        QCOMPARE(m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

        // Introspection, as desktop tools do it.
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--address"), m_direccion,
                                              QStringLiteral("--dest"), QString::fromLatin1(kServicioMpris),
                                              QStringLiteral("--object-path"), QString::fromLatin1(kRutaMpris)});
        // This part is optional: when gdbus cannot be started, the test goes on without it.
        if (gdbus.waitForStarted(3000)) {
            // The program answers on this thread: keep its events running meanwhile.
            QTRY_VERIFY_WITH_TIMEOUT(gdbus.state() == QProcess::NotRunning, 20000);
            const QString salida = QString::fromUtf8(gdbus.readAllStandardOutput());
            QVERIFY2(salida.contains(QStringLiteral("interface org.mpris.MediaPlayer2.Player")), qPrintable(salida));
            QVERIFY(salida.contains(QStringLiteral("PlayPause")));
        }
    }

    void aPlayerFillsTheSessionAndHearsTheCommands()
    {
        auto *sesion = SesionMediosVexto::instancia();
        Jugador jugador;
        // The empty service name accepts the signal from any sender. The slot takes the raw
        // message, so it can unpack the arguments itself.
        QVERIFY(m_cliente->connect(QString(), QString::fromLatin1(kRutaMpris), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"), this, SLOT(propiedadesCambiadas(QDBusMessage))));
        // The match rule goes to the bus without waiting for its answer; a
        // round trip on the same connection makes sure the bus has it before
        // the program (on another connection) signals anything.
        QCOMPARE(propiedad(kRaiz, QStringLiteral("Identity")).toString(), QStringLiteral("Vexto Dazir"));
        // The list is not emptied by init(), so signals received before this point are dropped
        // here.
        m_avisos.clear();

        // The last value is the length in milliseconds, here one hour.
        sesion->tomar(&jugador.objeto, jugador.controles(true),
                      {QStringLiteral("Dark • T1 E2"), QStringLiteral("http://127.0.0.1:47802/t/p/w1280/dark.jpg"), 3'600'000});
        sesion->setEstado(&jugador.objeto, SesionMediosVexto::Estado::Reproduciendo);
        sesion->setPosicion(&jugador.objeto, 60'000);

        QCOMPARE(propiedad(kReproductor, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        const QVariantMap m = metadatos();
        QCOMPARE(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Dark • T1 E2"));
        // MPRIS counts in microseconds: 3'600'000 ms becomes 3'600'000'000. The position below is
        // scaled the same way.
        QCOMPARE(m.value(QStringLiteral("mpris:length")).toLongLong(), 3'600'000'000LL);
        QCOMPARE(m.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("http://127.0.0.1:47802/t/p/w1280/dark.jpg"));
        // Kept for SetPosition, which must name the current track to be obeyed.
        const QString pista = m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        QVERIFY(pista.startsWith(QStringLiteral("/io/github/vextodazir/item/")));
        QCOMPARE(propiedad(kReproductor, QStringLiteral("Position")).toLongLong(), 60'000'000LL);
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanGoNext")).toBool(), true);
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanSeek")).toBool(), true);
        // The signal arrives asynchronously, unlike the property replies above, so it is awaited
        // with the event loop running.
        QTRY_VERIFY_WITH_TIMEOUT(m_avisos.contains(QStringLiteral("PlaybackStatus=Playing")), 15000);

        // The state is Playing, so the toggle asks for a pause. The recorder never reports a new
        // state or position back, so the seeks below all start from 60 s.
        llamar(QStringLiteral("PlayPause"));
        // Seek is relative: 60 000 ms plus 10 000 ms asks the player for 70 000.
        llamar(QStringLiteral("Seek"), {qlonglong(10'000'000)});
        // 60 000 ms minus 120 000 ms would be negative, so the request is held at 0.
        llamar(QStringLiteral("Seek"), {qlonglong(-120'000'000)});
        // SetPosition is absolute: 5'000'000 microseconds reach the player as 5000 ms, whatever
        // the current position.
        llamar(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(pista)), qlonglong(5'000'000)});
        // Names a track that is not the current one, so it gets a reply but leaves no request.
        llamar(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/other/track"))), qlonglong(7'000'000)});
        llamar(QStringLiteral("Next"));
        llamar(QStringLiteral("Stop"));
        // Seven calls leave six requests, in the order sent; the SetPosition for the other track
        // is the one absent.
        QCOMPARE(jugador.pedidos, (QStringList{QStringLiteral("pause"), QStringLiteral("seek 70000"), QStringLiteral("seek 0"),
                                               QStringLiteral("seek 5000"), QStringLiteral("next"), QStringLiteral("stop")}));

        // Another player takes over: the first one hears nothing any more.
        Jugador tv;
        // No next callback and a length of 0, which turn off CanGoNext and CanSeek.
        sesion->tomar(&tv.objeto, tv.controles(false), {QStringLiteral("Canal 24"), QString(), 0});
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanGoNext")).toBool(), false);
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanSeek")).toBool(), false);   // live
        llamar(QStringLiteral("Play"));
        // Answered without error but not passed on, since a stream of unknown length cannot seek;
        // tv records only the play.
        llamar(QStringLiteral("Seek"), {qlonglong(10'000'000)});
        QCOMPARE(tv.pedidos, QStringList{QStringLiteral("play")});
        QCOMPARE(jugador.pedidos.size(), 6);
        sesion->soltar(&jugador.objeto);   // not the holder: nothing changes
        // Paused is the state a session has after tomar() until its holder reports another; tv
        // never called setEstado().
        QCOMPARE(propiedad(kReproductor, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));

        sesion->soltar(&tv.objeto);
        QCOMPARE(propiedad(kReproductor, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QTRY_VERIFY_WITH_TIMEOUT(m_avisos.contains(QStringLiteral("PlaybackStatus=Stopped")), 15000);
    }

    void aDestroyedPlayerStopsTheSession()
    {
        auto *sesion = SesionMediosVexto::instancia();
        auto jugador = std::make_unique<Jugador>();
        sesion->tomar(&jugador->objeto, jugador->controles(false), {QStringLiteral("Película"), QString(), 1000});
        QCOMPARE(propiedad(kReproductor, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
        // Destroys the player without soltar(). The session has to notice that the QObject is gone
        // and drop the callbacks, which point into the freed Jugador.
        jugador.reset();
        QCOMPARE(propiedad(kReproductor, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        llamar(QStringLiteral("Play"));   // nobody to drive: no crash
    }

public Q_SLOTS:
    // Has to be a slot, because the D-Bus connection finds it by its signature text. Turns each
    // changed property into a "name=value" line for the tests to search.
    void propiedadesCambiadas(const QDBusMessage &mensaje)
    {
        const QList<QVariant> args = mensaje.arguments();
        // The changed properties are the second argument, after the interface name, so a shorter
        // message has nothing to read.
        if (args.size() < 2)
            return;
        QVariantMap cambios;
        args.at(1).value<QDBusArgument>() >> cambios;
        for (auto it = cambios.cbegin(); it != cambios.cend(); ++it) {
            // Accepts a value either still wrapped in a D-Bus variant or already opened, so the
            // text is the same in both cases.
            const QVariant v = it.value().canConvert<QDBusVariant>() ? it.value().value<QDBusVariant>().variant() : it.value();
            // Values with no text form, such as the metadata map, leave nothing after the equals
            // sign; plain ones read like PlaybackStatus=Playing.
            m_avisos << it.key() + QLatin1Char('=') + v.toString();
        }
    }

private:
    QStringList m_avisos;
};

// Supplies the application and event loop that D-Bus calls and signals depend on.
QTEST_MAIN(MprisTest)
#include "tst_mpris.moc"
