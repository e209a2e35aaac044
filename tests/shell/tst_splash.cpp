// The splash's routing and the secondary initialisation, in virtual time
// against a scripted media engine.

#include "app_init.h"
#include "async.h"
#include "clock.h"
#include "fake_media_engine.h"
#include "log.h"
#include "splash_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace vexto;

namespace {
// Global because the sink capturar() is a plain function with no object to write to. init()
// empties it, so counts cover one test only.
QStringList g_lineas;
void capturar(const QString &l) { g_lineas << l; }

// Notes its start before suspending and its end after resuming, so the order of entries shows
// which loads ran one after another and which overlapped. The name is taken by value so that it
// lives in the coroutine frame across the wait. The list is only pointed to and must outlive the
// load.
QCoro::Task<> cargaQueTarda(int ms, QStringList *orden, QString nombre)
{
    orden->append(nombre + QStringLiteral(" empieza"));
    co_await sleepMs(ms);
    orden->append(nombre + QStringLiteral(" termina"));
}
} // namespace

class TstSplash : public QObject
{
    Q_OBJECT
    VirtualClock *m_clock = nullptr;

    // Moves virtual time, then turns the event loop so that queued work runs. avanzar(0) is useful
    // by itself: no time passes, but what an emit has queued is delivered.
    void avanzar(qint64 ms)
    {
        m_clock->advance(ms);
        QCoreApplication::processEvents();
    }
    // Matches a substring, so a short text also counts longer lines that contain it.
    int lineasCon(const QString &texto) const
    {
        return int(std::count_if(g_lineas.begin(), g_lineas.end(), [&](const QString &l) { return l.contains(texto); }));
    }

private slots:
    // Runs before each test and each data row. The secondary initialisation happens once per
    // process, so without reiniciar() a later test would find it already done.
    void init()
    {
        m_clock = new VirtualClock();
        Clock::setInstance(m_clock);
        FakeMediaEngine::install();
        InicializacionVexto::reiniciar();
        // Signed out is the default; a test that needs a session replaces this function.
        InicializacionVexto::restaurarSesion() = []() -> QCoro::Task<QVariantMap> {
            co_return QVariantMap{{QStringLiteral("autenticado"), false}};
        };
        // Set again each time because missingAssetLeaves() points it at a path that does not
        // exist.
        VideoSplashScreenState::rutaIntro() = QStringLiteral(VEXTO_SOURCE_DIR "/assets/logo_tv.mp4");
        g_lineas.clear();
        log::setSink(capturar);
    }
    void cleanup()
    {
        log::setSink(nullptr);
        FakeMediaEngine::uninstall();
        // Detached before the delete, so that Clock is not left holding a dangling pointer.
        Clock::setInstance(nullptr);
        delete m_clock;
    }

    void greeting_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QVariant>("nombre");
        QTest::addColumn<QString>("saludo");
        QTest::newRow("stored name trimmed") << "x@y.com" << QVariant("  ana ") << "Ana";
        // Only the part before the @ counts. It is split at the separators and each piece is
        // capitalised: maria_jose.perez gives three words.
        QTest::newRow("from e-mail") << "maria_jose.perez@vexto.tv" << QVariant() << "Maria Jose Perez";
        QTest::newRow("one letter piece") << "j.doe@example.com" << QVariant() << "J Doe";
        QTest::newRow("only separators") << "._-@example.com" << QVariant() << "USER";
        QTest::newRow("blank name falls back to e-mail") << "luis@x.com" << QVariant("   ") << "Luis";
        QTest::newRow("nothing at all") << "" << QVariant() << "USER";
        // The stored name wins over the e-mail, runs of blanks shrink to one, and letters after
        // the first of each word are lowered.
        QTest::newRow("mixed case pieces") << "x@y" << QVariant("mARÍA   de LA o") << "María De La O";
    }
    void greeting()
    {
        QFETCH(QString, email);
        QFETCH(QVariant, nombre);
        QFETCH(QString, saludo);
        const QString n = nombre.toString();
        // An invalid variant becomes a null pointer, which keeps "no stored name" apart from a
        // stored name that is blank.
        QCOMPARE(nombreSesionRestaurada(email, nombre.isValid() ? &n : nullptr), saludo);
    }

    void signedOutStartRoutesToLoginAndLoadsOnce()
    {
        QStringList orden;
        InicializacionVexto::cargadores().perfil = [&orden] { return cargaQueTarda(10, &orden, "perfil"); };
        InicializacionVexto::cargadores().historial = [&orden] { return cargaQueTarda(10, &orden, "historial"); };

        VideoSplashScreenState splash;
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        splash.iniciarIntro();
        avanzar(0);
        QVERIFY(splash.videoReady());
        FakeMediaEngine *motor = FakeMediaEngine::last();
        QVERIFY(motor);
        // value(0) gives an empty string when nothing was recorded, so a missing call fails the
        // comparison instead of reading out of range.
        QCOMPARE(motor->calls().value(0), QStringLiteral("open ") + VideoSplashScreenState::rutaIntro());
        QVERIFY(motor->calls().contains(QStringLiteral("volume 100")));

        motor->emitCompleted();
        avanzar(0);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(rutas.at(0).at(0).toString(), QStringLiteral("login"));
        // Enough for both loads in sequence: the profile takes 0 to 10 ms and the history 10 to 20
        // ms.
        avanzar(100);
        QCOMPARE(orden, (QStringList{"perfil empieza", "perfil termina", "historial empieza", "historial termina"}));
        QCOMPARE(lineasCon("[VEXTO BOOT] inicialización secundaria después del login"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Perfil OK"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Historial OK"), 1);

        // Once per process.
        QCoro::waitFor(InicializacionVexto::inicializarVextoDespuesDelLogin());
        // The second call must finish without logging the start line again, so the count stays at
        // 1.
        QCOMPARE(lineasCon("inicialización secundaria"), 1);
    }

    void restoredSessionGreetsByName()
    {
        InicializacionVexto::restaurarSesion() = []() -> QCoro::Task<QVariantMap> {
            co_return QVariantMap{{"autenticado", true}, {"email", "j.doe@example.com"}};
        };
        VideoSplashScreenState splash;
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        splash.iniciarIntro();
        avanzar(0);
        // Despite its name, this leads to "main" when the restored session is authenticated. With
        // no stored name, the greeting is built from the e-mail.
        splash.irAlLogin();
        avanzar(0);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(rutas.at(0).at(0).toString(), QStringLiteral("main"));
        QCOMPARE(rutas.at(0).at(1).toString(), QStringLiteral("J Doe"));
    }

    // Every trigger arrives; routing still happens once.
    void routesOnceWhateverTheTriggers()
    {
        VideoSplashScreenState splash;
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        splash.iniciarIntro();
        avanzar(0);
        FakeMediaEngine *motor = FakeMediaEngine::last();
        motor->emitDuration(4000);
        // With a duration of 4000 ms the end zone starts at 4000 - 180 = 3820, so 3819 is one
        // millisecond too early.
        motor->emitPosition(3819);
        avanzar(0);
        QCOMPARE(rutas.count(), 0);
        motor->emitPosition(3820);   // within 180 ms of the end
        motor->emitCompleted();
        motor->emitError(QStringLiteral("boom"));
        // Passes both the 9 s watchdog and the 15 s initial timer, to show that neither routes
        // again after the first exit.
        avanzar(20000);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(lineasCon("Windows position end -> login"), 1);
        QCOMPARE(lineasCon("watchdog"), 0);
    }

    void watchdogLeavesAfterNineSeconds()
    {
        VideoSplashScreenState splash;
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        splash.iniciarIntro();
        // The fake engine opens the video but reports no end, so only the watchdog can leave. It
        // fires at 8999 + 1 = 9000 ms.
        avanzar(8999);
        QCOMPARE(rutas.count(), 0);
        avanzar(1);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(lineasCon("[VEXTO SPLASH] Windows watchdog -> login"), 1);
    }

    void initialTimerLeavesWhenTheIntroNeverOpens()
    {
        VideoSplashScreenState splash;
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        // The first frame never comes, so the intro never starts.
        avanzar(14999);
        QCOMPARE(rutas.count(), 0);
        avanzar(1);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(lineasCon("[VEXTO SPLASH] timeout inicial -> login"), 1);
    }

    void openFailureLeavesAtOnce()
    {
        VideoSplashScreenState splash;
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        splash.iniciarIntro();
        // Set before the event loop turns, while the open is still unanswered. An avanzar() placed
        // above would let it complete, as in the other tests.
        FakeMediaEngine::last()->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Hold);
        QVERIFY(FakeMediaEngine::last()->hasPendingOpen());
        FakeMediaEngine::last()->failOpen(QStringLiteral("archivo dañado"));
        avanzar(0);
        QCOMPARE(rutas.count(), 1);
        QVERIFY(!splash.videoReady());
        QCOMPARE(lineasCon("[VEXTO SPLASH] Windows fallo: archivo dañado"), 1);
    }

    void missingAssetLeaves()
    {
        VideoSplashScreenState::rutaIntro() = QStringLiteral("/nonexistent/logo_tv.mp4");
        VideoSplashScreenState splash;
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        splash.iniciarIntro();
        avanzar(0);
        QCOMPARE(rutas.count(), 1);
        // Only the prefix is compared, so the wording of the reason is left open.
        QCOMPARE(lineasCon("[VEXTO SPLASH] Windows fallo: "), 1);
    }

    void engineInitialisationFailureIsLoggedAndSkipped()
    {
        // init() installed a working engine; it is replaced by one whose initialisation fails with
        // this text.
        FakeMediaEngine::uninstall();
        FakeMediaEngine::install(QStringLiteral("sin audio"));
        QCoro::waitFor(InicializacionVexto::inicializarVextoDespuesDelLogin());
        QCOMPARE(lineasCon("[VEXTO BOOT] libmpv omitido: sin audio"), 1);
    }

    void guardedLoads()
    {
        QStringList orden;
        auto &c = InicializacionVexto::cargadores();
        c.perfil = [&orden] { return cargaQueTarda(100, &orden, "perfil"); };
        c.historial = [&orden] { return cargaQueTarda(5000, &orden, "historial"); };   // too slow
        c.miLista = []() -> QCoro::Task<> {
            // The co_return below is not reached, but it makes the lambda a coroutine, so the
            // exception travels through the task instead of escaping from the call itself.
            throw std::runtime_error("almacén dañado");
            co_return;
        };
        c.preferenciasReproduccion = [&orden] { return cargaQueTarda(300, &orden, "reproduccion"); };
        c.preferencias = [&orden] { return cargaQueTarda(200, &orden, "preferencias"); };

        auto tarea = InicializacionVexto::inicializarVextoDespuesDelLogin();
        avanzar(50);
        // The profile goes first and alone.
        QCOMPARE(orden, QStringList{"perfil empieza"});
        avanzar(50);
        // At 100 ms the profile ends and the others start together. Mi Lista leaves no entry
        // because it throws at once.
        QCOMPARE(orden.mid(1, 4), (QStringList{"perfil termina", "historial empieza", "reproduccion empieza", "preferencias empieza"}));
        // The clock reaches 4100 ms. The preference loads ended at 300 and 400 ms, while the
        // history needs until 5100 ms and has been given up.
        avanzar(4000);
        QVERIFY(tarea.isReady());
        QCOMPARE(lineasCon("[VEXTO BOOT] Perfil OK"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Mi Lista omitido: almacén dañado"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Historial omitido: "), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Preferencias de reproducción OK"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Preferencias OK"), 1);
        // A load that timed out is not cancelled and may still finish.
        avanzar(2000);
        // The clock stands at 6100 ms, past the 5100 ms at which the history's sleep ends.
        QVERIFY(orden.contains("historial termina"));
    }
};

// Creates the application object that processEvents() needs.
QTEST_MAIN(TstSplash)
#include "tst_splash.moc"
