// The account session: sign-in, restore, sign-out, headers, device id and
// pairing, against the service double's backend, plus a canned backend for
// the answers the double never gives.
#include "app_init.h"
#include "auth_service.h"
#include "clock.h"
#include "demo_server.h"
#include "fake_keychain.h"
#include "json.h"
#include "log.h"
#include "loopback_server.h"
#include "secrets.h"
#include "service_backend.h"
#include "settings.h"
#include "store.h"

#include <QCoroTask>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <mutex>

// The QML module is linked in as a static plugin, and `import Vexto.Account` in usableFromQml()
// finds its types only when the plugin is imported here.
Q_IMPORT_QML_PLUGIN(Vexto_AccountPlugin)

using namespace vexto;
using Auth = VextoAuthService;

namespace {

// The log sink is a plain function without access to the test object, so the captured lines live
// in a static that init() empties before each test.
QStringList &logged()
{
    static QStringList l;
    return l;
}
void captureLog(const QString &line) { logged().append(line); }

// What the canned backend answers to every POST, whatever the path.
struct Canned {
    // The request handler runs on the server's thread while useCanned() writes from the test's
    // thread, so both hold this mutex around the other fields.
    std::mutex mutex;
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

// The tests compare whole answers, so these texts must match the service's wording exactly.
// Password sign-in answers in Spanish, pairing in English.
const QString kMsgGenerico = QStringLiteral("No se pudo iniciar sesión. Inténtalo nuevamente.");
const QString kMsgCredenciales = QStringLiteral("Correo o contraseña incorrectos.");
const QString kMsgIntentos = QStringLiteral("Demasiados intentos. Espera 15 minutos antes de volver a intentarlo.");
const QString kMsgCaducado = QStringLiteral("This code expired. A new one will be generated.");

// The marker tells a key that is missing from one that holds an empty text, which
// value_or(QString()) would blur.
QString stored(const QString &key) { return KeyValueStore::instance().getString(key).value_or(QStringLiteral("<absent>")); }

// Blocks the test until the coroutine has finished while events go on being handled; nullopt means
// that no token is stored.
std::optional<QString> storedToken() { return QCoro::waitFor(SecretStore::read(Auth::kClaveToken)); }

// Expected answers are built as whole maps, so a comparison also fails on a key too many and not
// just on a wrong value.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> items)
{
    QVariantMap m;
    for (const auto &[k, v] : items)
        m.insert(k, v);
    return m;
}

} // namespace

// Each test drives the static account service against one of three origins: the service double,
// the canned server or a port where nobody listens. The two servers live for the whole run, while
// init() gives every test its own stores, settings, limits and hooks. Slots ending in _data supply
// the rows for the slot of the same name.
class AuthServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<demo::DemoServer> m_server;
    // Its handler captures `this` and reads m_answer, so cleanupTestCase() stops the server while
    // both members still exist.
    test::LoopbackServer m_canned;
    Canned m_answer;
    // Holds the key-value store and the file-based secrets of the current test; init() replaces
    // it, and the old folder is deleted with its object.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Counts calls of the desconectarFuentes hook. Tests that sign in as preparation set it back
    // to 0 before the step they measure.
    int m_disconnects = 0;

    // Talks to the double directly at its own origin, so it keeps working after useNobody() or
    // useCanned() has moved the service elsewhere.
    httplib::Client client()
    {
        httplib::Client c(m_server->webOrigin());
        c.set_read_timeout(10);
        return c;
    }

    // Without an argument the Json is null and the state is fetched with GET; otherwise the change
    // is posted. A null return means the request failed, so a caller that needs the change must
    // test for it.
    Json backend(const Json &change = {})
    {
        auto c = client();
        auto res = change.is_null() ? c.Get("/__demo/backend")
                                    : c.Post("/__demo/backend", change.dump(), "application/json");
        return res && res->status == 200 ? Json::parse(res->body) : Json();
    }

    // Presses a button of the pairing page by posting its form; -1 means that no HTTP answer came
    // back at all.
    int pairAction(const char *action, const QString &userCode)
    {
        auto res = client().Post((std::string(demo::kPairPagePath) + action).c_str(),
                                 "code=" + userCode.toStdString(), "application/x-www-form-urlencoded");
        return res ? res->status : -1;
    }

    // Settings are read when a request is built, so moving the origin is enough to redirect the
    // service, also in the middle of a test.
    void useDouble() { Settings::current().webOrigin = QString::fromStdString(m_server->webOrigin()); }

    void useCanned(int status, const QByteArray &body)
    {
        std::lock_guard lock(m_answer.mutex);
        m_answer.status = status;
        m_answer.body = body.toStdString();
        // The content type follows from the first character: a body starting with '<' is sent as
        // an HTML page, everything else as JSON, including empty and broken bodies.
        m_answer.contentType = body.startsWith('<') ? "text/html" : "application/json";
        Settings::current().webOrigin = QStringLiteral("http://127.0.0.1:%1").arg(m_canned.port());
    }

    // An origin where nothing listens: every request is refused at once.
    static void useNobody()
    {
        // The system picks a free port for the probe, and closing it leaves a port number that was
        // free a moment ago, so connecting is refused rather than left waiting.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        Settings::current().webOrigin = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    // Switches the origin back to the double, so it also works after useNobody(). Returns the
    // token read back from the secret store, or an empty text when the sign-in failed.
    QString signInDemo()
    {
        useDouble();
        const QVariantMap r = QCoro::waitFor(
            Auth::iniciarSesion(QString::fromUtf8(demo::kDemoEmail), QString::fromUtf8(demo::kDemoPassword)));
        return r.value(QStringLiteral("autenticado")).toBool() ? storedToken().value_or(QString()) : QString();
    }

    // Puts a session in place without asking any server. It leaves the account id alone, which is
    // why connectionFailures() expects that key to be absent.
    static void storeSession(const QString &token, const QString &email, const QString &name)
    {
        QVERIFY(QCoro::waitFor(SecretStore::write(Auth::kClaveToken, token)));
        KeyValueStore::instance().setString(Auth::kClaveEmail, email);
        KeyValueStore::instance().setString(Auth::kClaveNombre, name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        demo::Options o;
        o.freePorts = true;
        o.makeMedia = false;
        m_server = std::make_unique<demo::DemoServer>(o);
        QVERIFY2(m_server->start(), m_server->errorString().c_str());

        // Matches every path but only POST, so one canned answer serves sign-in, pairing start and
        // pairing status alike.
        m_canned.http().Post(R"(/.*)", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_answer.mutex);
            res.status = m_answer.status;
            res.set_content(m_answer.body, m_answer.contentType.c_str());
            // No idle keep-alive connection may hold up the server's stop.
            res.set_header("Connection", "close");
        });
        QVERIFY(m_canned.start());
    }

    void cleanupTestCase()
    {
        m_server.reset();
        m_canned.stop();
    }

    // Runs before every data row too, so no row sees the stores, counters or login attempts of the
    // one before.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        KeyValueStore::openAt(m_dir->filePath(QStringLiteral("vexto-store.sqlite3")));
        SecretStore::useFileBackendAt(m_dir->path());
        Settings::reset();
        // Comes after Settings::reset(), which would otherwise drop the origin again.
        useDouble();
        // Undoes the shortened limits that connectionFailures() and signOut() leave in these
        // process-wide values.
        Auth::limites() = {};
        m_disconnects = 0;
        Auth::desconectarFuentes() = [this] { ++m_disconnects; };
        m_server->knobs().reset();
        // Clears the sessions, codes and attempt counts the double gathered in earlier tests. It
        // is verified because counts such as sessions.size() rest on it.
        QVERIFY(!backend(Json{{"reset", true}}).is_null());
        // Emptied last, just before the capture starts, so the list holds only lines of the test
        // itself.
        logged().clear();
        log::setSink(&captureLog);
    }

    // Qt Test calls this after a failed test as well, so the sink and the hook, which refer to
    // this test's objects, do not linger.
    void cleanup()
    {
        log::setSink(nullptr);
        Auth::desconectarFuentes() = {};
        m_server->knobs().reset();
        // Moves the shared store to a different database path, so that it no longer works on the
        // finished test's file.
        KeyValueStore::openAt(m_dir->filePath(QStringLiteral("unused/vexto-store.sqlite3")));
        SecretStore::useAutomaticBackend();
    }

    // ---- password sign-in ---------------------------------------------------

    void signInWithTheDouble_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("wrongBefore");
        QTest::addColumn<QString>("mensaje");   // empty: signed in

        const QString demo = QString::fromUtf8(demo::kDemoEmail);
        const QString pass = QString::fromUtf8(demo::kDemoPassword);
        QTest::newRow("demo account") << demo << pass << 0 << QString();
        QTest::newRow("wrong password") << demo << QStringLiteral("vexto-dem0") << 0 << kMsgCredenciales;
        QTest::newRow("unknown e-mail") << QStringLiteral("nadie@vexto.local") << pass << 0 << kMsgCredenciales;
        // With the limit set to 3, three wrong passwords use up the attempts and the correct one
        // is then refused too, with the waiting message rather than the credentials one.
        QTest::newRow("right password after too many wrong") << demo << pass << 3 << kMsgIntentos;
    }

    void signInWithTheDouble()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, wrongBefore);
        QFETCH(QString, mensaje);
        // Must be set before the loop, since it is the limit the wrong attempts below run into.
        backend(Json{{"maxLoginAttempts", 3}});
        for (int i = 0; i < wrongBefore; ++i)
            QCoro::waitFor(Auth::iniciarSesion(email, QStringLiteral("wrong")));
        // Starts the count at the sign-in under test rather than at the attempts that prepare it.
        m_disconnects = 0;

        const QVariantMap r = QCoro::waitFor(Auth::iniciarSesion(email, password));

        if (!mensaje.isEmpty()) {
            QCOMPARE(r, map({{"autenticado", false}, {"mensaje", mensaje}}));
            QCOMPARE(storedToken(), std::optional<QString>());
            // A refused sign-in still creates the device id, because the request carries it, but
            // no e-mail, name or account id may be written.
            QVERIFY(KeyValueStore::instance().keys() == QStringList{Auth::kClaveDispositivo});
            QCOMPARE(m_disconnects, 0);
            return;
        }
        QCOMPARE(r, map({{"autenticado", true}, {"nombre", demo::kDemoName}, {"email", demo::kDemoEmail}}));
        const QString token = storedToken().value_or(QString());
        QVERIFY(token.startsWith(QStringLiteral("vxt_")));
        // The account id arrives as a number and is kept as text, so both sides are compared as
        // strings.
        QCOMPARE(stored(Auth::kClaveCuenta), QString::number(demo::kDemoAccountId));
        QCOMPARE(Auth::accountIdActual(), QString::number(demo::kDemoAccountId));
        QCOMPARE(stored(Auth::kClaveEmail), QString::fromUtf8(demo::kDemoEmail));
        QCOMPARE(stored(Auth::kClaveNombre), QString::fromUtf8(demo::kDemoName));
        // The token is a secret: never in the key-value store.
        for (const QString &key : KeyValueStore::instance().keys())
            QVERIFY(!KeyValueStore::instance().getString(key).value_or(QString()).contains(token));
        // A successful sign-in disconnects the sources exactly once, whereas the refused rows
        // above expect 0.
        QCOMPARE(m_disconnects, 1);
        const CabecerasAutorizadas h = QCoro::waitFor(Auth::headersAutorizados());
        // Ties the header to the stored token: what the next request sends is what the sign-in
        // saved.
        QCOMPARE(h.value(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + token);
    }

    void signInAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<bool>("session");      // a token is stored afterwards
        QTest::addColumn<QString>("cuenta");    // the stored account id afterwards

        const QString typed = QStringLiteral("typed@example.com");
        // Takes the name exactly as the answer gives it; trimming applies to the stored copy only,
        // as signInAnswers() checks.
        auto ok = [](const char *nombre, const QString &email) {
            return map({{"autenticado", true}, {"nombre", QString::fromUtf8(nombre)}, {"email", email}});
        };
        auto fail = [](const QString &m) { return map({{"autenticado", false}, {"mensaje", m}}); };
        // The id stored before each row runs. Rows that expect it back show that an answer without
        // a usable id leaves the old one untouched.
        const QString previous = QStringLiteral("7");

        // The name comes back with its outer spaces, " Ana Ruiz ", while the store receives "Ana
        // Ruiz".
        QTest::newRow("full answer")
            << 200 << QByteArray(R"({"ok":true,"token":"tok-canned-111","user":{"id":42,"name":" Ana Ruiz ","email":"ana@example.com"}})")
            << ok(" Ana Ruiz ", QStringLiteral("ana@example.com")) << true << QStringLiteral("42");
        // A null e-mail falls back to the typed address, and an id of one space counts as none, so
        // 7 stays.
        QTest::newRow("user without e-mail: the typed one")
            << 200 << QByteArray(R"({"ok":true,"token":"tok-canned-222","user":{"id":" ","name":"Ana","email":null}})")
            << ok("Ana", typed) << true << previous;
        // An array in place of the user object does not spoil the sign-in: the token is accepted,
        // the name is empty and the typed address is used.
        QTest::newRow("user not an object")
            << 200 << QByteArray(R"({"ok":true,"token":"tok-canned-333","user":[1]})") << ok("", typed) << true << previous;
        // An answer can succeed without a token. The identity and the textual id "abc" are saved,
        // but no session is left to restore.
        QTest::newRow("no token: identity only")
            << 200 << QByteArray(R"({"ok":true,"user":{"id":"abc"}})") << ok("", typed) << false << QStringLiteral("abc");
        // Only the JSON boolean counts as success; the text "true" is refused even though a token
        // comes with it.
        QTest::newRow("ok as text") << 200 << QByteArray(R"({"ok":"true","token":"tok-canned-444"})")
                                    << fail(kMsgGenerico) << false << previous;
        QTest::newRow("ok absent") << 200 << QByteArray(R"({"token":"tok-canned-555"})") << fail(kMsgGenerico) << false
                                   << previous;
        QTest::newRow("ok false with code") << 200 << QByteArray(R"({"ok":false,"code":"vexto_invalid_credentials"})")
                                            << fail(kMsgCredenciales) << false << previous;
        // Success needs status 200 itself, not just the 2xx range. Pairing start differs: there
        // 201 is accepted.
        QTest::newRow("201 is not 200") << 201 << QByteArray(R"({"ok":true,"token":"tok-canned-666"})")
                                        << fail(kMsgGenerico) << false << previous;
        QTest::newRow("too many") << 429 << QByteArray(R"({"ok":false,"code":"vexto_too_many_logins"})")
                                  << fail(kMsgIntentos) << false << previous;
        // A code the service does not know gives the general text, and the server's own message
        // "x" does not reach the user.
        QTest::newRow("other code") << 400 << QByteArray(R"({"ok":false,"code":"vexto_other","message":"x"})")
                                    << fail(kMsgGenerico) << false << previous;
        QTest::newRow("HTML error page") << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                                         << fail(kMsgGenerico) << false << previous;
        // Status 200 is not enough either; the body has to parse as a JSON object.
        QTest::newRow("HTML with 200") << 200 << QByteArray("<html><body>maintenance</body></html>")
                                       << fail(kMsgGenerico) << false << previous;
        QTest::newRow("empty body") << 200 << QByteArray() << fail(kMsgGenerico) << false << previous;
        QTest::newRow("array") << 200 << QByteArray(R"([{"ok":true,"token":"tok-canned-777"}])")
                               << fail(kMsgGenerico) << false << previous;
        QTest::newRow("string") << 200 << QByteArray(R"("ok")") << fail(kMsgGenerico) << false << previous;
        // The body breaks off inside the token, and nothing of the readable part may be used.
        QTest::newRow("truncated JSON") << 200 << QByteArray("{\"ok\":true,\"token\":\"tok-canned")
                                        << fail(kMsgGenerico) << false << previous;
    }

    void signInAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QVariantMap, expected);
        QFETCH(bool, session);
        QFETCH(QString, cuenta);
        // Seeds the earlier account id that the rows call `previous`.
        KeyValueStore::instance().setString(Auth::kClaveCuenta, QStringLiteral("7"));
        useCanned(status, body);

        const QVariantMap r = QCoro::waitFor(Auth::iniciarSesion(QStringLiteral("typed@example.com"), QStringLiteral("pw")));

        QCOMPARE(r, expected);
        QCOMPARE(storedToken().has_value(), session);
        QCOMPARE(stored(Auth::kClaveCuenta), cuenta);
        const bool signedIn = expected.value(QStringLiteral("autenticado")).toBool();
        // Sources are disconnected only when somebody signed in, also in the row that brings no
        // token.
        QCOMPARE(m_disconnects, signedIn ? 1 : 0);
        if (signedIn) {
            // The stored copies are trimmed, so the expected answer is trimmed before comparing.
            QCOMPARE(stored(Auth::kClaveEmail), expected.value(QStringLiteral("email")).toString().trimmed());
            QCOMPARE(stored(Auth::kClaveNombre), expected.value(QStringLiteral("nombre")).toString().trimmed());
        } else {
            QCOMPARE(stored(Auth::kClaveEmail), QStringLiteral("<absent>"));
        }
    }

    // ---- failures of the connection -------------------------------------------

    void connectionFailures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("timeout");    // else refused
        QTest::addColumn<QVariantMap>("expected");

        // The three operations report the same two failures in different shapes: login has only a
        // Spanish text, start adds a code, and status says "network" for both and differs only in
        // its message.
        const QString slow = QStringLiteral("The server took too long to respond.");
        const QString down = QStringLiteral("Could not connect to Vexto Dazir.");
        QTest::newRow("login time-out")
            << "login" << true
            << map({{"autenticado", false}, {"mensaje", QStringLiteral("El servidor tardó demasiado en responder.")}});
        QTest::newRow("login refused")
            << "login" << false
            << map({{"autenticado", false}, {"mensaje", QStringLiteral("No se pudo conectar con VEXTO DAZIR.")}});
        QTest::newRow("start time-out") << "start" << true
                                        << map({{"ok", false}, {"code", "timeout"}, {"message", slow}});
        QTest::newRow("start refused") << "start" << false
                                       << map({{"ok", false}, {"code", "network_error"}, {"message", down}});
        QTest::newRow("status time-out") << "status" << true
                                         << map({{"ok", false}, {"status", "network"}, {"message", slow}});
        QTest::newRow("status refused") << "status" << false
                                        << map({{"ok", false}, {"status", "network"}, {"message", down}});
    }

    void connectionFailures()
    {
        QFETCH(QString, operation);
        QFETCH(bool, timeout);
        QFETCH(QVariantMap, expected);
        // A session that is already there must survive a failed connection, so one is stored first
        // and checked at the end.
        storeSession(QStringLiteral("tok-previous-123"), QStringLiteral("old@example.com"), QStringLiteral("Old"));
        // All four limits drop to 300 ms, so the time-out rows do not wait for the normal ones.
        Auth::limites() = {300, 300, 300, 300};
        // The stall covers every path under this prefix and so holds up whichever operation the
        // row names. The other rows find nobody listening.
        if (timeout)
            m_server->knobs().setStall("/wp-json/vexto/v1/", true, demo::Listener::Web);
        else
            useNobody();

        QVariantMap r;
        if (operation == QLatin1String("login"))
            r = QCoro::waitFor(Auth::iniciarSesion(QString::fromUtf8(demo::kDemoEmail), QString::fromUtf8(demo::kDemoPassword)));
        else if (operation == QLatin1String("start"))
            r = QCoro::waitFor(Auth::iniciarVinculacionDispositivo());
        else
            r = QCoro::waitFor(Auth::consultarVinculacionDispositivo(QStringLiteral("device-code")));

        QCOMPARE(r, expected);
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("tok-previous-123")));
        QCOMPARE(stored(Auth::kClaveEmail), QStringLiteral("old@example.com"));
        // storeSession() wrote no account id, so an id here could only come from the failed
        // operation.
        QCOMPARE(stored(Auth::kClaveCuenta), QStringLiteral("<absent>"));
        QCOMPARE(m_disconnects, 0);
    }

    // ---- restore, headers, sign-out --------------------------------------------

    void restoreWithoutNetwork_data()
    {
        QTest::addColumn<QString>("token");   // null: none stored
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<QString>("authorization");

        QTest::newRow("no token") << QString() << map({{"autenticado", false}}) << QString();
        // A token of nothing but white space counts as no session, just like a missing one.
        QTest::newRow("blank token") << QStringLiteral("  \t ") << map({{"autenticado", false}}) << QString();
        // The stored token is padded on both sides, and the header must carry it trimmed.
        QTest::newRow("session") << QStringLiteral(" tok-restore-1 ")
                                 << map({{"autenticado", true}, {"nombre", "Ana"}, {"email", "ana@example.com"}})
                                 << QStringLiteral("Bearer tok-restore-1");
    }

    void restoreWithoutNetwork()
    {
        QFETCH(QString, token);
        QFETCH(QVariantMap, expected);
        QFETCH(QString, authorization);
        KeyValueStore::instance().setString(Auth::kClaveEmail, QStringLiteral(" ana@example.com "));
        KeyValueStore::instance().setString(Auth::kClaveNombre, QStringLiteral(" Ana\n"));
        if (!token.isNull())
            QVERIFY(QCoro::waitFor(SecretStore::write(Auth::kClaveToken, token)));
        // Any request would now be refused, so a correct answer shows that restoring uses local
        // data only.
        useNobody();

        QCOMPARE(QCoro::waitFor(Auth::restaurarSesion()), expected);
        // The splash asks through its hook.
        instalarCuentaEnArranque();
        // The first pair of parentheses fetches the installed hook, the second runs it and yields
        // the task.
        QCOMPARE(QCoro::waitFor(InicializacionVexto::restaurarSesion()()), expected);

        const CabecerasAutorizadas h = QCoro::waitFor(Auth::headersAutorizados());
        QCOMPARE(h.value(QStringLiteral("Accept")), QStringLiteral("application/json"));
        QCOMPARE(h.value(QStringLiteral("Authorization")), authorization);
        // value() gives an empty text for a missing header too, so its absence needs this separate
        // test.
        QCOMPARE(h.contains(QStringLiteral("Authorization")), !authorization.isEmpty());
        // The device id travels only when it is asked for with headersAutorizados(true), as in
        // deviceIdMadeOnceAndKept().
        QVERIFY(!h.contains(QStringLiteral("X-Vexto-Device-ID")));
    }

    void restoreWithoutIdentity()
    {
        storeSession(QStringLiteral("tok-only"), QString(), QString());
        // storeSession() saved empty texts; removing the keys tests that they may be absent
        // altogether while the token still makes a session.
        KeyValueStore::instance().remove(Auth::kClaveEmail);
        KeyValueStore::instance().remove(Auth::kClaveNombre);
        QCOMPARE(QCoro::waitFor(Auth::restaurarSesion()),
                 map({{"autenticado", true}, {"nombre", QString()}, {"email", QString()}}));
        QCOMPARE(Auth::accountIdActual(), QString());
        KeyValueStore::instance().setString(Auth::kClaveCuenta, QStringLiteral(" 42 "));
        // The account id is trimmed when it is read, so " 42 " in the store gives "42".
        QCOMPARE(Auth::accountIdActual(), QStringLiteral("42"));
    }

    void signOut_data()
    {
        QTest::addColumn<QString>("server");   // "up", "down", "stalled"
        QTest::addColumn<bool>("signedIn");

        QTest::newRow("server up") << "up" << true;
        QTest::newRow("server down") << "down" << true;
        QTest::newRow("server stalled") << "stalled" << true;
        // An empty token stands for a user who is not signed in. The local data must still be
        // cleared, but the double must count no logout request.
        QTest::newRow("no token: nothing sent") << "up" << false;
    }

    void signOut()
    {
        QFETCH(QString, server);
        QFETCH(bool, signedIn);
        if (signedIn)
            QVERIFY(!signInDemo().isEmpty());
        else
            storeSession(QStringLiteral(""), QStringLiteral("ana@example.com"), QStringLiteral("Ana"));
        // Both values are taken before the sign-out and must be the same after it. Without a
        // sign-in they are "<absent>" on both sides.
        const QString deviceId = stored(Auth::kClaveDispositivo);
        const QString account = stored(Auth::kClaveCuenta);
        // Keeps the stalled row short: the local sign-out has to finish even though the server
        // does not answer within the limit.
        Auth::limites().logout = 300;
        if (server == QLatin1String("down"))
            useNobody();
        else if (server == QLatin1String("stalled"))
            m_server->knobs().setStall("/wp-json/vexto/v1/logout", true, demo::Listener::Web);
        // signInDemo() has already counted one disconnection, so the counter starts again for the
        // sign-out.
        m_disconnects = 0;

        QCoro::waitFor(Auth::cerrarSesion());

        // These checks hold in every row, since signing out locally must not depend on the
        // server's answer.
        QCOMPARE(storedToken(), std::optional<QString>());
        QCOMPARE(stored(Auth::kClaveEmail), QStringLiteral("<absent>"));
        QCOMPARE(stored(Auth::kClaveNombre), QStringLiteral("<absent>"));
        QCOMPARE(stored(Auth::kClaveDispositivo), deviceId);
        QCOMPARE(stored(Auth::kClaveCuenta), account);
        QCOMPARE(m_disconnects, 1);
        QCOMPARE(QCoro::waitFor(Auth::restaurarSesion()), map({{"autenticado", false}}));
        // In the other rows the logout request got no normal answer from the double, so its state
        // says nothing about the sign-out.
        if (server == QLatin1String("up")) {
            const Json state = backend();
            QCOMPARE(state["requests"].value("logout", 0), signedIn ? 1 : 0);
            QCOMPARE(state["sessions"].size(), size_t(0));   // the token was revoked
        }
    }

    // A keychain that cannot forget the token (refuses, or never answers)
    // still leaves the user signed out at every later start; the removal is
    // tried again then, and the next sign-in is restored as usual.
    void signOutWhenKeychainCannotForget_data()
    {
        QTest::addColumn<int>("removes");
        QTest::newRow("removal refused") << int(pruebas::FakeKeychain::Mode::Fail);
        QTest::newRow("removal never answered") << int(pruebas::FakeKeychain::Mode::Silent);
    }
    void signOutWhenKeychainCannotForget()
    {
        QFETCH(int, removes);
        // Shared with the secret store, so the test can go on changing the fake's modes and
        // looking at its entries.
        auto keychain = std::make_shared<pruebas::FakeKeychain>();
        SecretStore::useKeychainAt(keychain, m_dir->path());
        storeSession(QStringLiteral("tok-kept"), QStringLiteral("ana@example.com"), QStringLiteral("Ana"));
        QCOMPARE(keychain->entries[Auth::kClaveToken], QStringLiteral("tok-kept"));
        // Set after the token was written; only removal misbehaves, while reads and writes still
        // work.
        keychain->removes.mode = pruebas::FakeKeychain::Mode(removes);
        useNobody();

        VirtualClock clock;
        // Installed before the sign-out starts, so the waits in it run on virtual time and a
        // silent keychain does not cost real seconds.
        Clock::setInstance(&clock);
        // cerrarSesion() yields no value, so it is wrapped in a task that returns true and gives
        // has_value() something to report. The lambda captures nothing because its temporary
        // object is gone while the coroutine still runs.
        auto closing = pruebas::enCurso([]() -> QCoro::Task<bool> {
            co_await Auth::cerrarSesion();
            co_return true;
        }());
        // Each poll moves the clock by 500 ms and lets events run, until the sign-out ends or 10
        // real seconds have passed.
        QVERIFY(QTest::qWaitFor([&] {
            clock.advance(500);
            return closing->has_value();
        }, 10000));
        Clock::setInstance(nullptr);
        QCOMPARE(keychain->entries.count(Auth::kClaveToken), size_t(1));  // the keychain kept it

        // A new start, the keychain as it was.
        keychain->removes.mode = pruebas::FakeKeychain::Mode::Answer;
        SecretStore::useKeychainAt(keychain, m_dir->path());
        // The keychain still holds a readable token here, so only the remembered sign-out can keep
        // the session from coming back.
        QCOMPARE(QCoro::waitFor(Auth::restaurarSesion()), map({{"autenticado", false}}));
        QVERIFY(!QCoro::waitFor(Auth::headersAutorizados()).contains(QStringLiteral("Authorization")));
        // The repeated removal runs in the background, so the test waits for it instead of looking
        // once.
        QTRY_COMPARE(keychain->entries.count(Auth::kClaveToken), size_t(0));  // forgotten at last

        // Returns to the double after useNobody(). The new sign-in has to cancel the remembered
        // sign-out, or the restore below would fail.
        QVERIFY(!signInDemo().isEmpty());
        SecretStore::useKeychainAt(keychain, m_dir->path());
        QCOMPARE(QCoro::waitFor(Auth::restaurarSesion()).value(QStringLiteral("autenticado")).toBool(), true);
    }

    // A keychain slow to answer at start never signs the user out: a late
    // answer restores the session, and no answer at all (or a failure) leaves
    // it in place for the next start.
    void slowKeychainAtStartKeepsTheSession()
    {
        auto keychain = std::make_shared<pruebas::FakeKeychain>();
        // Put straight into the fake, as a token saved by an earlier run would be; no write
        // through the store takes place.
        keychain->entries[Auth::kClaveToken] = QStringLiteral("tok-slow");
        KeyValueStore::instance().setString(Auth::kClaveNombre, QStringLiteral("Ana"));
        VirtualClock clock;
        Clock::setInstance(&clock);
        // Plays one program start: sets how reads behave, attaches the keychain anew and moves
        // virtual time in steps of 100 ms, up to 30 s. A restore that is still waiting then gives
        // the "unfinished" map, which matches none of the expected answers.
        auto restoreIn = [&](int readDelayMs, pruebas::FakeKeychain::Mode mode) {
            keychain->reads = {mode, readDelayMs};
            SecretStore::useKeychainAt(keychain, m_dir->path());
            auto r = pruebas::enCurso(Auth::restaurarSesion());
            for (int t = 0; t < 30000 && !r->has_value(); t += 100)
                clock.advance(100);
            return r->value_or(QVariantMap{{"unfinished", true}});
        };
        // The answer comes after 5000 ms, about 50 steps, and must still restore the session.
        QCOMPARE(restoreIn(5000, pruebas::FakeKeychain::Mode::Answer).value(QStringLiteral("autenticado")), true);
        // Without a usable answer this start goes on signed out, but the checks below show that
        // nothing was removed or recorded.
        QCOMPARE(restoreIn(0, pruebas::FakeKeychain::Mode::Silent), map({{"autenticado", false}}));
        QCOMPARE(restoreIn(0, pruebas::FakeKeychain::Mode::Fail), map({{"autenticado", false}}));
        QCOMPARE(keychain->entries[Auth::kClaveToken], QStringLiteral("tok-slow"));
        // This key marks a deliberate sign-out; writing it here would keep the user out at the
        // next start as well.
        QCOMPARE(stored(Auth::kClaveSesionCerrada), QStringLiteral("<absent>"));
        // The slow keychain must not make the store fall back to its file either.
        QVERIFY(!QFile::exists(SecretStore::filePath()));
        // The same entry restores the session once the keychain answers, which shows that the
        // failed starts did no lasting harm.
        QCOMPARE(restoreIn(0, pruebas::FakeKeychain::Mode::Answer).value(QStringLiteral("autenticado")), true);
        Clock::setInstance(nullptr);
    }

    // A keychain that cannot be read from the first try on (a locked
    // keyring) is still asked to forget the token when the user signs out.
    void signOutReachesAKeychainThatCannotRead()
    {
        auto keychain = std::make_shared<pruebas::FakeKeychain>();
        SecretStore::useKeychainAt(keychain, m_dir->path());
        storeSession(QStringLiteral("tok-locked"), QStringLiteral("ana@example.com"), QStringLiteral("Ana"));
        // Reads fail only from here on, because the token had to be written first.
        keychain->reads.mode = pruebas::FakeKeychain::Mode::Fail;
        SecretStore::useKeychainAt(keychain, m_dir->path());  // a new start

        QCOMPARE(QCoro::waitFor(Auth::restaurarSesion()), map({{"autenticado", false}}));
        // A failed read gives a signed-out start but leaves the entry alone, so there is still
        // something for the sign-out to remove.
        QCOMPARE(keychain->entries[Auth::kClaveToken], QStringLiteral("tok-locked"));
        QCoro::waitFor(Auth::cerrarSesion());
        QCOMPARE(keychain->entries.count(Auth::kClaveToken), size_t(0));
        // The recorded call shows that the removal really went to the keychain and was not skipped
        // after the failed read.
        QVERIFY(keychain->calls.contains(QStringLiteral("remove ") + Auth::kClaveToken));
    }

    // ---- device id ----------------------------------------------------------------

    void deviceIdMadeOnceAndKept()
    {
        // Asking for the header creates the id when none is stored; the check below shows that it
        // is saved at once.
        const QString id = QCoro::waitFor(Auth::headersAutorizados(true)).value(QStringLiteral("X-Vexto-Device-ID"));
        // Exactly 32 characters, all of them letters, digits, '-' or '_', so the id fits in a
        // header without escaping.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{32}$")).match(id).hasMatch(), qPrintable(id));
        QCOMPARE(stored(Auth::kClaveDispositivo), id);

        // Every sign-in and pairing of the installation sends it, also after a sign-out.
        QVERIFY(!signInDemo().isEmpty());
        QCoro::waitFor(Auth::cerrarSesion());
        QVERIFY(!signInDemo().isEmpty());
        QCoro::waitFor(Auth::iniciarVinculacionDispositivo());
        const Json state = backend();
        // There were two sign-ins, but the sign-out between them revoked the first session, so one
        // is left.
        QCOMPARE(state["sessions"].size(), size_t(1));
        QCOMPARE(QString::fromStdString(state["sessions"][0]["device_id"].get<std::string>()), id);
        QCOMPARE(QString::fromStdString(state["codes"][0]["device_id"].get<std::string>()), id);
        QCOMPARE(QCoro::waitFor(Auth::headersAutorizados(true)).value(QStringLiteral("X-Vexto-Device-ID")), id);

        // A blank stored id is replaced by a new one.
        KeyValueStore::instance().setString(Auth::kClaveDispositivo, QStringLiteral("   "));
        const QString fresh = QCoro::waitFor(Auth::headersAutorizados(true)).value(QStringLiteral("X-Vexto-Device-ID"));
        // The blank id counts as missing: a new one of full length is made, differs from the first
        // and is stored in its place.
        QCOMPARE(fresh.size(), 32);
        QVERIFY(fresh != id);
        QCOMPARE(stored(Auth::kClaveDispositivo), fresh);
    }

    // ---- pairing --------------------------------------------------------------------

    void pairingApprovedFromThePage()
    {
        const QVariantMap start = QCoro::waitFor(Auth::iniciarVinculacionDispositivo());
        QCOMPARE(start.value(QStringLiteral("ok")), QVariant(true));
        const QString deviceCode = start.value(QStringLiteral("device_code")).toString();
        const QString userCode = start.value(QStringLiteral("user_code")).toString();
        const QString page = start.value(QStringLiteral("verification_uri_complete")).toString();
        QVERIFY(!deviceCode.isEmpty());
        QVERIFY(page.startsWith(QString::fromStdString(m_server->webOrigin()) + QStringLiteral("/pair/")));
        // Compared as text, so the check does not depend on whether the interval came as a number
        // or a string.
        QCOMPARE(start.value(QStringLiteral("interval")).toString(), QStringLiteral("3"));

        // Asking before the approval must store nothing; the same device code is asked again after
        // it.
        QCOMPARE(QCoro::waitFor(Auth::consultarVinculacionDispositivo(deviceCode)),
                 map({{"ok", true}, {"status", "pending"}}));
        QCOMPARE(storedToken(), std::optional<QString>());

        // What a browser on this machine opens from the QR code.
        const QUrl url(page);
        // client() already knows the origin, so only the path and the query of the page address
        // are passed on.
        auto res = client().Get((url.path() + QLatin1Char('?') + url.query()).toStdString().c_str());
        QVERIFY(res && res->status == 200);
        QVERIFY(res->body.find(userCode.toStdString()) != std::string::npos);
        QVERIFY(res->body.find("Approve") != std::string::npos);
        QCOMPARE(pairAction("approve", userCode), 200);

        // This second question completes the sign-in: it brings the token and identity, saves them
        // and disconnects the sources, all without a password.
        QCOMPARE(QCoro::waitFor(Auth::consultarVinculacionDispositivo(deviceCode)),
                 map({{"ok", true}, {"status", "approved"}, {"name", demo::kDemoName}, {"email", demo::kDemoEmail}}));
        QVERIFY(storedToken().value_or(QString()).startsWith(QStringLiteral("vxt_")));
        QCOMPARE(stored(Auth::kClaveCuenta), QString::number(demo::kDemoAccountId));
        QCOMPARE(stored(Auth::kClaveEmail), QString::fromUtf8(demo::kDemoEmail));
        QCOMPARE(m_disconnects, 1);
        QCOMPARE(QCoro::waitFor(Auth::restaurarSesion()).value(QStringLiteral("autenticado")), QVariant(true));
    }

    void pairingExpires_data()
    {
        QTest::addColumn<bool>("byButton");   // else by its lifetime
        // One row presses the page's expire button on a live code; the other gives codes no
        // lifetime at all.
        QTest::newRow("let expire") << true;
        QTest::newRow("lifetime over") << false;
    }

    void pairingExpires()
    {
        QFETCH(bool, byButton);
        // Has to come before the pairing starts, because the code is made there; with 0 ms it has
        // run out by the time it is asked about.
        if (!byButton)
            backend(Json{{"pairLifetimeMs", 0}});
        const QVariantMap start = QCoro::waitFor(Auth::iniciarVinculacionDispositivo());
        if (byButton)
            QCOMPARE(pairAction("expire", start.value(QStringLiteral("user_code")).toString()), 200);

        const QString deviceCode = start.value(QStringLiteral("device_code")).toString();
        QCOMPARE(QCoro::waitFor(Auth::consultarVinculacionDispositivo(deviceCode)),
                 map({{"ok", false}, {"status", "expired"}, {"message", kMsgCaducado}}));
        // An expired code cannot be approved afterwards: the page answers 410, and no token
        // appears.
        QCOMPARE(pairAction("approve", start.value(QStringLiteral("user_code")).toString()), 410);
        QCOMPARE(storedToken(), std::optional<QString>());
        QCOMPARE(m_disconnects, 0);
    }

    void pairingStartAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariantMap>("expected");

        // The nested "extra" field is unknown to the service and shows that the whole answer is
        // passed on, not just the expected fields.
        const QByteArray full = R"({"ok":true,"device_code":"dc","user_code":"ABCD-EFGH",)"
                                R"("verification_uri_complete":"https://h/pair/?code=ABCD-EFGH","interval":"7",)"
                                R"("extra":{"n":[1,2.5,null]}})";
        const QVariantMap fullMap = map({{"ok", true},
                                         {"device_code", "dc"},
                                         {"user_code", "ABCD-EFGH"},
                                         {"verification_uri_complete", "https://h/pair/?code=ABCD-EFGH"},
                                         {"interval", "7"},
                                         {"extra", map({{"n", QVariantList{qint64(1), 2.5, QVariant::fromValue(nullptr)}}})}});
        auto fail = [](const char *code, const char *message) {
            return map({{"ok", false}, {"code", code}, {"message", message}});
        };
        QTest::newRow("200: the answer itself") << 200 << full << fullMap;
        // Pairing start accepts 201, unlike password sign-in and pairing status, which refuse it.
        QTest::newRow("201 is a success here") << 201 << full << fullMap;
        QTest::newRow("ok as text") << 200 << QByteArray(R"({"ok":"true","device_code":"dc"})")
                                    << fail("vexto_pair_start_error", "Could not create the sign-in code.");
        // The server's own code and message go through here, while the other refusals get the
        // default pair.
        QTest::newRow("refusal with code and message")
            << 429 << QByteArray(R"({"ok":false,"code":"vexto_rate","message":"Slow down."})")
            << fail("vexto_rate", "Slow down.");
        // The HTTP status outweighs "ok":true in the body, and as that body has neither code nor
        // message, the defaults are used.
        QTest::newRow("ok true but 500") << 500 << full
                                         << fail("vexto_pair_start_error", "Could not create the sign-in code.");
        QTest::newRow("HTML") << 503 << QByteArray("<html>down</html>")
                              << fail("vexto_pair_start_error", "Could not create the sign-in code.");
        QTest::newRow("array") << 200 << QByteArray("[]")
                               << fail("vexto_pair_start_error", "Could not create the sign-in code.");
    }

    void pairingStartAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QVariantMap, expected);
        useCanned(status, body);
        QCOMPARE(QCoro::waitFor(Auth::iniciarVinculacionDispositivo()), expected);
    }

    void pairingStatusAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<QString>("token");   // stored afterwards; null: none

        const QString check = QStringLiteral("Could not check the sign-in status.");
        const QString incomplete = QStringLiteral("The sign-in session could not be completed.");
        // A null message leaves the key out of the map, which is how "pending" is expected; a
        // given text adds it.
        auto result = [](bool ok, const char *status, const QString &message = QString()) {
            QVariantMap m = map({{"ok", ok}, {"status", status}});
            if (!message.isNull())
                m.insert(QStringLiteral("message"), message);
            return m;
        };
        // Used again with other statuses below, to show that a complete approval counts only with
        // status 200.
        const QByteArray approved = R"({"ok":true,"status":"approved","token":"tok-pair-1","user":{"id":5,"name":"Leo","email":"leo@x.org"}})";

        QTest::newRow("pending") << 200 << QByteArray(R"({"ok":true,"status":"pending"})") << result(true, "pending")
                                 << QString();
        // "denied" is treated as pending, and the token sent with it must not be stored.
        QTest::newRow("any other status is pending")
            << 200 << QByteArray(R"({"ok":true,"status":"denied","token":"tok-x"})") << result(true, "pending") << QString();
        QTest::newRow("approved") << 200 << approved
                                  << map({{"ok", true}, {"status", "approved"}, {"name", "Leo"}, {"email", "leo@x.org"}})
                                  << QStringLiteral("tok-pair-1");
        // The missing e-mail becomes an empty text, since pairing has no typed address to fall
        // back on.
        QTest::newRow("approved without e-mail")
            << 200 << QByteArray(R"({"ok":true,"status":"approved","token":"tok-pair-2","user":{"name":"Leo"}})")
            << map({{"ok", true}, {"status", "approved"}, {"name", "Leo"}, {"email", ""}}) << QStringLiteral("tok-pair-2");
        // An approval without a token is an error, although password sign-in accepts such an
        // answer as identity only.
        QTest::newRow("approved without token")
            << 200 << QByteArray(R"({"ok":true,"status":"approved","user":{"id":5,"name":"Leo"}})")
            << result(false, "error", incomplete) << QString();
        QTest::newRow("approved with empty token")
            << 200 << QByteArray(R"({"ok":true,"status":"approved","token":""})") << result(false, "error", incomplete)
            << QString();
        QTest::newRow("201 is not a success here") << 201 << approved << result(false, "error", check) << QString();
        // 410 alone decides: even a complete approval in the body is ignored and its token is not
        // stored.
        QTest::newRow("410 whatever the body") << 410 << approved << result(false, "expired", kMsgCaducado) << QString();
        QTest::newRow("410 HTML") << 410 << QByteArray("<html>gone</html>") << result(false, "expired", kMsgCaducado)
                                  << QString();
        // This code means expired under another status too, and the fixed text replaces the
        // server's "Old.".
        QTest::newRow("expired code")
            << 400 << QByteArray(R"({"ok":false,"code":"vexto_tv_code_expired","message":"Old."})")
            << result(false, "expired", kMsgCaducado) << QString();
        // For other refusals the server's message is shown as it is.
        QTest::newRow("refusal with message")
            << 404 << QByteArray(R"({"ok":false,"code":"vexto_tv_code_invalid","message":"Unknown sign-in code."})")
            << result(false, "error", QStringLiteral("Unknown sign-in code.")) << QString();
        QTest::newRow("ok as text") << 200 << QByteArray(R"({"ok":"true","status":"approved","token":"tok-x"})")
                                    << result(false, "error", check) << QString();
        QTest::newRow("HTML") << 500 << QByteArray("<html>error</html>") << result(false, "error", check) << QString();
        QTest::newRow("empty body") << 200 << QByteArray() << result(false, "error", check) << QString();
    }

    void pairingStatusAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QVariantMap, expected);
        QFETCH(QString, token);
        useCanned(status, body);

        QCOMPARE(QCoro::waitFor(Auth::consultarVinculacionDispositivo(QStringLiteral("dc"))), expected);

        // A null token in the row means that none may be stored, so it is compared with nullopt
        // rather than with an empty text.
        QCOMPARE(storedToken(), token.isNull() ? std::nullopt : std::optional<QString>(token));
        const bool approved = !token.isNull();
        QCOMPARE(stored(Auth::kClaveEmail),
                 approved ? expected.value(QStringLiteral("email")).toString() : QStringLiteral("<absent>"));
        // The id is expected only if the body names one: "tok-pair-1" comes with id 5,
        // "tok-pair-2" without any.
        QCOMPARE(stored(Auth::kClaveCuenta), approved && body.contains("\"id\"") ? QStringLiteral("5") : QStringLiteral("<absent>"));
        QCOMPARE(m_disconnects, approved ? 1 : 0);
    }

    // ---- secrets in the log -------------------------------------------------------------

    void secretsNeverLogged()
    {
        const QString password = QString::fromUtf8(demo::kDemoPassword);
        // The wrong password begins with the right one, so a log line that quoted either would be
        // caught by the same search.
        QCoro::waitFor(Auth::iniciarSesion(QString::fromUtf8(demo::kDemoEmail), password + QStringLiteral("-wrong")));
        const QString token = signInDemo();
        QVERIFY(!token.isEmpty());
        const QString deviceId = QCoro::waitFor(Auth::headersAutorizados(true)).value(QStringLiteral("X-Vexto-Device-ID"));
        QCoro::waitFor(Auth::restaurarSesion());
        const QVariantMap start = QCoro::waitFor(Auth::iniciarVinculacionDispositivo());
        QCOMPARE(pairAction("approve", start.value(QStringLiteral("user_code")).toString()), 200);
        QCoro::waitFor(Auth::consultarVinculacionDispositivo(start.value(QStringLiteral("device_code")).toString()));
        const QString pairedToken = storedToken().value_or(QString());
        // Both tokens must be real and different: an empty text is contained in every line, and
        // two equal tokens would test the pairing path for nothing.
        QVERIFY(!pairedToken.isEmpty() && pairedToken != token);
        QCoro::waitFor(Auth::cerrarSesion());
        // A sign-out the server cannot confirm, with the token at hand.
        storeSession(pairedToken, QStringLiteral("a@b.c"), QStringLiteral("A"));
        QCoro::waitFor(Auth::cerrarSesion());

        // An empty log would pass the loop below without testing anything.
        QVERIFY(!logged().isEmpty());
        for (const QString &line : std::as_const(logged())) {
            // Looks for the secrets as plain substrings, so a token inside a longer text or header
            // is found too.
            for (const QString &secret : {token, pairedToken, password, deviceId})
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    // ---- QML ------------------------------------------------------------------------------

    void usableFromQml()
    {
        QQmlEngine engine;
        // Adds the resource folder under which the module's QML files are looked up.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The script runs the calls one after another, each from the callback of the one before,
        // and sets `restaurada` last.
        component.setData(R"(
            import QtQml
            import Vexto.Account
            QtObject {
                property var sesion
                property var restaurada
                property string cuenta
                function entrar(email, password) {
                    Cuenta.iniciarSesion(email, password).then(function (r) {
                        sesion = r
                        cuenta = Cuenta.accountIdActual()
                        Cuenta.restaurarSesion().then(function (s) { restaurada = s })
                    })
                }
            })",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));

        // Functions written in QML with untyped parameters take QVariant arguments, so the texts
        // are wrapped to match.
        QMetaObject::invokeMethod(object.get(), "entrar", Q_ARG(QVariant, QString::fromUtf8(demo::kDemoEmail)),
                                  Q_ARG(QVariant, QString::fromUtf8(demo::kDemoPassword)));
        // The answers arrive through the event loop, so the test waits. `restaurada` is undefined,
        // an invalid QVariant, until the last callback, and by then `sesion` and `cuenta` are set.
        QTRY_VERIFY(object->property("restaurada").isValid());
        const QVariantMap sesion = object->property("sesion").toMap();
        QCOMPARE(sesion.value(QStringLiteral("autenticado")), QVariant(true));
        QCOMPARE(sesion.value(QStringLiteral("nombre")).toString(), QString::fromUtf8(demo::kDemoName));
        QCOMPARE(object->property("cuenta").toString(), QString::number(demo::kDemoAccountId));
        QCOMPARE(object->property("restaurada").toMap().value(QStringLiteral("email")).toString(),
                 QString::fromUtf8(demo::kDemoEmail));
    }
};

// Supplies main() and runs the slots. The class is declared in a .cpp file, so its generated moc
// code has to be included after it.
QTEST_MAIN(AuthServiceTest)
#include "tst_auth_service.moc"
