// The splash's routing and the secondary initialisation, in virtual time
// against a scripted media engine; and the splash page itself in a window:
// skipped by a key or a click, leading to the page it made ahead.

#include "app_info.h"
#include "app_init.h"
#include "async.h"
#include "clock.h"
#include "fake_media_engine.h"
#include "log.h"
#include "navigation_keys.h"
#include "splash_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Checks how the splash ends: which event makes it leave, where it routes, and that it does so
// once. Most tests drive the state object alone, calling iniciar() and then iniciarIntro(),
// emitting the fake engine's events by hand, moving the virtual clock, and counting route signals
// and captured log lines. The others load the interface root in a window to follow the page built
// behind the intro until it replaces the splash. The session reader, loaders, intro path and
// assets folder are process-wide hooks, which init() sets again and a test overrides before it
// creates its splash.
Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)

using namespace vexto;

namespace {
// Filled by the log sink and emptied by init(), so the totals in a test concern that test alone.
QStringList g_lineas;
void capturar(const QString &l) { g_lineas << l; }

QCoro::Task<> cargaQueTarda(int ms, QStringList *orden, QString nombre)
{
    orden->append(nombre + QStringLiteral(" empieza"));
    // Sleeps on the virtual clock, so the load goes on only when a test has advanced far enough.
    co_await sleepMs(ms);
    orden->append(nombre + QStringLiteral(" termina"));
}
} // namespace

class TstSplash : public QObject
{
    Q_OBJECT
    VirtualClock *m_clock = nullptr;

    // Moves the clock, then runs the events this has queued. With 0 no time passes and only work
    // already waiting is done, such as the engine's open or a route about to be sent.
    void avanzar(qint64 ms)
    {
        m_clock->advance(ms);
        QCoreApplication::processEvents();
    }
    // Counts lines that contain the text, so a short fragment such as "-> login" covers several
    // reasons for leaving at once, while a full line singles out one.
    int lineasCon(const QString &texto) const
    {
        return int(std::count_if(g_lineas.begin(), g_lineas.end(), [&](const QString &l) { return l.contains(texto); }));
    }

    // The interface root in a window, opening on the real splash; the
    // sign-in page is a plain page of the test.
    struct Vista {
        QTemporaryDir dir;
        // The order of these members matters: the root object is destroyed first, then the window,
        // then the engine that created the root, and last the folder with the test page.
        QQmlEngine engine;
        QQuickWindow ventana;
        std::unique_ptr<QObject> raiz;
        // Filled only when the interface root cannot be created; the other ways abrir() can fail
        // leave it empty.
        QString error;

        bool abrir()
        {
            QFile pagina(dir.filePath(QStringLiteral("PaginaPrueba.qml")));
            if (!pagina.open(QIODevice::WriteOnly))
                return false;
            // A focus scope with a focused child: when the page is given the keyboard, it passes
            // to the inner item and the scope itself still reports active focus, which the tests
            // check.
            pagina.write("import QtQuick\nFocusScope { objectName: \"paginaPrueba\"\n"
                         "  Item { focus: true; objectName: \"campo\" } }\n");
            pagina.close();
            // Has to be set before the root is created, because the splash builds its destination
            // while the intro is still playing.
            NavegacionVexto::instance()->setPaginaLogin(QUrl::fromLocalFile(pagina.fileName()));
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
            QQmlComponent componente(&engine);
            // The address only names the inline source and gives it a base; the text comes from
            // the string.
            componente.setData("import QtQuick\nimport Vexto.Shell\nVextoCineApp {}\n", QUrl(QStringLiteral("qrc:/test/App.qml")));
            // create() gives null when the source has errors. The cast below then fails too, and
            // the component's messages become the error text.
            raiz.reset(componente.create());
            auto *item = qobject_cast<QQuickItem *>(raiz.get());
            if (!item) {
                error = componente.errorString();
                return false;
            }
            ventana.resize(1000, 640);
            // The root is an item and not a window, so it is placed in the window by hand and
            // sized by hand. A visual parent does not own it; raiz still does.
            item->setParentItem(ventana.contentItem());
            item->setSize(QSizeF(1000, 640));
            ventana.show();
            return QTest::qWaitForWindowExposed(&ventana);
        }
        QObject *pila() const { return qvariant_cast<QObject *>(raiz->property("rootStack")); }
        QQuickItem *actual() const { return qvariant_cast<QQuickItem *>(pila()->property("currentItem")); }
        // The page waiting behind the splash, once made.
        QQuickItem *preparada() const
        {
            // Gives null while the holder is missing or still empty, so callers poll until the
            // page has been made.
            auto *reserva = raiz->findChild<QQuickItem *>(QStringLiteral("paginasPreparadas"));
            const QList<QQuickItem *> hijas = reserva ? reserva->childItems() : QList<QQuickItem *>{};
            return hijas.isEmpty() ? nullptr : hijas.constFirst();
        }
    };

private slots:
    void init()
    {
        m_clock = new VirtualClock();
        // Installed before anything else is set up, so that sleeps and timers started by a test
        // run on virtual time.
        Clock::setInstance(m_clock);
        FakeMediaEngine::install();
        // The secondary initialisation runs once per process. Without this reset, only the first
        // test to trigger it would see its loaders run and its log lines appear.
        InicializacionVexto::reiniciar();
        // Signed out is the default, which leads to "login". Tests that need an account replace
        // this function before creating the splash.
        InicializacionVexto::restaurarSesion() = []() -> QCoro::Task<QVariantMap> {
            co_return QVariantMap{{QStringLiteral("autenticado"), false}};
        };
        // Both paths are set again for each test because some tests point them at a missing file
        // or at another folder.
        VideoSplashScreenState::rutaIntro() = QStringLiteral(VEXTO_SOURCE_DIR "/assets/logo_tv.mp4");
        AppInfo::assetsDir() = QStringLiteral(VEXTO_SOURCE_DIR "/assets");
        g_lineas.clear();
        log::setSink(capturar);
    }
    void cleanup()
    {
        // The global hooks are released before the clock is deleted, and the clock is unregistered
        // first so that no pointer to it remains.
        log::setSink(nullptr);
        FakeMediaEngine::uninstall();
        Clock::setInstance(nullptr);
        delete m_clock;
    }

    void greeting_data()
    {
        QTest::addColumn<QString>("email");
        // A variant, so that a row can tell a name that is absent (invalid) from one that is
        // present but blank.
        QTest::addColumn<QVariant>("nombre");
        QTest::addColumn<QString>("saludo");
        QTest::newRow("stored name trimmed") << "x@y.com" << QVariant("  ana ") << "Ana";
        // Dots and underscores in the part before the @ separate words: "maria_jose.perez" becomes
        // three pieces, each with a capital.
        QTest::newRow("from e-mail") << "maria_jose.perez@vexto.tv" << QVariant() << "Maria Jose Perez";
        QTest::newRow("one letter piece") << "j.doe@example.com" << QVariant() << "J Doe";
        // Splitting leaves no piece with a letter in it, so the fixed greeting is used, as it is
        // when name and e-mail are both missing.
        QTest::newRow("only separators") << "._-@example.com" << QVariant() << "USER";
        QTest::newRow("blank name falls back to e-mail") << "luis@x.com" << QVariant("   ") << "Luis";
        QTest::newRow("nothing at all") << "" << QVariant() << "USER";
        // Runs of spaces shrink to one, and each piece gets a capital first letter and a
        // lower-case rest, accented letters included.
        QTest::newRow("mixed case pieces") << "x@y" << QVariant("mARÍA   de LA o") << "María De La O";
    }
    void greeting()
    {
        QFETCH(QString, email);
        QFETCH(QVariant, nombre);
        QFETCH(QString, saludo);
        const QString n = nombre.toString();
        // An absent name is passed as a null pointer, while a blank one is passed as a string and
        // has to be recognised as blank by the function itself.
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
        // Lets the open finish without any time passing, so neither the watchdog nor the initial
        // timer comes closer.
        avanzar(0);
        QVERIFY(splash.videoReady());
        FakeMediaEngine *motor = FakeMediaEngine::last();
        QVERIFY(motor);
        // The engine gets the file's full path, in the system's own form (a
        // drive letter on Windows).
        QCOMPARE(motor->calls().value(0),
                 QStringLiteral("open ") + QFileInfo(VideoSplashScreenState::rutaIntro()).canonicalFilePath());
        QVERIFY(motor->calls().contains(QStringLiteral("volume 100")));

        motor->emitCompleted();
        avanzar(0);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(rutas.at(0).at(0).toString(), QStringLiteral("login"));
        avanzar(100);
        // History begins only after the profile has ended. With 10 ms each, both fit well within
        // the 100 ms advanced.
        QCOMPARE(orden, (QStringList{"perfil empieza", "perfil termina", "historial empieza", "historial termina"}));
        QCOMPARE(lineasCon("[VEXTO BOOT] inicialización secundaria después del login"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Perfil OK"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Historial OK"), 1);

        // Once per process.
        QCoro::waitFor(InicializacionVexto::inicializarVextoDespuesDelLogin());
        // The direct call finds the work already done and adds no second line.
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
        // In spite of its name, this call goes where the session says: with a restored account the
        // route is "main". The greeting comes from the e-mail because the session holds no name.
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
        // With a length of 4000 ms the end counts from 3820. At 3819 there are still 181 ms left,
        // one too many, so nothing happens yet.
        motor->emitPosition(3819);
        avanzar(0);
        QCOMPARE(rutas.count(), 0);
        motor->emitPosition(3820);   // within 180 ms of the end
        motor->emitCompleted();
        motor->emitError(QStringLiteral("boom"));
        // Goes beyond both the nine-second watchdog and the fifteen-second initial timer, so a
        // timer left running would show as a second route or a watchdog line.
        avanzar(20000);
        QCOMPARE(rutas.count(), 1);
        // The first trigger to arrive decides the reason that is logged.
        QCOMPARE(lineasCon("Windows position end -> login"), 1);
        QCOMPARE(lineasCon("watchdog"), 0);
    }

    void watchdogLeavesAfterNineSeconds()
    {
        VideoSplashScreenState splash;
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        splash.iniciarIntro();
        // The intro is open but reports neither position nor end, so only the watchdog can act, at
        // exactly 9000 ms.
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
        // Completes 15000 ms since iniciar(). This timer covers the case where iniciarIntro() is
        // never called.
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
        // The fake engine exists only once the intro has started. Holding it before the event loop
        // runs keeps the open pending, so that the test can make it fail itself.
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
        // The text stops after the colon, so the check does not depend on how the reason is
        // worded.
        QCOMPARE(lineasCon("[VEXTO SPLASH] Windows fallo: "), 1);
    }

    // The destination is known while the intro plays, so the page can be
    // made behind it; leaving then routes there once, whatever else arrives.
    void destinationIsKnownBeforeLeaving()
    {
        InicializacionVexto::restaurarSesion() = []() -> QCoro::Task<QVariantMap> {
            co_return QVariantMap{{"autenticado", true}, {"email", "ana.gil@example.com"}};
        };
        VideoSplashScreenState splash;
        QSignalSpy conocido(&splash, &VideoSplashScreenState::destinoConocido);
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        splash.iniciarIntro();
        avanzar(0);
        // Announced while the intro is still playing and before any route, with the same two
        // values the route carries later.
        QCOMPARE(conocido.count(), 1);
        QCOMPARE(conocido.at(0), (QVariantList{"main", "Ana Gil"}));
        QCOMPARE(rutas.count(), 0);
        FakeMediaEngine::last()->emitCompleted();
        avanzar(0);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(rutas.at(0), (QVariantList{"main", "Ana Gil"}));
    }

    // Skipping leaves once, also when the end of the intro, the watchdog and
    // a second skip follow; before the splash has started it does nothing.
    void skipLeavesOnce()
    {
        VideoSplashScreenState splash;
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.saltar();
        avanzar(0);
        QCOMPARE(rutas.count(), 0);
        // A skip that comes too early must not mark the splash as left, or the real skip further
        // down would have no effect.
        QVERIFY(!splash.left());
        splash.iniciar();
        splash.iniciarIntro();
        avanzar(0);
        splash.saltar();
        avanzar(0);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(rutas.at(0).at(0).toString(), QStringLiteral("login"));
        splash.saltar();
        FakeMediaEngine::last()->emitCompleted();
        avanzar(20000);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(lineasCon("[VEXTO SPLASH] intro saltado -> login"), 1);
        QCOMPARE(lineasCon("watchdog"), 0);
    }

    // A stored session that is slow to read: leaving waits for it, then
    // routes once to where it says.
    void leavingBeforeTheSessionIsReadWaitsForIt()
    {
        // The 300 ms pass on the virtual clock, so the test can stop one millisecond before the
        // answer.
        InicializacionVexto::restaurarSesion() = []() -> QCoro::Task<QVariantMap> {
            co_await sleepMs(300);
            co_return QVariantMap{{"autenticado", true}, {"email", "luis@example.com"}};
        };
        VideoSplashScreenState splash;
        QSignalSpy conocido(&splash, &VideoSplashScreenState::destinoConocido);
        QSignalSpy rutas(&splash, &VideoSplashScreenState::routeRequested);
        splash.iniciar();
        splash.iniciarIntro();
        avanzar(0);
        splash.saltar();
        // The skip came at 0 ms, but the destination is unknown until 300. At 299 the route is
        // still held back, and one millisecond more releases it.
        avanzar(299);
        QCOMPARE(rutas.count(), 0);
        avanzar(1);
        QCOMPARE(rutas.count(), 1);
        QCOMPARE(rutas.at(0), (QVariantList{"main", "Luis"}));
        // Already leaving: nothing is made ahead any more.
        QCOMPARE(conocido.count(), 0);
    }

    // The page in a window: a key or a click skips the intro, and the page
    // the splash leads to is the one it made behind the intro, which then
    // has the keyboard. Once it leaves the stack it is destroyed.
    void skipByKeyOrClickShowsThePageMadeAhead_data()
    {
        QTest::addColumn<bool>("porTeclado");
        QTest::newRow("key") << true;
        QTest::newRow("click") << false;
    }
    void skipByKeyOrClickShowsThePageMadeAhead()
    {
        QFETCH(bool, porTeclado);
        Vista vista;
        QVERIFY2(vista.abrir(), qPrintable(vista.error));
        QQuickItem *preparada = nullptr;
        // The page is looked for again on each poll, and the pointer keeps the one found. The
        // polling takes real time while the virtual clock stands still, so the watchdog cannot
        // fire meanwhile.
        QTRY_VERIFY((preparada = vista.preparada()) != nullptr);
        // Becomes null when the page is destroyed, which lets the test tell this very object from
        // a later one and see its end.
        QPointer<QQuickItem> vigilada(preparada);
        QVERIFY(FakeMediaEngine::last());
        QCOMPARE(vista.actual()->objectName(), QStringLiteral("splash"));
        QVERIFY(vista.actual()->hasActiveFocus());

        if (porTeclado)
            QTest::keyClick(&vista.ventana, Qt::Key_Space);
        else
            QTest::mouseClick(&vista.ventana, Qt::LeftButton, {}, QPoint(400, 300));
        // The very page made ahead, not a new one.
        QTRY_VERIFY(vigilada && vista.actual() == vigilada.data());
        // The stack may still be in its transition after the current item has changed, so the
        // focus is checked once it has settled.
        QTRY_VERIFY(!vista.pila()->property("busy").toBool());
        QVERIFY(vigilada->hasActiveFocus());
        QCOMPARE(lineasCon("[VEXTO SPLASH] intro saltado -> login"), 1);

        // More keys and the intro's own end change nothing.
        QTest::keyClick(&vista.ventana, Qt::Key_Space);
        avanzar(20000);
        QVERIFY(vigilada && vista.actual() == vigilada.data());
        // The splash was replaced and not left underneath, so nothing can lead back to it.
        QCOMPARE(vista.pila()->property("depth").toInt(), 1);
        QCOMPARE(lineasCon("-> login"), 1);

        // Replaced in its turn, it is not kept.
        QVERIFY(QMetaObject::invokeMethod(vista.pila(), "clear"));
        // Destruction may be deferred to the event loop, so it is waited for.
        QTRY_VERIFY(vigilada.isNull());
    }

    // The intro's first picture is found wherever the program was put: a
    // folder named with a space, a '#' and a '%' (on Windows, a path with a
    // drive letter too).
    void introPictureFromAnyFolder()
    {
        QTemporaryDir dir;
        // In a URL a '#' begins a fragment and a '%' an escape, so a folder path pasted into one
        // unencoded would point somewhere else.
        const QString carpeta = dir.filePath(QStringLiteral("Vexto #1 100%"));
        QVERIFY(QDir().mkpath(carpeta));
        QVERIFY(QFile::copy(QStringLiteral(VEXTO_SOURCE_DIR "/assets/logo_tv_inicio.jpg"),
                            carpeta + QStringLiteral("/logo_tv_inicio.jpg")));
        // Set before the window opens, because the splash takes its picture from this folder when
        // it is built.
        AppInfo::assetsDir() = carpeta;
        Vista vista;
        QVERIFY2(vista.abrir(), qPrintable(vista.error));
        auto *foto = vista.raiz->findChild<QQuickItem *>(QStringLiteral("splashStill"));
        QVERIFY(foto);
        QTRY_COMPARE(foto->property("status").toInt(), 1);   // Image.Ready
    }

    // Without a skip, the intro's end shows the page made ahead.
    void introEndShowsThePageMadeAhead()
    {
        Vista vista;
        QVERIFY2(vista.abrir(), qPrintable(vista.error));
        QTRY_VERIFY(vista.preparada() != nullptr);
        QPointer<QQuickItem> preparada(vista.preparada());
        FakeMediaEngine::last()->emitDuration(1000);
        // 1000 - 820 = 180 ms left, just within the margin that counts as the end, so no completed
        // event is needed.
        FakeMediaEngine::last()->emitPosition(820);
        QTRY_VERIFY(preparada && vista.actual() == preparada.data());
        QCOMPARE(lineasCon("Windows position end -> login"), 1);
        QCOMPARE(lineasCon("-> login"), 1);
    }

    void engineInitialisationFailureIsLoggedAndSkipped()
    {
        FakeMediaEngine::uninstall();
        // The fake is installed again with an error text, so the engine fails to initialise and
        // that text has to appear in the log line.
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
        // The co_return makes this lambda a coroutine although it is never reached: the exception
        // is then kept in the task and thrown where it is awaited, not at the call.
        c.miLista = []() -> QCoro::Task<> {
            throw std::runtime_error("almacén dañado");
            co_return;
        };
        c.preferenciasReproduccion = [&orden] { return cargaQueTarda(300, &orden, "reproduccion"); };
        c.preferencias = [&orden] { return cargaQueTarda(200, &orden, "preferencias"); };

        // Kept without waiting, so that the steps below can move the clock while it runs.
        auto tarea = InicializacionVexto::inicializarVextoDespuesDelLogin();
        avanzar(50);
        // The profile goes first and alone.
        QCOMPARE(orden, QStringList{"perfil empieza"});
        avanzar(50);
        // At 100 ms the profile ends and the others start together, without waiting for one
        // another. The failing list load leaves no entry because it throws before noting anything.
        QCOMPARE(orden.mid(1, 4), (QStringList{"perfil termina", "historial empieza", "reproduccion empieza", "preferencias empieza"}));
        avanzar(4000);
        // The clock is now at 4100 ms, yet the history load, begun at 100, would end only at 5100.
        // The whole is ready because that load was given up, not because it finished.
        QVERIFY(tarea.isReady());
        QCOMPARE(lineasCon("[VEXTO BOOT] Perfil OK"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Mi Lista omitido: almacén dañado"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Historial omitido: "), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Preferencias de reproducción OK"), 1);
        QCOMPARE(lineasCon("[VEXTO BOOT] Preferencias OK"), 1);
        // A load that timed out is not cancelled and may still finish.
        avanzar(2000);
        // At 6100 ms the load has passed its own end and written its last entry, while the list it
        // writes to is still alive.
        QVERIFY(orden.contains("historial termina"));
    }
};

QTEST_MAIN(TstSplash)
#include "tst_splash.moc"
