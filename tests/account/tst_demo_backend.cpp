// The service double's account backend seen from plain HTTP: what demos and
// the other services' tests rely on beyond what the account service uses.
#include "demo_server.h"
#include "service_backend.h"

#include <QTest>

#include <set>
#include <thread>

using namespace vexto::demo;
using Json = nlohmann::ordered_json;

// All tests share one server. init() resets its account backend before each test function and each
// data row, so a test may change settings, use up login attempts or count sessions without undoing
// it afterwards.
class DemoBackendTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;

    // Builds a new client for each call, so no connection or header carries over from one request
    // to the next.
    httplib::Client client()
    {
        httplib::Client c(m_server->webOrigin());
        c.set_read_timeout(10);
        return c;
    }

    // The result is empty when no answer arrives, and most callers dereference it at once. A null
    // Json is sent as the body text "null", which is what the logout calls do.
    httplib::Result post(const std::string &endpoint, const Json &body, const httplib::Headers &headers = {})
    {
        return client().Post(("/wp-json/vexto/v1/" + endpoint).c_str(), headers, body.dump(), "application/json");
    }

    // Gives a null Json both when no answer comes and when the change is refused. A caller that
    // ignores the result does not notice a refused setting.
    Json control(const Json &change)
    {
        auto res = client().Post("/__demo/backend", change.dump(), "application/json");
        return res && res->status == 200 ? Json::parse(res->body) : Json();
    }

    // The device id matters to sessionsAndLogout(), which expects to find "dev-1" on the session
    // this body creates.
    static Json login(const char *password = kDemoPassword)
    {
        return Json{{"email", kDemoEmail}, {"password", password}, {"device_name", "t"}, {"device_id", "dev-1"}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        Options o;
        o.freePorts = true;
        o.makeMedia = false;
        m_server = std::make_unique<DemoServer>(o);
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
    }

    void cleanupTestCase() { m_server.reset(); }

    // Qt Test skips the test function when a check in init() fails, so no test runs on the
    // settings of the one before it.
    void init() { QVERIFY(!control(Json{{"reset", true}}).is_null()); }

    void loginRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        // Starts from a body that signs in and drops one field, so a refusal can only be due to
        // that field.
        auto without = [](const char *key) {
            Json j = login();
            j.erase(key);
            return QByteArray::fromStdString(j.dump());
        };
        QTest::newRow("wrong password") << QByteArray::fromStdString(login("nope").dump()) << 403
                                        << "vexto_invalid_credentials";
        // Blanks around the address are ignored as well as case. This body also has no device_name
        // and still expects 200, so the name is optional while the device id is not.
        QTest::newRow("e-mail in capitals is the same account")
            << QByteArray(R"({"email":" DEMO@Vexto.Local ","password":"vexto-demo","device_id":"d"})") << 200 << "";
        QTest::newRow("no device id") << without("device_id") << 400 << "vexto_device_id_missing";
        QTest::newRow("no password") << without("password") << 400 << "vexto_missing_credentials";
        // A body that cannot be parsed gets the same answer as one without credentials. The column
        // holds raw bytes so that such a row is possible.
        QTest::newRow("not JSON") << QByteArray("email=demo") << 400 << "vexto_missing_credentials";
    }

    void loginRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        auto res = client().Post("/wp-json/vexto/v1/login", body.toStdString(), "application/json");
        QVERIFY(res);
        QCOMPARE(res->status, status);
        const Json j = Json::parse(res->body);
        QCOMPARE(j["ok"].get<bool>(), status == 200);
        // A missing code reads as empty, which is what the 200 row expects.
        QCOMPARE(QString::fromStdString(j.value("code", "")), code);
    }

    void lockoutAfterWrongPasswords()
    {
        // With a limit of 2, both wrong passwords still answer 403 and the third request gets 429
        // although its password is right, so the lock is checked before the password. 60000 ms is
        // long enough not to run out between the requests.
        control(Json{{"maxLoginAttempts", 2}, {"lockoutMs", 60000}});
        QCOMPARE(post("login", login("a"))->status, 403);
        QCOMPARE(post("login", login("b"))->status, 403);
        auto locked = post("login", login());
        QCOMPARE(locked->status, 429);
        QCOMPARE(Json::parse(locked->body)["code"].get<std::string>(), std::string("vexto_too_many_logins"));
        // A short lock ends by itself.
        control(Json{{"reset", true}, {"maxLoginAttempts", 1}, {"lockoutMs", 0}});
        QCOMPARE(post("login", login("a"))->status, 403);
        QCOMPARE(post("login", login())->status, 200);
    }

    void sessionsAndLogout()
    {
        const std::string token = Json::parse(post("login", login())->body)["token"].get<std::string>();
        httplib::Request req;
        req.headers.emplace("Authorization", "Bearer " + token);
        // This lookup runs in the process, without HTTP. Only the Authorization header is filled
        // in, so the token alone must lead to the account and the device.
        const auto session = sessionForRequest(*m_server, req);
        QVERIFY(session);
        QCOMPARE(session->accountId, kDemoAccountId);
        QCOMPARE(session->deviceId, std::string("dev-1"));

        const httplib::Headers bearer{{"Authorization", "Bearer " + token}};
        QCOMPARE(post("logout", Json(), bearer)->status, 200);
        // The request is the same object as before, so an empty result means that the logout ended
        // the session.
        QVERIFY(!sessionForRequest(*m_server, req));
        auto again = post("logout", Json(), bearer);
        QCOMPARE(again->status, 401);
        QCOMPARE(Json::parse(again->body)["code"].get<std::string>(), std::string("vexto_invalid_token"));
        QCOMPARE(post("logout", Json())->status, 401);
    }

    void pairingPage()
    {
        // The angle brackets in the name let the page check below tell escaped output from raw
        // output.
        const Json start = Json::parse(post("tv/start", Json{{"device_id", "dev-9"}, {"device_name", "Sala <TV>"}})->body);
        const std::string userCode = start["user_code"].get<std::string>();
        QVERIFY(QByteArray::fromStdString(userCode).contains('-'));
        QCOMPARE(start["verification_uri_complete"].get<std::string>(),
                 m_server->webOrigin() + kPairPagePath + "?code=" + userCode);

        // The page accepts the code as typed by hand and escapes what it echoes.
        std::string typed = userCode;
        // The check for a dash above must come first: without one, find() gives npos and erase()
        // throws.
        typed.erase(typed.find('-'), 1);
        auto page = client().Get(("/pair/?code=" + typed).c_str());
        QCOMPARE(page->status, 200);
        // Compares only the start of the header, so a charset may follow.
        QVERIFY(page->get_header_value("Content-Type").find("text/html") == 0);
        QVERIFY(page->body.find("Sala &lt;TV&gt;") != std::string::npos);
        QVERIFY(page->body.find("Let expire") != std::string::npos);
        auto unknown = client().Get("/pair/?code=%3Cscript%3E");
        QCOMPARE(unknown->status, 404);
        QVERIFY(unknown->body.find("<script>") == std::string::npos);
        // No code at all is a normal visit, unlike an unknown code.
        QCOMPARE(client().Get("/pair/")->status, 200);

        const std::string deviceCode = start["device_code"].get<std::string>();
        // Each call is a new poll. The poll that reports the approval also uses up the token, so
        // its answer is kept in a variable and read from there.
        auto status = [&] { return post("tv/status", Json{{"device_code", deviceCode}}); };
        QCOMPARE(Json::parse(status()->body)["status"].get<std::string>(), std::string("pending"));
        QCOMPARE(client().Post("/pair/approve", "code=" + userCode, "application/x-www-form-urlencoded")->status, 200);
        const Json approved = Json::parse(status()->body);
        QCOMPARE(approved["status"].get<std::string>(), std::string("approved"));
        QCOMPARE(approved["user"]["email"].get<std::string>(), std::string(kDemoEmail));
        // The token is handed out once.
        QCOMPARE(status()->status, 410);
        // A code that was never issued gives 404, while one already used up gives 410.
        QCOMPARE(post("tv/status", Json{{"device_code", "nope"}})->status, 404);
        httplib::Request req;
        req.headers.emplace("Authorization", "Bearer " + approved["token"].get<std::string>());
        // The session belongs to the device that started the pairing, not to the browser that
        // approved it.
        QCOMPARE(sessionForRequest(*m_server, req)->deviceId, std::string("dev-9"));
    }

    void windowsUpdate_data()
    {
        QTest::addColumn<QByteArray>("minimum");   // JSON value set through the control
        QTest::newRow("default") << QByteArray();
        QTest::newRow("integer") << QByteArray("42");
        QTest::newRow("integer as text") << QByteArray(R"("42")");
        QTest::newRow("not a number") << QByteArray(R"("abc")");
    }

    void windowsUpdate()
    {
        QFETCH(QByteArray, minimum);
        // An empty column leaves the setting alone and expects the default, 1. Parsing keeps the
        // JSON type, so 42 and "42" stay different values.
        const Json value = minimum.isEmpty() ? Json(1) : Json::parse(minimum.toStdString());
        if (!minimum.isEmpty())
            QVERIFY(!control(Json{{"minSupportedBuild", value}}).is_null());
        auto res = client().Get("/wp-json/vexto/v1/windows-update?channel=direct");
        QCOMPARE(res->status, 200);
        const Json j = Json::parse(res->body);
        QVERIFY(j["ok"].get<bool>());
        // Json equality also compares types: the number 42 does not equal the text "42", so the
        // value must come back unconverted.
        QVERIFY(j["min_supported_build"] == value);
        QVERIFY(j["download_url"].get<std::string>().find("Vexto-Dazir-Setup.exe") != std::string::npos);
        QCOMPARE(client().Get("/wp-json/vexto/v1/windows-update")->status, 400);
    }

    void controlRefusesUnknownSettings()
    {
        auto res = client().Post("/__demo/backend", R"({"pairIntervalS":5,"nonsense":1})", "application/json");
        QCOMPARE(res->status, 400);
        auto state = Json::parse(client().Get("/__demo/backend")->body);
        // 3 is the value after a reset. The valid 5 sent beside the unknown key must not be
        // applied either.
        QCOMPARE(state["config"]["pairIntervalS"].get<int>(), 3);
    }

    void concurrentSignIns()
    {
        constexpr int kThreads = 6, kEach = 5;
        // Sized before the threads start, so the outer vector never moves. Each thread appends
        // only to its own list, which needs no lock.
        std::vector<std::vector<std::string>> tokens(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([this, t, &tokens] {
                httplib::Client c(m_server->webOrigin());
                for (int i = 0; i < kEach; ++i) {
                    auto res = c.Post("/wp-json/vexto/v1/login", login().dump(), "application/json");
                    // A failed sign-in only leaves its token out here, and the count after the
                    // join shows it.
                    if (res && res->status == 200)
                        tokens[t].push_back(Json::parse(res->body)["token"].get<std::string>());
                }
            });
        }
        for (auto &th : threads)
            th.join();
        std::set<std::string> distinct;
        for (const auto &list : tokens)
            distinct.insert(list.begin(), list.end());
        // The set merges equal tokens, so 6 x 5 = 30 entries mean that no request failed and no
        // token was issued twice.
        QCOMPARE(int(distinct.size()), kThreads * kEach);
        auto state = Json::parse(client().Get("/__demo/backend")->body);
        // All 30 sign-ins name the same device, yet each keeps its own session.
        QCOMPARE(int(state["sessions"].size()), kThreads * kEach);
        QCOMPARE(state["requests"]["login"].get<int>(), kThreads * kEach);
    }
};

QTEST_GUILESS_MAIN(DemoBackendTest)
#include "tst_demo_backend.moc"
