// The desktop's media controls over a private session bus of our own: the
// name owned from the start, Stopped while nothing plays, what a player puts
// in the session (title, artwork, length, state, volume), the change signals,
// and the commands a panel or a media key sends back, which reach only the
// player holding the session. Artwork is only what the desktop may fetch.

#include "mpris.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace vexto;

namespace {

// Interface of the player's own state and commands. Properties are read and written through the
// standard Properties interface, so this name travels there as an argument. Only llamar uses it as
// the interface of the call itself.
const QString kReproductor = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRaiz = QStringLiteral("org.mpris.MediaPlayer2");

// Records what the controls asked of it.
struct Jugador {
    // The identity of this player towards the session: tomar, setEstado, setVolumen and soltar all
    // receive its address, and calls made with another address than the holder's must change
    // nothing. Its destruction also ends the session, as aDestroyedPlayerStopsTheSession checks.
    QObject objeto;
    QStringList pedidos;
    // The lambdas capture this, so a Jugador must stay where it is while the session holds its
    // controls. A command that is not asked for stays unset in c, and that is what the desktop
    // sees as CanGoNext or CanGoPrevious being false.
    SesionMediosVexto::Controles controles(bool conSiguiente, bool conAnterior = false)
    {
        SesionMediosVexto::Controles c;
        c.reproducir = [this] { pedidos << QStringLiteral("play"); };
        c.pausar = [this] { pedidos << QStringLiteral("pause"); };
        c.detener = [this] { pedidos << QStringLiteral("stop"); };
        if (conSiguiente)
            c.siguiente = [this] { pedidos << QStringLiteral("next"); };
        if (conAnterior)
            c.anterior = [this] { pedidos << QStringLiteral("previous"); };
        // Receives an absolute position in milliseconds, not an offset: a Seek of +10 s from 60 s
        // is recorded as "seek 70000".
        c.buscar = [this](qint64 ms) { pedidos << QStringLiteral("seek %1").arg(ms); };
        // Rounded to one decimal so that the cube root behind the value can be compared as text:
        // 79.37 becomes "volume 79.4".
        c.volumen = [this](double v) { pedidos << QStringLiteral("volume %1").arg(v, 0, 'f', 1); };
        return c;
    }
};

} // namespace

// The exported service and the client that questions it live in the same process and thread, on
// two separate connections to a dbus-daemon started for the run. Tests drive the session singleton
// directly, then look at the result from the client's side, through property reads, method calls
// and the change signals gathered in m_avisos. Since one thread plays both parts, each wait has to
// keep the event loop turning. The bus and the exported object last for the whole run, while the
// session is reset before each test.
class MprisTest : public QObject
{
    Q_OBJECT

    QProcess m_demonio;
    // Address of the private bus as the daemon printed it; the named connections and the gdbus
    // process all join through it.
    QString m_direccion;
    // Held by pointer because QDBusConnection has no default constructor and the address is known
    // only once the daemon runs.
    std::unique_ptr<QDBusConnection> m_cliente;

    // Reads one property as a desktop panel would, over the bus. An error reply or an empty one
    // gives an invalid QVariant, which introspectionAnnotatesPosition relies on to tell that a
    // property does not answer.
    QVariant propiedad(const QString &interfaz, const QString &nombre)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kServicioMpris), QString::fromLatin1(kRutaMpris),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        m << interfaz << nombre;
        // The service answers on this very thread, so the wait must process events. A plain
        // blocking call would keep the request from being handled until it timed out.
        const QDBusMessage r = m_cliente->call(m, QDBus::BlockWithGui);
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return {};
        // Get returns its value inside a D-Bus variant, so the wrapper comes off here and callers
        // can convert directly with toString or toBool.
        return r.arguments().first().value<QDBusVariant>().variant();
    }

    QVariantMap metadatos()
    {
        const QVariant v = propiedad(kReproductor, QStringLiteral("Metadata"));
        QVariantMap m;
        // A nested a{sv} arrives still marshalled, as a QDBusArgument, and has to be streamed out
        // into the map. The values inside keep their D-Bus types, which is why tests read the
        // track id as a QDBusObjectPath.
        v.value<QDBusArgument>() >> m;
        return m;
    }

    // Writes a property of the player interface. A failed check returns from this helper only: the
    // test is marked as failed, but its remaining lines still run.
    void escribir(const QString &nombre, const QVariant &valor)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kServicioMpris), QString::fromLatin1(kRutaMpris),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        // Set expects a variant as its third argument. Without the QDBusVariant wrapper the value
        // would be sent as a bare double and the signature would not match.
        m << kReproductor << nombre << QVariant::fromValue(QDBusVariant(valor));
        const QDBusMessage r = m_cliente->call(m, QDBus::BlockWithGui);
        QVERIFY2(r.type() == QDBusMessage::ReplyMessage, qPrintable(r.errorMessage()));
    }

    // The player interface as introspection tells it: name -> "type access
    // [annotation=value]" for every property; methods and signals by name.
    QMap<QString, QString> introspeccion(QStringList *metodos)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kServicioMpris), QString::fromLatin1(kRutaMpris),
                                                        QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                        QStringLiteral("Introspect"));
        const QDBusMessage r = m_cliente->call(m, QDBus::BlockWithGui);
        QMap<QString, QString> propiedades;
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return propiedades;
        // Walks the XML token by token, with two pieces of state: whether the current interface is
        // the player's, and the property last opened, to which annotations are added. Position,
        // for instance, starts as "x read" and then grows by "
        // org.freedesktop.DBus.Property.EmitsChangedSignal=false".
        QXmlStreamReader xml(r.arguments().first().toString());
        bool dentro = false;
        QString propiedad;
        while (!xml.atEnd()) {
            xml.readNext();
            const auto a = xml.attributes();
            if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
                dentro = a.value(QLatin1String("name")) == kReproductor;
            else if (xml.isEndElement() && xml.name() == QLatin1String("interface"))
                dentro = false;
            // Other interfaces on the same object, such as the root one, are dropped here. The
            // opening tag of the player interface itself passes but matches none of the branches
            // below.
            if (!dentro || !xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("property")) {
                propiedad = a.value(QLatin1String("name")).toString();
                propiedades[propiedad] = a.value(QLatin1String("type")).toString() + QLatin1Char(' ')
                                         + a.value(QLatin1String("access")).toString();
            } else if (xml.name() == QLatin1String("annotation") && !propiedad.isEmpty()) {
                // Annotations are children of their property element, so they follow it in the
                // stream and belong to the name remembered last.
                propiedades[propiedad] += QLatin1Char(' ') + a.value(QLatin1String("name")).toString() + QLatin1Char('=')
                                          + a.value(QLatin1String("value")).toString();
            } else if (xml.name() == QLatin1String("method") || xml.name() == QLatin1String("signal")) {
                // Forgets the last property, so that an annotation inside a method or signal is
                // not added to it.
                propiedad.clear();
                *metodos << a.value(QLatin1String("name")).toString();
            }
        }
        return propiedades;
    }

    // Calls a method of the player interface. The D-Bus signature follows from the types held in
    // the QVariants, so callers must pass exact ones: times as qlonglong (x) and track ids as
    // QDBusObjectPath (o).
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
        // A skip in initTestCase skips every test of the class, as none can run without a bus.
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        // With --nofork the daemon stays our child process, so cleanupTestCase can end it through
        // m_demonio. The 1 in --print-address is the descriptor, standard output, from which the
        // address is read below.
        m_demonio.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_demonio.waitForReadyRead(5000));
        m_direccion = QString::fromUtf8(m_demonio.readLine()).trimmed();
        QVERIFY(!m_direccion.isEmpty());

        // QtDBus keeps a connection under its name until it is disconnected, so the export
        // outlives this local handle and serves all the tests.
        QDBusConnection programa = QDBusConnection::connectToBus(m_direccion, QStringLiteral("programa"));
        QVERIFY(programa.isConnected());
        QVERIFY(exportarMprisVexto(programa));
        // A second copy cannot take the name.
        QDBusConnection otro = QDBusConnection::connectToBus(m_direccion, QStringLiteral("otro"));
        // The name already belongs to the first connection, and the export must report that by
        // returning false.
        QVERIFY(!exportarMprisVexto(otro));
        m_cliente = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_direccion, QStringLiteral("cliente")));
        QVERIFY(m_cliente->isConnected());
        // An empty service name accepts the signal from any sender on that path. The slot takes
        // the whole QDBusMessage and so gets the arguments undecoded.
        QVERIFY(m_cliente->connect(QString(), QString::fromLatin1(kRutaMpris), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"), this, SLOT(propiedadesCambiadas(QDBusMessage))));
        // The match rule goes to the bus without waiting for its answer; a
        // round trip on the same connection makes sure the bus has it before
        // the program (on another connection) signals anything.
        QCOMPARE(propiedad(kRaiz, QStringLiteral("Identity")).toString(), QStringLiteral("Vexto Dazir"));
    }

    void cleanupTestCase()
    {
        // The client's handle goes before the bus it talks to. Waiting after the kill makes sure
        // that m_demonio is not destroyed with its process still running.
        m_cliente.reset();
        m_demonio.kill();
        m_demonio.waitForFinished();
    }

    // The session is one object for the whole process; without the reset a holder, title or volume
    // from one test would show up in the next.
    void init() { SesionMediosVexto::instancia()->reiniciar(); }

    void noBusExportsNothing()
    {
        // Connecting to an unreachable address still returns an object, only a disconnected one,
        // and the export has to turn it down with false.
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
        const QVariantMap m = metadatos();
        // NoTrack is the path MPRIS reserves for "no current track", so metadata is present even
        // when nobody holds the session.
        QCOMPARE(m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

        // Introspection, as desktop tools do it.
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--address"), m_direccion,
                                              QStringLiteral("--dest"), QString::fromLatin1(kServicioMpris),
                                              QStringLiteral("--object-path"), QString::fromLatin1(kRutaMpris)});
        // Where gdbus is not installed the process does not start and this part is passed over;
        // the checks above do not depend on it.
        if (gdbus.waitForStarted(3000)) {
            // The program answers on this thread: keep its events running meanwhile.
            QTRY_VERIFY_WITH_TIMEOUT(gdbus.state() == QProcess::NotRunning, 20000);
            const QString salida = QString::fromUtf8(gdbus.readAllStandardOutput());
            QVERIFY2(salida.contains(QStringLiteral("interface org.mpris.MediaPlayer2.Player")), qPrintable(salida));
            QVERIFY(salida.contains(QStringLiteral("PlayPause")));
        }
    }

    // Every property of the interface, as written out for introspection;
    // Position is never announced, and says so.
    void introspectionAnnotatesPosition()
    {
        QStringList metodos;
        const QMap<QString, QString> propiedades = introspeccion(&metodos);
        const QString sinAviso = QStringLiteral(" org.freedesktop.DBus.Property.EmitsChangedSignal=false");
        // Compared as a whole map, so a property added, removed or given another type or access
        // fails the test until it is listed here.
        const QMap<QString, QString> esperadas{
            {QStringLiteral("PlaybackStatus"), QStringLiteral("s read")},
            {QStringLiteral("Rate"), QStringLiteral("d readwrite")},
            {QStringLiteral("Metadata"), QStringLiteral("a{sv} read org.qtproject.QtDBus.QtTypeName=QVariantMap")},
            {QStringLiteral("Volume"), QStringLiteral("d readwrite")},
            {QStringLiteral("Position"), QStringLiteral("x read") + sinAviso},
            {QStringLiteral("MinimumRate"), QStringLiteral("d read")},
            {QStringLiteral("MaximumRate"), QStringLiteral("d read")},
            {QStringLiteral("CanGoNext"), QStringLiteral("b read")},
            {QStringLiteral("CanGoPrevious"), QStringLiteral("b read")},
            {QStringLiteral("CanPlay"), QStringLiteral("b read")},
            {QStringLiteral("CanPause"), QStringLiteral("b read")},
            {QStringLiteral("CanSeek"), QStringLiteral("b read")},
            {QStringLiteral("CanControl"), QStringLiteral("b read")},
        };
        QCOMPARE(propiedades, esperadas);
        // Methods and signals share this list; Seeked is the only signal in it. Sorting makes the
        // comparison independent of the order in the XML.
        metodos.sort();
        QCOMPARE(metodos, (QStringList{"Next", "OpenUri", "Pause", "Play", "PlayPause", "Previous", "Seek", "Seeked",
                                       "SetPosition", "Stop"}));
        // Every property named there answers.
        for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it)
            QVERIFY2(propiedad(kReproductor, it.key()).isValid(), qPrintable(it.key()));
    }

    // MPRIS's Volume is linear amplitude; the player's 0..100 is libmpv's
    // cubic scale, so half the MPRIS volume is 79 there, and 50 is 0.125.
    void volumeOnTheDesktopsScale_data()
    {
        QTest::addColumn<double>("mpris");
        QTest::addColumn<QString>("pedido");
        QTest::newRow("full") << 1.0 << "volume 100.0";
        QTest::newRow("half the amplitude") << 0.5 << "volume 79.4";
        QTest::newRow("an eighth") << 0.125 << "volume 50.0";
        QTest::newRow("silence") << 0.0 << "volume 0.0";
        // Values outside the range end at the limits of the scale: -0.5 gives 0, and 1.7 gives 100
        // rather than the 119 its cube root would yield.
        QTest::newRow("negative is silence") << -0.5 << "volume 0.0";
        QTest::newRow("above full") << 1.7 << "volume 100.0";
    }

    void volumeOnTheDesktopsScale()
    {
        QFETCH(double, mpris);
        QFETCH(QString, pedido);
        Jugador jugador;
        // A player has to hold the session first, since a volume written while nobody does reaches
        // no one.
        SesionMediosVexto::instancia()->tomar(&jugador.objeto, jugador.controles(false), {QStringLiteral("Película"), QString(), 1000});
        escribir(QStringLiteral("Volume"), mpris);
        QCOMPARE(jugador.pedidos, QStringList{pedido});
    }

    void theDesktopHearsThePlayersVolume()
    {
        auto *sesion = SesionMediosVexto::instancia();
        const auto volumen = [this] { return propiedad(kReproductor, QStringLiteral("Volume")).toDouble(); };
        // Nobody plays: full, and a write reaches no one.
        QCOMPARE(volumen(), 1.0);
        escribir(QStringLiteral("Volume"), 0.3);
        QCOMPARE(volumen(), 1.0);

        Jugador jugador;
        sesion->tomar(&jugador.objeto, jugador.controles(false), {QStringLiteral("Película"), QString(), 1000});
        // Drops the notices received so far, so that the wait below does not match an older one.
        m_avisos.clear();
        // The way back from the player's scale is the cube: 50 of 100 is 0.5, and 0.5³ = 0.125.
        sesion->setVolumen(&jugador.objeto, 50);
        QCOMPARE(volumen(), 0.125);
        // The signal crosses the bus and arrives later than the property read, so it is waited for
        // with the event loop running.
        QTRY_VERIFY_WITH_TIMEOUT(m_avisos.contains(QStringLiteral("Volume=0.125")), 15000);
        // Only the player holding the session tells it.
        Jugador otro;
        sesion->setVolumen(&otro.objeto, 10);
        QCOMPARE(volumen(), 0.125);
        sesion->soltar(&jugador.objeto);
        QCOMPARE(volumen(), 1.0);
        // Releasing the session puts the volume back to full and must announce it too. The double
        // 1.0 becomes the text "1".
        QTRY_VERIFY_WITH_TIMEOUT(m_avisos.contains(QStringLiteral("Volume=1")), 15000);
    }

    // Artwork goes to the desktop, which fetches or reads it itself: only an
    // http(s) address, or a file of the program's own artwork folder.
    void artworkOnlyWhatTheDesktopMayFetch_data()
    {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<QString>("esperada");   // <arte>: the artwork folder
        // Well-formed https with a host, so its length of more than 5000 characters is the one
        // reason to refuse it.
        const QString largo = QStringLiteral("https://logos.example/") + QString(5000, QLatin1Char('x'));
        QTest::newRow("https") << "https://image.tmdb.org/t/p/w500/a.jpg" << "https://image.tmdb.org/t/p/w500/a.jpg";
        QTest::newRow("http loopback") << "http://127.0.0.1:47802/t/p/w1280/dark.jpg" << "http://127.0.0.1:47802/t/p/w1280/dark.jpg";
        // Accepted addresses come out normalised: the scheme in lower case here, and in the next
        // row the outer blanks trimmed and the inner one written as %20.
        QTest::newRow("upper-case scheme") << "HTTP://logos.example/24.png" << "http://logos.example/24.png";
        QTest::newRow("blank in the path") << " http://logos.example/canal 24.png " << "http://logos.example/canal%2024.png";
        QTest::newRow("file of ours") << "file://<arte>/canal.png" << "file://<arte>/canal.png";
        QTest::newRow("file elsewhere") << "file:///etc/passwd" << "";
        QTest::newRow("dot-dot out of ours") << "file://<arte>/../secreto.png" << "";
        // The name lies inside the folder but is a link to secreto.png outside it, so comparing
        // path prefixes would not be enough: the link has to be resolved.
        QTest::newRow("link out of ours") << "file://<arte>/enlace.png" << "";
        QTest::newRow("missing file of ours") << "file://<arte>/nada.png" << "";
        QTest::newRow("our folder itself") << "file://<arte>" << "";
        // A file address with a host part names a file on another machine, even though its path
        // matches the artwork folder.
        QTest::newRow("file on another host") << "file://servidor<arte>/canal.png" << "";
        QTest::newRow("plain path") << "/etc/passwd" << "";
        QTest::newRow("relative") << "logo.png" << "";
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << "";
        QTest::newRow("ftp") << "ftp://logos.example/24.png" << "";
        QTest::newRow("http without host") << "http:///etc/passwd" << "";
        QTest::newRow("image provider") << "image://remote/http%3A%2F%2Flogos.example%2F24.png" << "";
        QTest::newRow("endless address") << largo << "";
        QTest::newRow("empty") << "" << "";
    }

    void artworkOnlyWhatTheDesktopMayFetch()
    {
        QFETCH(QString, direccion);
        QFETCH(QString, esperada);
        QTemporaryDir raiz;
        // Resolves any link in the temporary directory's own path, which leaves enlace.png as the
        // only link that matters to the result.
        const QString base = QFileInfo(raiz.path()).canonicalFilePath();
        const QString arte = base + QStringLiteral("/arte");
        QVERIFY(QDir().mkpath(arte));
        for (const QString &archivo : {arte + QStringLiteral("/canal.png"), base + QStringLiteral("/secreto.png")}) {
            QFile f(archivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PNG");
        }
        QVERIFY(QFile::link(base + QStringLiteral("/secreto.png"), arte + QStringLiteral("/enlace.png")));
        SesionMediosVexto::setCarpetaArte(arte);
        // The folder's real name is known only now, so the rows carry the mark <arte>, replaced in
        // both the input and the expected value.
        direccion.replace(QStringLiteral("<arte>"), arte);
        esperada.replace(QStringLiteral("<arte>"), arte);
        QCOMPARE(SesionMediosVexto::imagenPermitida(direccion), esperada);

        // Whichever player hands it over, the bus carries no other artwork.
        auto *sesion = SesionMediosVexto::instancia();
        Jugador jugador;
        sesion->tomar(&jugador.objeto, jugador.controles(false), {QStringLiteral("Canal 24"), direccion, 0});
        // For a refused address the key is absent, and a missing entry reads as an empty string,
        // which equals the expected "".
        QCOMPARE(metadatos().value(QStringLiteral("mpris:artUrl")).toString(), esperada);
        // Changing the data of a running session goes through the same filter: the refused address
        // removes the key and does not leave the earlier artwork in place.
        sesion->setDatos(&jugador.objeto, {QStringLiteral("Canal 24"), QStringLiteral("file:///etc/shadow"), 0});
        QVERIFY(!metadatos().contains(QStringLiteral("mpris:artUrl")));
        sesion->setDatos(&jugador.objeto, {QStringLiteral("Canal 24"), direccion, 0});
        QCOMPARE(metadatos().value(QStringLiteral("mpris:artUrl")).toString(), esperada);
        // The folder is a setting of the whole process, while raiz deletes its directory on
        // return, so it must not stay set.
        SesionMediosVexto::setCarpetaArte({});
    }

    void aPlayerFillsTheSessionAndHearsTheCommands()
    {
        auto *sesion = SesionMediosVexto::instancia();
        Jugador jugador;
        m_avisos.clear();

        // The session counts in milliseconds and MPRIS in microseconds: the length of 3'600'000 is
        // read back as 3'600'000'000, and the position of 60'000 as 60'000'000.
        sesion->tomar(&jugador.objeto, jugador.controles(true),
                      {QStringLiteral("Dark • T1 E2"), QStringLiteral("http://127.0.0.1:47802/t/p/w1280/dark.jpg"), 3'600'000});
        sesion->setEstado(&jugador.objeto, SesionMediosVexto::Estado::Reproduciendo);
        sesion->setPosicion(&jugador.objeto, 60'000);

        QCOMPARE(propiedad(kReproductor, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        const QVariantMap m = metadatos();
        QCOMPARE(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Dark • T1 E2"));
        QCOMPARE(m.value(QStringLiteral("mpris:length")).toLongLong(), 3'600'000'000LL);
        QCOMPARE(m.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("http://127.0.0.1:47802/t/p/w1280/dark.jpg"));
        const QString pista = m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        QVERIFY(pista.startsWith(QStringLiteral("/io/github/vextodazir/item/")));
        QCOMPARE(propiedad(kReproductor, QStringLiteral("Position")).toLongLong(), 60'000'000LL);
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanGoNext")).toBool(), true);
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanSeek")).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(m_avisos.contains(QStringLiteral("PlaybackStatus=Playing")), 15000);

        // The state is Playing, so the toggle arrives as "pause".
        llamar(QStringLiteral("PlayPause"));
        llamar(QStringLiteral("Seek"), {qlonglong(10'000'000)});
        // Two minutes back from a position of one minute would be negative; the request stops at
        // 0.
        llamar(QStringLiteral("Seek"), {qlonglong(-120'000'000)});
        llamar(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(pista)), qlonglong(5'000'000)});
        // SetPosition names the track it is meant for. One for another track is stale and ignored,
        // so six requests come out of these seven calls.
        llamar(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/other/track"))), qlonglong(7'000'000)});
        llamar(QStringLiteral("Next"));
        llamar(QStringLiteral("Stop"));
        QCOMPARE(jugador.pedidos, (QStringList{QStringLiteral("pause"), QStringLiteral("seek 70000"), QStringLiteral("seek 0"),
                                               QStringLiteral("seek 5000"), QStringLiteral("next"), QStringLiteral("stop")}));

        // Another player takes over: the first one hears nothing any more.
        Jugador tv;
        sesion->tomar(&tv.objeto, tv.controles(false), {QStringLiteral("Canal 24"), QString(), 0});
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanGoNext")).toBool(), false);
        // This player does supply buscar; the length of 0 alone makes it unseekable, and the Seek
        // below is therefore dropped.
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanSeek")).toBool(), false);   // live
        llamar(QStringLiteral("Play"));
        llamar(QStringLiteral("Seek"), {qlonglong(10'000'000)});
        QCOMPARE(tv.pedidos, QStringList{QStringLiteral("play")});
        QCOMPARE(jugador.pedidos.size(), 6);
        llamar(QStringLiteral("Next"));
        llamar(QStringLiteral("Previous"));
        QVERIFY(tv.pedidos.size() == 1 && jugador.pedidos.size() == 6);

        // A player with both (the TV player changing channel): the desktop
        // and the media keys go either way.
        Jugador zapping;
        m_avisos.clear();
        sesion->tomar(&zapping.objeto, zapping.controles(true, true), {QStringLiteral("Canal 24"), QString(), 0});
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanGoNext")).toBool(), true);
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanGoPrevious")).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(m_avisos.contains(QStringLiteral("CanGoPrevious=true")), 15000);
        llamar(QStringLiteral("Previous"));
        llamar(QStringLiteral("Next"));
        // Media keys pressed in the window use the same callbacks as the bus, and true means that
        // the session took the key.
        QVERIFY(sesion->manejarTecla(Qt::Key_MediaPrevious));
        QVERIFY(sesion->manejarTecla(Qt::Key_MediaNext));
        QCOMPARE(zapping.pedidos, (QStringList{QStringLiteral("previous"), QStringLiteral("next"),
                                               QStringLiteral("previous"), QStringLiteral("next")}));
        sesion->tomar(&tv.objeto, tv.controles(false), {QStringLiteral("Canal 24"), QString(), 0});
        QCOMPARE(propiedad(kReproductor, QStringLiteral("CanGoPrevious")).toBool(), false);
        sesion->soltar(&jugador.objeto);   // not the holder: nothing changes
        // Paused and not Playing because tomar starts a new holder as paused until it calls
        // setEstado.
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
        // No soltar here: the destruction of objeto alone must release the session. The stored
        // callbacks point into the destroyed Jugador, so the Play below must not reach them.
        jugador.reset();
        QCOMPARE(propiedad(kReproductor, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        llamar(QStringLiteral("Play"));   // nobody to drive: no crash
    }

public Q_SLOTS:
    // Notes each changed property as "name=value", for example "CanGoPrevious=true". It is a
    // public slot because QtTest runs private slots as tests.
    void propiedadesCambiadas(const QDBusMessage &mensaje)
    {
        const QList<QVariant> args = mensaje.arguments();
        // PropertiesChanged carries the interface name and then the map of changes; a shorter
        // message has no map to read.
        if (args.size() < 2)
            return;
        QVariantMap cambios;
        args.at(1).value<QDBusArgument>() >> cambios;
        for (auto it = cambios.cbegin(); it != cambios.cend(); ++it) {
            // A value may come wrapped in a QDBusVariant or already unwrapped, and both must give
            // the same text.
            const QVariant v = it.value().canConvert<QDBusVariant>() ? it.value().value<QDBusVariant>().variant() : it.value();
            m_avisos << it.key() + QLatin1Char('=') + v.toString();
        }
    }

private:
    // Grows over the whole run and is not emptied by init, so a test that waits for a notice
    // clears it first.
    QStringList m_avisos;
};

QTEST_MAIN(MprisTest)
#include "tst_mpris.moc"
