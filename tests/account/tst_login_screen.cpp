// The sign-in screen's state against the service double (password sign-in,
// pairing, polling) and with canned account results (interval table, one
// request in flight), plus the QR code read back by a real decoder.
#include "auth_service.h"
#include "async.h"
#include "clock.h"
#include "demo_server.h"
#include "login_state.h"
#include "qr_code.h"
#include "secrets.h"
#include "service_backend.h"
#include "settings.h"
#include "store.h"

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin needs this reference, or the linker may drop it together with its
// types.
Q_IMPORT_QML_PLUGIN(Vexto_AccountPlugin)

using namespace vexto;

namespace {

// An invalid interval leaves the key out altogether, so the "missing" row tests an absent value
// and not a null one.
QVariantMap inicio(const QVariant &interval)
{
    QVariantMap m{{QStringLiteral("ok"), true},
                  {QStringLiteral("device_code"), QStringLiteral("dev-1")},
                  {QStringLiteral("user_code"), QStringLiteral("ABCD-EFGH")},
                  {QStringLiteral("verification_uri_complete"), QStringLiteral("http://127.0.0.1/pair/?code=ABCD-EFGH")}};
    if (interval.isValid())
        m.insert(QStringLiteral("interval"), interval);
    return m;
}

// The task has finished by the time it is returned, because a QCoro task starts running at once
// and nothing here suspends it. Tests that use it can check the state right after startPairing()
// without running the event loop.
QCoro::Task<QVariantMap> listo(QVariantMap m) { co_return m; }

} // namespace

// Requests are real but time is virtual: polling ticks come only from m_clock->advance(), while
// answers from the server need the event loop, which settle() and the QTRY macros run. The server
// is shared, whereas the clock, the stores and the service functions are set up again for each
// test.
class LoginScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<demo::DemoServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VirtualClock> m_clock;

    // Acts as the browser on the pairing page. It gives -1 when no answer comes, so a comparison
    // with 200 fails instead of reading an empty result.
    int pairAction(const char *action, const QString &userCode)
    {
        httplib::Client c(m_server->webOrigin());
        auto res = c.Post((std::string(demo::kPairPagePath) + action).c_str(), "code=" + userCode.toStdString(),
                          "application/x-www-form-urlencoded");
        return res ? res->status : -1;
    }

    // Lets the state's real HTTP requests finish while virtual time stands still.
    static void settle(LoginVipState &s)
    {
        // Waits for both flags, since either a start or a status request may be under way. On a
        // timeout the macro leaves only this function, and the calling test goes on with the
        // failure recorded.
        QTRY_VERIFY_WITH_TIMEOUT(!s.solicitandoCodigo() && !s.consultando(), 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        demo::Options o;
        o.freePorts = true;
        o.makeMedia = false;
        m_server = std::make_unique<demo::DemoServer>(o);
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
    }

    void cleanupTestCase() { m_server.reset(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        KeyValueStore::openAt(m_dir->filePath(QStringLiteral("vexto-store.sqlite3")));
        SecretStore::useFileBackendAt(m_dir->path());
        Settings::reset();
        // Has to come after Settings::reset(), which would otherwise discard the address.
        Settings::current().webOrigin = QString::fromStdString(m_server->webOrigin());
        httplib::Client(m_server->webOrigin()).Post("/__demo/backend", R"({"reset": true})", "application/json");
        VextoAuthService::limites() = {};
        LoginVipState::restaurarServicio();
        m_clock = std::make_unique<VirtualClock>();
        // The clock is handed over as a plain pointer and stays owned by m_clock, so it has to be
        // in place before a test creates its state.
        Clock::setInstance(m_clock.get());
    }

    void cleanup()
    {
        // Tests install lambdas that hold references to their own local variables. Those must not
        // stay reachable once the test has returned.
        LoginVipState::restaurarServicio();
        // Detached before it is destroyed, so that Clock never points at a deleted object.
        Clock::setInstance(nullptr);
        m_clock.reset();
        SecretStore::useAutomaticBackend();
    }

    // ---- password -------------------------------------------------------------

    void passwordSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("saludo");   // empty: not signed in
        QTest::addColumn<QString>("alerta");

        const QString pass = QString::fromUtf8(demo::kDemoPassword);
        QTest::newRow("demo account") << QString::fromUtf8(demo::kDemoEmail) << pass << "Demo Vexto" << QString();
        QTest::newRow("e-mail with blanks and capitals")
            << QStringLiteral("  DEMO@Vexto.Local ") << pass << "Demo Vexto" << QString();
        QTest::newRow("wrong password") << QString::fromUtf8(demo::kDemoEmail) << QStringLiteral("nope") << QString()
                                        << QStringLiteral("Correo o contraseña incorrectos.");
        // Three blanks count as a password and reach the server, which refuses them. Only an empty
        // password is stopped before sending.
        QTest::newRow("blank password is sent as typed")
            << QString::fromUtf8(demo::kDemoEmail) << QStringLiteral("   ") << QString()
            << QStringLiteral("Correo o contraseña incorrectos.");
        QTest::newRow("empty password") << QString::fromUtf8(demo::kDemoEmail) << QString() << QString()
                                        << QStringLiteral("Please enter your email and password");
        QTest::newRow("only blanks as e-mail") << QStringLiteral("   ") << pass << QString()
                                               << QStringLiteral("Please enter your email and password");
    }

    void passwordSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, saludo);
        QFETCH(QString, alerta);

        LoginVipState s;
        s.startPairing();   // its timer must stop when the password wins
        settle(s);
        // Polling begins once the start answer has arrived, hence the settle() before this check.
        QVERIFY(s.sondeando());
        QSignalSpy ok(&s, &LoginVipState::sesionIniciada);
        QSignalSpy alertas(&s, &LoginVipState::alerta);

        s.iniciarSesionReal(email, password);
        // The rows stopped before sending are recognised by their alert text, so a change of that
        // text has to be made here too.
        const bool enviado = alerta != QStringLiteral("Please enter your email and password");
        QCOMPARE(s.iniciandoSesion(), enviado);   // busy until the answer arrives
        if (enviado) {
            s.iniciarSesionReal(email, password);  // a second press while busy does nothing
            // The second condition accepts a state that still reports busy after it has signed in.
            QTRY_VERIFY_WITH_TIMEOUT(!s.iniciandoSesion() || !ok.isEmpty(), 10000);
        }
        // One press yields one signal, either the greeting or the alert.
        QTRY_COMPARE_WITH_TIMEOUT(ok.size() + alertas.size(), 1, 10000);
        if (saludo.isEmpty()) {
            QCOMPARE(alertas.first().first().toString(), alerta);
            // A refused password leaves the pairing code in use, so polling must go on.
            QVERIFY(s.sondeando());
        } else {
            QCOMPARE(ok.first().first().toString(), saludo);
            QVERIFY(!s.sondeando());
        }
        // Gives a second answer time to turn up, for instance one caused by the repeated press.
        // The total must still be 1.
        QTest::qWait(50);
        QCOMPARE(ok.size() + alertas.size(), 1);
    }

    void greetingName_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("saludo");
        // The name is trimmed and each word gets one capital, accented letters included: "MARÍA"
        // becomes "María".
        QTest::newRow("name wins") << "a@b.c" << "  ana MARÍA  " << "Ana María";
        // Dots, underscores and hyphens before the @ separate words, so "john.o_neil-x" gives
        // four.
        QTest::newRow("from the e-mail") << "john.o_neil-x@b.c" << "" << "John O Neil X";
        QTest::newRow("nothing usable") << "@b.c" << " " << "USER";
    }

    void greetingName()
    {
        QFETCH(QString, email);
        QFETCH(QString, nombre);
        QFETCH(QString, saludo);
        QCOMPARE(LoginVipState::nombreParaSaludo(email, nombre), saludo);
    }

    void accountPagesOpenUnderTheWebOrigin()
    {
        QList<QUrl> abiertas;
        bool exito = true;
        // Holds exito by reference, so changing the variable later makes the same function report
        // a failure.
        LoginVipState::servicio().abrirUrl = [&](const QUrl &u) { abiertas << u; return exito; };
        Settings::current().webOrigin = QStringLiteral("https://vexto.example");
        LoginVipState s;
        QSignalSpy alertas(&s, &LoginVipState::alerta);
        s.abrirPaginaCuenta(QStringLiteral("register/"));
        exito = false;
        s.abrirPaginaCuenta(QStringLiteral("my-account/lost-password/"));
        QCOMPARE(abiertas, (QList<QUrl>{QUrl(QStringLiteral("https://vexto.example/register/")),
                                        QUrl(QStringLiteral("https://vexto.example/my-account/lost-password/"))}));
        // Both addresses were passed on, but only the second call returned false, so there is one
        // alert and not two.
        QCOMPARE(alertas.size(), 1);
        QCOMPARE(alertas.first().first().toString(), QStringLiteral("Could not open the requested page."));
    }

    // ---- pairing with canned results ---------------------------------------------

    void pollingInterval_data()
    {
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<int>("segundos");
        // A usable interval is kept within 2 to 10 seconds, and a missing or unreadable one
        // becomes 3.
        QTest::newRow("missing") << QVariant() << 3;
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 3;
        QTest::newRow("1 is raised to 2") << QVariant(1) << 2;
        QTest::newRow("5") << QVariant(5) << 5;
        QTest::newRow("5 as text") << QVariant(QStringLiteral("5")) << 5;
        QTest::newRow("60 is lowered to 10") << QVariant(60) << 10;
    }

    void pollingInterval()
    {
        QFETCH(QVariant, interval);
        QFETCH(int, segundos);
        int consultas = 0;
        LoginVipState::servicio().iniciarVinculacion = [&] { return listo(inicio(interval)); };
        LoginVipState::servicio().consultarVinculacion = [&](QString code) {
            ++consultas;
            // QCOMPARE contains a plain return, which would not compile in a lambda that returns a
            // task. The inner lambda returns nothing and takes that return.
            [&] { QCOMPARE(code, QStringLiteral("dev-1")); }();
            return listo({{QStringLiteral("ok"), true}, {QStringLiteral("status"), QStringLiteral("pending")}});
        };
        LoginVipState s;
        s.startPairing();
        QCOMPARE(s.userCode(), QStringLiteral("ABCD-EFGH"));
        QCOMPARE(s.intervalo(), segundos);
        // Stops 1 ms before the first tick. For 5 seconds that is 4999 ms with no request, then 1
        // ms more for the first, then 15000 ms for three others.
        m_clock->advance(segundos * 1000 - 1);
        QCOMPARE(consultas, 0);
        m_clock->advance(1);
        QCOMPARE(consultas, 1);
        m_clock->advance(segundos * 1000 * 3);
        QCOMPARE(consultas, 4);   // "pending" keeps polling at the same pace
    }

    void atMostOneStatusRequestInFlight()
    {
        Completion suelta;
        int consultas = 0;
        QString respuesta = QStringLiteral("pending");
        LoginVipState::servicio().iniciarVinculacion = [] { return listo(inicio(2)); };
        LoginVipState::servicio().consultarVinculacion = [&](QString) -> QCoro::Task<QVariantMap> {
            ++consultas;
            // Holds the request open until the test calls complete(). The answer is read after
            // this wait, so the value respuesta has by then is the one that counts.
            co_await suelta.wait();
            co_return QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("status"), respuesta},
                                  {QStringLiteral("message"), QStringLiteral("x")}};
        };
        LoginVipState s;
        s.startPairing();
        m_clock->advance(2000);
        QCOMPARE(consultas, 1);
        QVERIFY(s.consultando());
        m_clock->advance(8000);   // four more ticks while the first request hangs
        QCOMPARE(consultas, 1);
        respuesta = QStringLiteral("network");
        suelta.complete();
        // Lets the resumed request and the code waiting for it run to their end before the flags
        // are read.
        QCoreApplication::processEvents();
        QVERIFY(!s.consultando());
        QVERIFY(s.sondeando());   // failures are silent: polling goes on
        // The tick after the answer sends the second request, so the guard against overlapping
        // requests was released.
        m_clock->advance(2000);
        QCOMPARE(consultas, 2);
    }

    void startAnswerWithoutAddressShowsNoCode()
    {
        QVariantMap r = inicio(3);
        // The answer still says ok and carries both codes, but without the address neither the
        // code nor the polling may start.
        r.remove(QStringLiteral("verification_uri_complete"));
        LoginVipState::servicio().iniciarVinculacion = [&] { return listo(r); };
        LoginVipState s;
        s.startPairing();
        QCOMPARE(s.mensajeVinculacion(), QStringLiteral("The sign-in code is not available."));
        QCOMPARE(s.verificationUri(), QString());
        QVERIFY(!s.sondeando());
    }

    void answersAfterCloseAreIgnored()
    {
        Completion suelta;
        LoginVipState::servicio().iniciarVinculacion = [&]() -> QCoro::Task<QVariantMap> {
            co_await suelta.wait();
            co_return inicio(3);
        };
        auto s = std::make_unique<LoginVipState>();
        s->startPairing();
        QVERIFY(s->solicitandoCodigo());
        // Closes while the start request is suspended. The answer released next is a successful
        // one, so only the closing can keep the code and the polling away.
        s->cerrar();
        suelta.complete();
        QCoreApplication::processEvents();
        QVERIFY(!s->sondeando());
        QCOMPARE(s->userCode(), QString());
        // Destroyed while a start is pending: the answer must find nothing to touch.
        Completion otra;
        // A coroutine lambda reads its captures through the lambda object, so the object must not
        // be replaced while a call is suspended. The first answer has been processed before this
        // assignment.
        LoginVipState::servicio().iniciarVinculacion = [&]() -> QCoro::Task<QVariantMap> {
            co_await otra.wait();
            co_return inicio(3);
        };
        s = std::make_unique<LoginVipState>();
        s->startPairing();
        s.reset();
        // There is no value to compare afterwards: the test passes if the released answer runs
        // through without touching the destroyed state.
        otra.complete();
        QCoreApplication::processEvents();
    }

    // ---- pairing against the double ------------------------------------------------

    void approvedPairingSignsIn()
    {
        LoginVipState s;
        QSignalSpy ok(&s, &LoginVipState::sesionIniciada);
        s.startPairing();
        // The event loop has not run since the start, so the answer cannot have been handled yet.
        QVERIFY(s.solicitandoCodigo());
        settle(s);
        QVERIFY2(s.mensajeVinculacion().isEmpty(), qPrintable(s.mensajeVinculacion()));
        QVERIFY(s.verificationUri().contains(s.userCode()));
        // The first tick falls before the approval and shows that a pending answer signs nobody
        // in.
        m_clock->advance(s.intervalo() * 1000);   // pending
        settle(s);
        QVERIFY(ok.isEmpty());
        QCOMPARE(pairAction("approve", s.userCode()), 200);
        m_clock->advance(s.intervalo() * 1000);
        QTRY_COMPARE_WITH_TIMEOUT(ok.size(), 1, 10000);
        QCOMPARE(ok.first().first().toString(), QStringLiteral("Demo Vexto"));
        QVERIFY(!s.sondeando());
        // init() gave the test an empty directory for secrets, so a stored token must come from
        // this sign-in.
        QVERIFY(QCoro::waitFor(SecretStore::read(VextoAuthService::kClaveToken)).has_value());
    }

    void expiredCodeIsReplaced()
    {
        LoginVipState s;
        s.startPairing();
        settle(s);
        const QString primero = s.userCode();
        QVERIFY(!primero.isEmpty());
        QCOMPARE(pairAction("expire", primero), 200);
        m_clock->advance(s.intervalo() * 1000);
        // The code may be empty while the new one is being requested, so both conditions are
        // needed to recognise a replacement.
        QTRY_VERIFY_WITH_TIMEOUT(!s.userCode().isEmpty() && s.userCode() != primero, 10000);
        QVERIFY(s.mensajeVinculacion().isEmpty());
        QVERIFY(s.sondeando());
    }

    void startFailureOffersTryAgain()
    {
        // Nothing listens here: the start fails at once.
        Settings::current().webOrigin = QStringLiteral("http://127.0.0.1:1");
        LoginVipState s;
        s.startPairing();
        settle(s);
        QCOMPARE(s.mensajeVinculacion(), QStringLiteral("Could not connect to Vexto Dazir."));
        QVERIFY(!s.sondeando());
        m_clock->advance(60000);   // no automatic retry
        QCOMPARE(s.mensajeVinculacion(), QStringLiteral("Could not connect to Vexto Dazir."));

        // The same state object is used again, so a new start has to read the address from the
        // settings each time.
        Settings::current().webOrigin = QString::fromStdString(m_server->webOrigin());
        s.startPairing();   // "TRY AGAIN"
        // Checked before settle(): the old message disappears on the press, not when the answer
        // arrives.
        QVERIFY(s.mensajeVinculacion().isEmpty());
        settle(s);
        QVERIFY(!s.userCode().isEmpty());
        QVERIFY(s.sondeando());
    }

    // ---- QR code -----------------------------------------------------------------

    void qrCodeDecodesToTheAddress()
    {
        const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbar.isEmpty())
            QSKIP("zbarimg is not installed");
        // The server never issued this code. Only the text has to survive the way through image
        // and decoder.
        const QString uri = QString::fromStdString(m_server->webOrigin()) + QStringLiteral("/pair/?code=QWER-TYUI");

        QQuickWindow view;
        view.resize(220, 220);
        // The content item is the parent and deletes the item together with the window.
        auto *qr = new QrCodeVexto(view.contentItem());
        qr->setSize(QSizeF(220, 220));
        qr->setTexto(uri);
        QVERIFY(qr->modulos() > 0);
        view.show();
        // The window has to be on screen before its picture can be grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage imagen = view.grabWindow();
        // The pixel positions below assume one image pixel per unit. A display scaled by 2 would
        // give 440 x 440 and fail here.
        QCOMPARE(imagen.size(), QSize(220, 220));
        // Crisp: only the two colours, no grey from smoothing.
        for (int y = 0; y < imagen.height(); y += 3)
            for (int x = 0; x < imagen.width(); x += 3) {
                // Looks at every third pixel each way, 74 x 74 samples. Values of 40 to 230 count
                // as grey, which leaves some room around pure black and white.
                const int g = qGray(imagen.pixel(x, y));
                QVERIFY2(g < 40 || g > 230, qPrintable(QStringLiteral("grey at %1,%2").arg(x).arg(y)));
            }
        // The quiet zone is white.
        QCOMPARE(qGray(imagen.pixel(3, 3)), 255);

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("qr.png"));
        QVERIFY(imagen.save(png));
        QProcess p;
        // With --raw the decoder prints the text without the name of the code type. The line break
        // at the end is trimmed before comparing.
        p.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), uri);
    }
};

// The QR test opens a window, so this program needs the full GUI application object.
QTEST_MAIN(LoginScreenTest)
#include "tst_login_screen.moc"
