// The update check and the update gate against the service double's backend
// and installer download: when the app is shown, the update page, the
// download with its progress, the installer's signature and every failure.
#include "certificado_prueba.h"
#include "clock.h"
#include "demo_server.h"
#include "installer_signature.h"
#include "language.h"
#include "service_update.h"
#include "settings.h"
#include "update_gate.h"
#include "update_service.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <httplib.h>

#include <algorithm>
#include <cstdio>

// Runs the update service, the gate and the QML page against a local server double that is started
// once for all tests. Before each test function or data row, init puts settings, limits, hooks and
// the double back to known values, so a test states only what differs. Starting a process,
// quitting and opening a website go through hooks that just record, and the tests read the outcome
// from those lists. A typical test sets the backend's answer, creates a Gate, which begins its
// check by itself, waits for that check, then starts the update and waits until the gate is idle.
Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_UpdatePlugin)

using namespace vexto;
using Service = VextoUpdateService;
using Gate = VextoUpdateGateState;
using Json = nlohmann::ordered_json;

namespace {

// The expected texts are written out here and not taken from the service, so a change of wording
// there makes a test fail.
const QString kNotConfigured = QStringLiteral("The Windows update download URL is not configured.");
const QString kInvalidUrl = QStringLiteral("The Windows update URL is invalid.");
const QString kEmpty = QStringLiteral("The downloaded Windows installer is empty.");
const QString kNotVerified =
    QStringLiteral("The downloaded Windows installer is not signed by the Vexto Dazir publisher.");
const QString kNotHere = QStringLiteral("This system updates Vexto Dazir through its package manager.");
// attemptFolders() finds the attempts by this prefix, and privateFolderPerAttempt puts it on a
// link too, so that the name alone cannot be what protects the link.
const QString kFolderPrefix = QStringLiteral("Vexto-Dazir-Update-");

// The publisher a demo build trusts: the signer's name that Windows checks
// and the double's Ed25519 key that other systems check.
QString demoPublisher()
{
    // One setting carries both parts, separated by a semicolon, and each system's check reads its
    // own. updateFailures leaves one part out to see that the other is no substitute for it.
    return QStringLiteral("CN=Vexto Dazir Demo Publisher;") + QString::fromStdString(demo::demoInstallerPublisher());
}

// Windows checks the installer's own Authenticode signature, so there the
// double serves a really signed installer (scripts/windows --installer
// --test names it); elsewhere the double's generated stand-in.
std::string servedInstallerFile()
{
#ifdef Q_OS_WIN
    // An unset variable gives an empty name, which initTestCase turns into a skip of all the
    // tests.
    return qEnvironmentVariable("VEXTO_SIGNED_INSTALLER").toStdString();
#else
    // Empty also tells updateStartsVerifiedInstaller that the double generates the installer, so
    // its size can be chosen.
    return {};
#endif
}

// Backend answers the double never gives, on their own origins under the web listener.
constexpr const char *kHtmlOrigin = "/html";
constexpr const char *kNotOkOrigin = "/notok";
constexpr const char *kArrayOrigin = "/array";

} // namespace

// The server and the temporary folder live as long as the test object and are shared by all tests.
// What one test leaves in them or in the lists is cleared by init before the next, so no test may
// count on an earlier one.
class UpdateTest : public QObject
{
    Q_OBJECT

private:
    // With free ports the address is not known beforehand, which is why the tests ask the server
    // for webOrigin().
    demo::DemoServer m_server{
        demo::Options{.freePorts = true, .makeMedia = false, .installerFile = servedInstallerFile()}};
    QTemporaryDir m_dir;
    // Paths given to the startProcess hook. It reports success without running them, so no
    // installer is really started.
    QStringList m_started;
    // Codes given to the quit hook. The test program keeps running, which lets a test see both
    // that the exit came and when.
    QList<int> m_exitCodes;
    QList<QUrl> m_opened;
    // What the openUrl hook answers; false plays a system where no browser opens.
    bool m_openSucceeds = true;

    // The attempts' private folders under the test's update folder.
    QStringList attemptFolders() const
    {
        // Links to folders are listed as well, since NoSymLinks is not asked for.
        // privateFolderPerAttempt needs that to see that its link is still there.
        return QDir(m_dir.path()).entryList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Posts a change to one of the double's control paths and returns its answer. A refusal ends
    // the whole program: the double would be in another state than the test assumes, and QVERIFY
    // cannot be used in a function that returns a value.
    Json control(const char *path, const Json &change)
    {
        httplib::Client c(m_server.webOrigin());
        auto r = c.Post(path, change.dump(), "application/json");
        if (!r || r->status != 200)
            qFatal("control %s refused: %s", path, r ? r->body.c_str() : "no answer");
        return Json::parse(r->body);
    }
    // Changes add up until a reset: updateFailures sets the address first, gateOnUpdatePage the
    // minimum afterwards, and both hold. The JSON library reads a braced list of pairs as an
    // object, so {{"reset", true}} is sent as {"reset":true}.
    void backend(const Json &change) { control("/__demo/backend", change); }
    void installer(const Json &change) { control("/__demo/update", change); }
    // Asks the double how often it handed out the named item. Read this before calling served(),
    // whose own request goes to the installer's address too.
    int downloads(const char *which)
    {
        httplib::Client c(m_server.webOrigin());
        auto r = c.Get("/__demo/update");
        return Json::parse(r->body)["downloads"][which].get<int>();
    }
    // The bytes the double serves as the installer now.
    QByteArray served()
    {
        httplib::Client c(m_server.webOrigin());
        auto r = c.Get(demo::kInstallerPath);
        return r ? QByteArray::fromStdString(r->body) : QByteArray();
    }

    // Keeps the event loop turning while it waits, without which the check could not go on. A
    // time-out marks the test as failed but leaves only this helper, so the caller still runs its
    // next lines.
    static void waitChecked(Gate &gate) { QTRY_VERIFY_WITH_TIMEOUT(!gate.comprobando(), 10000); }
    // A gate on the update page (minimum above the running build 5).
    std::unique_ptr<Gate> gateOnUpdatePage()
    {
        // One above the build 5 that init configures, the smallest minimum that asks for an
        // update. It must be set before the Gate exists, because the check starts with it.
        backend({{"minSupportedBuild", 6}});
        auto gate = std::make_unique<Gate>();
        waitChecked(*gate);
        // Only a warning, since QVERIFY cannot leave a function with a return value; tests that
        // depend on the page verify requerida() themselves.
        if (!gate->requerida())
            qWarning("the gate did not ask for an update");
        return gate;
    }
    // Idle means finished, not successful. The caller tells the two apart by errorText() and
    // m_started.
    static void waitIdle(Gate &gate) { QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), 10000); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
#ifdef Q_OS_WIN
        if (servedInstallerFile().empty())
            QSKIP("no signed installer given (scripts/windows --installer --test)");
        const QString why = confiarCertificadoDePrueba(qEnvironmentVariable("VEXTO_SIGNING_CERT"));
        QVERIFY2(why.isEmpty(), qPrintable(why));
#endif
        // Makes a handler with a fixed answer. Status, body and type are captured by value because
        // the handlers are called long after this function has returned.
        auto fixed = [](int status, std::string body, std::string type) {
            return [=](const httplib::Request &, httplib::Response &res) {
                res.status = status;
                res.set_content(body, type);
            };
        };
        httplib::Server &web = m_server.listener(demo::Listener::Web);
        // The service appends its path to the configured origin, so an origin ending in "/html"
        // arrives here, on the same listener as the double's own answers.
        web.Get(std::string(kHtmlOrigin) + "/wp-json/vexto/v1/windows-update",
                fixed(200, "<html><body>Maintenance</body></html>", "text/html"));
        // Here "ok" is the text "true" and not the boolean. The minimum of 99 would lock build 5
        // out if the answer were accepted, so acceptance could not go unnoticed.
        web.Get(std::string(kNotOkOrigin) + "/wp-json/vexto/v1/windows-update",
                fixed(200, R"({"ok": "true", "min_supported_build": 99})", "application/json"));
        // The object is a valid answer by itself, but wrapped in an array it must count as a
        // failed check.
        web.Get(std::string(kArrayOrigin) + "/wp-json/vexto/v1/windows-update",
                fixed(200, R"([{"ok": true, "min_supported_build": 99}])", "application/json"));
        // The extra routes are added before the start, so that the list of handlers does not
        // change while requests are being served.
        QVERIFY2(m_server.start(), m_server.errorString().c_str());
    }

    // Runs before each data row, but after the _data function has built the rows.
    // gateWithoutInstaller also calls it by hand to get the recording hooks back.
    void init()
    {
        Settings::reset();
        Settings::current().webOrigin = QString::fromStdString(m_server.webOrigin());
        Settings::current().installerPublisher = demoPublisher();
        Settings::current().version = QStringLiteral("2.3.0");
        // The build that the minimums in this file are measured against: 5 is still supported, 6
        // asks for an update.
        Settings::current().buildNumber = QStringLiteral("5");
        // The reset restores the service's own hooks and limits, so it has to come before the
        // assignments below, which it would undo.
        Service::resetForTests();
        Service::hooks().directory = m_dir.path();
        // Returning true tells the service that the installer is running, so it goes on to the
        // exit.
        Service::hooks().startProcess = [this](const QString &path) {
            m_started << path;
            return true;
        };
        Service::hooks().quit = [this](int code) { m_exitCodes << code; };
        Service::hooks().openUrl = [this](const QUrl &url) {
            m_opened << url;
            return m_openSucceeds;
        };
        // The download runs here as it does on Windows; the tests of the
        // gate without an installer turn this off again.
        Service::hooks().runsInstallers = true;
        // The exit follows the start without a pause. Only updateStartsVerifiedInstaller sets a
        // pause, and it uses a virtual clock for it.
        Service::limites().exitDelay = 0;
        m_started.clear();
        m_exitCodes.clear();
        m_opened.clear();
        m_openSucceeds = true;
        // A successful update leaves its folder for the running installer. Removing those here
        // lets the tests compare the list of folders with an exact expectation.
        for (const QString &f : attemptFolders())
            QDir(m_dir.filePath(f)).removeRecursively();
        // Faults on a path, the backend's answer and the installer are three separate states of
        // the double, each with its own reset.
        m_server.knobs().reset();
        backend({{"reset", true}});
        installer({{"reset", true}});
    }

    void cleanupTestCase() { Settings::reset(); }

    void toInt_data()
    {
        // The rows hold JSON text: 42 is a number and "42" within quotes a string. An expected 7
        // means that the value was not usable and the fallback passed by toInt() came back.
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("integer") << "42" << 42;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("integer text") << R"("42")" << 42;
        QTest::newRow("padded text") << R"(" 42 ")" << 42;
        QTest::newRow("not a number") << R"("abc")" << 7;
        // A floating value is not cut down to an integer, not even when it is whole, so 42.0 gives
        // the fallback and not 42.
        QTest::newRow("floating") << "42.0" << 7;
        QTest::newRow("floating text") << R"("42.5")" << 7;
        QTest::newRow("null") << "null" << 7;
        QTest::newRow("boolean") << "true" << 7;
        // The largest 32-bit int is 2147483647. Cutting this value to 32 bits would give
        // 1215752191, a believable but wrong build, so the fallback is expected.
        QTest::newRow("beyond int") << "99999999999" << 7;
    }
    void toInt()
    {
        QFETCH(QString, json);
        QFETCH(int, expected);
        QCOMPARE(Service::toInt(Json::parse(json.toStdString()), 7), expected);
    }

    void runningBuild_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("build");
        QTest::newRow("build number") << "37" << 37;
        QTest::newRow("padded") << " 12 " << 12;
        // Text that is no integer counts as build 1. That is a low number, so a backend minimum of
        // 2 or more still asks such a build to update.
        QTest::newRow("not an integer") << "beta" << 1;
        QTest::newRow("empty") << "" << 1;
    }
    void runningBuild()
    {
        QFETCH(QString, setting);
        Settings::current().buildNumber = setting;
        const VextoRunningBuild b = Service::runningBuild();
        QCOMPARE(b.version, QStringLiteral("2.3.0"));
        // QTEST compares with the row's "build" column directly, without a fetch of its own.
        QTEST(b.build, "build");
    }

    // The build as configured: its number is a real one, the backend's
    // minimum is compared with it, and a raised minimum that this build
    // meets never locks it out.
    void configuredBuild()
    {
        // Drops the version and build that init set, so that the built-in values are tested. The
        // origin goes with them and has to be set again, or the check would not reach the double.
        Settings::reset();
        Settings::current().webOrigin = QString::fromStdString(m_server.webOrigin());
        const Settings built = Settings::defaults();
        bool ok = false;
        const int number = built.buildNumber.toInt(&ok);
        QVERIFY2(ok && number >= 1, qPrintable(built.buildNumber));
        QCOMPARE(Service::runningBuild().build, number);
        // The build number is kept in a setting of its own, so the version must not carry it after
        // a plus sign, as in 2.3.0+5.
        QVERIFY(!built.version.contains(QLatin1Char('+')));

        // The double's default minimum accepts the default build.
        Gate first;
        waitChecked(first);
        QVERIFY(first.mostrarApp());

        // The limit from both sides: a minimum equal to the build lets the app through, and one
        // more, set further down, asks for the update. Each step needs a new Gate, since a gate
        // checks as it is created.
        backend({{"minSupportedBuild", number}});
        Gate same;
        waitChecked(same);
        QVERIFY(same.mostrarApp());

        backend({{"minSupportedBuild", number + 1}});
        Gate above;
        waitChecked(above);
        QVERIFY(above.requerida());
    }

    // The check names the build's channel, and the result carries it.
    void channelSetting()
    {
        Settings::current().channel = QStringLiteral("beta");
        // waitFor runs an event loop until the task ends, so the test can read the result on the
        // next line.
        auto r = QCoro::waitFor(Service::checkMobileUpdate());
        QVERIFY(r.has_value());
        QCOMPARE(r->channel, QStringLiteral("beta"));
        httplib::Client c(m_server.webOrigin());
        auto state = c.Get("/__demo/backend");
        QVERIFY(state);
        // The double remembers the channel it was asked for. This proves that the name was really
        // sent and not just copied from the setting into the result.
        QCOMPARE(Json::parse(state->body)["updateChannel"].get<std::string>(), std::string("beta"));
    }

    // Running build 5 against the backend's minimum.
    void minimumBuild_data()
    {
        // JSON text again, so that a row can give the minimum as a number, as a string or as null.
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("required");
        QTest::newRow("equal") << "5" << false;
        QTest::newRow("one above") << "6" << true;
        QTest::newRow("below") << "4" << false;
        // A number sent as text counts like a number: 42 is above 5, so the update is required.
        QTest::newRow("text above") << R"("42")" << true;
        // Without a readable minimum nothing is required. A mistake in the backend's data must not
        // lock users out.
        QTest::newRow("text not a number") << R"("abc")" << false;
        QTest::newRow("null") << "null" << false;
    }
    void minimumBuild()
    {
        QFETCH(QString, minimum);
        QFETCH(bool, required);
        backend({{"minSupportedBuild", Json::parse(minimum.toStdString())}});

        Gate gate;
        // No event loop has run since the gate was created, so no answer can have arrived yet,
        // however fast the server is. In this state neither the app nor the update page has been
        // decided on.
        QVERIFY(gate.comprobando());
        QVERIFY(!gate.mostrarApp());
        waitChecked(gate);
        QCOMPARE(gate.requerida(), required);
        QCOMPARE(gate.mostrarApp(), !required);
        // Leaving is allowed exactly when the app is shown; the update page holds the user.
        QCOMPARE(gate.puedeSalir(), !required);
    }

    void resultFields()
    {
        // Spaces around the texts are cut off, and a message of nothing but a space and a tab is
        // then empty and gives way to the default. The address is trimmed in the same way before
        // it is used.
        backend({{"minSupportedBuild", 9}, {"latestVersion", "  3.0.1 "}, {"updateTitle", "  New build  "},
                 {"updateMessage", " \t "}, {"downloadUrl", "  https://example.invalid/setup.exe "}});
        auto r = QCoro::waitFor(Service::checkMobileUpdate());
        QVERIFY(r.has_value());
        QVERIFY(r->required);
        QCOMPARE(r->latestVersion, QStringLiteral("3.0.1"));
        QCOMPARE(r->channel, QStringLiteral("direct"));
        QCOMPARE(r->title, QStringLiteral("New build"));
        QCOMPARE(r->message, QStringLiteral("A new version of Vexto Dazir is required to continue."));
        QCOMPARE(r->downloadUrl, QStringLiteral("https://example.invalid/setup.exe"));

        // Changes the title alone. An empty text is replaced by the default, just as a blank one
        // is.
        backend({{"updateTitle", ""}});
        r = QCoro::waitFor(Service::checkMobileUpdate());
        QVERIFY(r.has_value());
        QCOMPARE(r->title, QStringLiteral("UPDATE REQUIRED"));
    }

    // A check that fails never keeps the app away.
    void checkFailures_data()
    {
        // A row puts either a fault on the double's path or another origin in the settings.
        // "closed" is no path but a mark for an address where nobody answers.
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("knob");
        QTest::newRow("server error 500") << "" << "500";
        QTest::newRow("not found 404") << "" << "404";
        QTest::newRow("time-out") << "" << "stall";
        QTest::newRow("connection dropped") << "" << "drop";
        QTest::newRow("html body") << kHtmlOrigin << "";
        QTest::newRow("ok not the boolean true") << kNotOkOrigin << "";
        QTest::newRow("array body") << kArrayOrigin << "";
        QTest::newRow("nobody listening") << "closed" << "";
    }
    void checkFailures()
    {
        QFETCH(QString, origin);
        QFETCH(QString, knob);
        // A proper answer would now require the update, so if the app is shown below, it is
        // because the check failed and not because the build is supported.
        backend({{"minSupportedBuild", 99}});
        const std::string path = "/wp-json/vexto/v1/windows-update";
        if (knob == QLatin1String("stall"))
            m_server.knobs().setStall(path);
        else if (knob == QLatin1String("drop"))
            m_server.knobs().setDrop(path);
        else if (!knob.isEmpty())
            m_server.knobs().setError(path, knob.toInt());
        if (origin == QLatin1String("closed"))
            Settings::current().webOrigin = QStringLiteral("http://127.0.0.1:1");
        else
            Settings::current().webOrigin += origin;
        // Milliseconds. Short, so that the stalled row reaches its time-out quickly.
        Service::limites().check = 300;

        // Each failure is tried twice: directly, where the result has to be empty, and through a
        // gate, which has to turn that into showing the app.
        QVERIFY(!QCoro::waitFor(Service::checkMobileUpdate()).has_value());
        Gate gate;
        waitChecked(gate);
        QVERIFY(gate.mostrarApp());
        QVERIFY(!gate.requerida());
        m_server.knobs().reset();
    }

    void buttonText_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<QString>("expected");
        QTest::newRow("idle") << false << qint64(0) << qint64(0) << false << "UPDATE NOW";
        // While nothing is running the byte counts are ignored: 10 of 100 are left over from the
        // failed attempt and must not show as a percentage.
        QTest::newRow("after a failure") << false << qint64(10) << qint64(100) << true << "TRY AGAIN";
        // A total of 0 means that the server announced no length. There is nothing to divide by,
        // so the text has no percentage.
        QTest::newRow("no length") << true << qint64(5000) << qint64(0) << false << "DOWNLOADING UPDATE...";
        QTest::newRow("started") << true << qint64(0) << qint64(100) << false << "DOWNLOADING... 0%";
        QTest::newRow("42") << true << qint64(42) << qint64(100) << false << "DOWNLOADING... 42%";
        QTest::newRow("rounds down") << true << qint64(1) << qint64(3) << false << "DOWNLOADING... 33%";
        QTest::newRow("rounds up") << true << qint64(2) << qint64(3) << false << "DOWNLOADING... 67%";
        // 1 of 200 is 0.5 percent, which is rounded up to 1. In the two rows above, 33.3 becomes
        // 33 and 66.7 becomes 67.
        QTest::newRow("half rounds up") << true << qint64(1) << qint64(200) << false << "DOWNLOADING... 1%";
        // 300 of 100 would be 300 percent; the display stops at 100.
        QTest::newRow("more than announced") << true << qint64(300) << qint64(100) << false << "DOWNLOADING... 100%";
    }
    void buttonText()
    {
        QFETCH(bool, busy);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(bool, hasError);
        QTEST(Gate::buttonText(busy, received, total, hasError), "expected");
    }

    void cleanError()
    {
        // Only the prefix is removed, and the colon inside the message stays. The next line shows
        // that the same word further inside a text is left alone.
        QCOMPARE(Gate::cleanError(QStringLiteral("Exception: Boom: here")), QStringLiteral("Boom: here"));
        QCOMPARE(Gate::cleanError(QStringLiteral("Boom Exception: x")), QStringLiteral("Boom Exception: x"));
    }

    // The whole path: progress in the button, the verified installer started,
    // then the program ends with 0 after a short pause.
    void updateStartsVerifiedInstaller_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("with length") << false;
        QTest::newRow("without length") << true;
    }
    void updateStartsVerifiedInstaller()
    {
        // A chunked answer has no length, so the total stays 0 for the whole download. The
        // generated installer has 204817 bytes; the odd 17 keeps it from being a round number of
        // kilobytes.
        QFETCH(bool, chunked);
        // Paced, so that the pieces arrive one by one (a real installer has
        // over a thousand pieces, so a shorter pause).
        if (servedInstallerFile().empty())
            installer({{"sizeBytes", 200 * 1024 + 17}, {"chunked", chunked}, {"pieceDelayMs", 3}});
        else
            installer({{"chunked", chunked}, {"pieceDelayMs", 1}});
        // A file waiting at the installer's name in the update folder is
        // neither used nor touched.
        const QString planted = m_dir.filePath(Service::kInstallerName);
        {
            // The block closes the file, so its content is on disk before the update begins.
            QFile f(planted);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("planted");
        }
        auto gate = gateOnUpdatePage();
        QVERIFY(gate->requerida());
        QCOMPARE(gate->buttonText(), QStringLiteral("UPDATE NOW"));

        VirtualClock clock;
        // Installed after the gate's check is over. From here the pause before the exit passes
        // only when advance() is called, while the QTRY waits still run on real time.
        Clock::setInstance(&clock);
        Service::limites().exitDelay = 700;
        QStringList texts;
        QList<qint64> totals;
        // Notes the button's text and the total at each signal, which gives the whole course of
        // the download to examine at the end.
        connect(gate.get(), &Gate::progresoChanged, this, [&] {
            texts << gate->buttonText();
            totals << gate->total();
        });
        gate->startUpdate();
        // busy has to be set before startUpdate() returns. Otherwise the second call below could
        // begin a second download; the count of 1 further down shows that it did not.
        QVERIFY(gate->busy());
        gate->startUpdate();  // ignored while busy
        QTRY_COMPARE_WITH_TIMEOUT(m_started.size(), 1, 10000);
        QVERIFY(m_exitCodes.isEmpty());
        // One millisecond before the end of the 700 nothing may happen yet, and the next one
        // brings the exit.
        clock.advance(699);
        QVERIFY(m_exitCodes.isEmpty());
        clock.advance(1);
        QCOMPARE(m_exitCodes, QList<int>{0});
        // The clock is a local variable, so the global pointer to it is taken back before the
        // function ends.
        Clock::setInstance(nullptr);
        waitIdle(*gate);

        // Started from a folder of its own under the update folder, which is
        // left for the running installer.
        const QFileInfo started(m_started.constFirst());
        QCOMPARE(started.fileName(), Service::kInstallerName);
        // Two levels up from the installer is the update folder itself: the program lies in a
        // folder of its own, not beside the planted file.
        QCOMPARE(QFileInfo(started.absolutePath()).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
        QCOMPARE(attemptFolders(), QStringList{QFileInfo(started.absolutePath()).fileName()});
        // Has to stay ahead of served(), which requests the installer again.
        QCOMPARE(downloads("installer"), 1);
        QFile file(started.absoluteFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = served();
        QCOMPARE(file.size(), servedInstallerFile().empty() ? qint64(200 * 1024 + 17) : bytes.size());
        QVERIFY(file.readAll() == bytes);
        QVERIFY(gate->errorText().isEmpty());
        QFile plantedFile(planted);
        QVERIFY(plantedFile.open(QIODevice::ReadOnly));
        QCOMPARE(plantedFile.readAll(), QByteArray("planted"));

        QVERIFY(texts.size() >= 4);  // busy, several chunks, idle
        // The last signal comes when the work is over and the text is back to its idle form, so it
        // is cut off before the busy texts are examined.
        QCOMPARE(texts.last(), QStringLiteral("UPDATE NOW"));
        const QStringList whileBusy = texts.mid(0, texts.size() - 1);
        if (chunked) {
            for (const QString &t : whileBusy)
                QCOMPARE(t, QStringLiteral("DOWNLOADING UPDATE..."));
            QVERIFY(std::all_of(totals.begin(), totals.end(), [](qint64 t) { return t == 0; }));
        } else {
            QCOMPARE(whileBusy.first(), QStringLiteral("DOWNLOADING UPDATE..."));  // before the answer
            QCOMPARE(whileBusy.last(), QStringLiteral("DOWNLOADING... 100%"));
            // Accepts 0 to 100 without leading zeros; 07 or 101 would not match.
            QRegularExpression form(QStringLiteral("^DOWNLOADING\\.\\.\\. ([0-9]|[1-9][0-9]|100)%$"));
            // Starts below zero so that a first value of 0 passes. Equal values may follow each
            // other, since several pieces can fall within the same percent.
            int previous = -1;
            for (const QString &t : whileBusy.mid(1)) {
                const auto m = form.match(t);
                QVERIFY2(m.hasMatch(), qPrintable(t));
                QVERIFY(m.captured(1).toInt() >= previous);
                previous = m.captured(1).toInt();
            }
            QVERIFY2(whileBusy.size() >= 4, "expected several chunks");
        }
    }

    // Every failed update leaves the page with its text and "TRY AGAIN", and
    // starts nothing.
    void updateFailures_data()
    {
        QTest::addColumn<QString>("downloadUrl");  // "" keeps the double's own
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        // A single space is sent to the backend as a blank address, while an empty column leaves
        // the double's own address in place.
        QTest::newRow("no address") << " " << "" << kNotConfigured;
        QTest::newRow("ftp address") << "ftp://127.0.0.1/Vexto-Dazir-Setup.exe" << "" << kInvalidUrl;
        QTest::newRow("not an address") << "::not a url::" << "" << kInvalidUrl;
        // "{web}" is replaced by the server's address when the test runs, because the port is not
        // known when the rows are written.
        QTest::newRow("not found")
            << "{web}/downloads/missing.exe" << "" << "The Windows update could not be downloaded (404).";
        QTest::newRow("server error") << "" << "error500"
                                      << "The Windows update could not be downloaded (500).";
        QTest::newRow("empty installer") << "" << "empty" << kEmpty;
        QTest::newRow("changed on the way") << "" << "tampered" << kNotVerified;
        // The two kinds of signature fail in different ways, so each system gets the rows that its
        // own check can produce.
        if (InstallerSignature::usesDetachedSignature()) {
            QTest::newRow("signature of another key") << "" << "bad" << kNotVerified;
            QTest::newRow("signature missing") << "" << "missing" << kNotVerified;
            // Without a key in the setting a detached signature cannot be checked, so even the
            // unchanged installer is refused.
            QTest::newRow("publisher name only") << "" << "nameOnly" << kNotVerified;
            QTest::newRow("publisher key malformed") << "" << "badKey" << kNotVerified;
        } else {
            // Authenticode: the stand-in is no signed program, and the
            // installer's signer must be the publisher named.
            QTest::newRow("not signed") << "" << "standIn" << kNotVerified;
            QTest::newRow("another publisher") << "" << "otherName" << kNotVerified;
            // The reverse case: with a key alone there is no name to compare with the signer of
            // the program.
            QTest::newRow("publisher key only") << "" << "keyOnly" << kNotVerified;
        }
    }
    void updateFailures()
    {
        QFETCH(QString, downloadUrl);
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        if (downloadUrl == QLatin1String(" "))
            backend({{"downloadUrl", " "}});
        else if (!downloadUrl.isEmpty())
            backend({{"downloadUrl", downloadUrl.replace(QStringLiteral("{web}"), Settings::current().webOrigin)
                                         .toStdString()}});
        if (setup == QLatin1String("error500"))
            m_server.knobs().setError(demo::kInstallerPath, 500);
        else if (setup == QLatin1String("empty"))
            installer({{"sizeBytes", 0}});
        else if (setup == QLatin1String("bad") || setup == QLatin1String("missing"))
            installer({{"signature", setup.toStdString()}});
        else if (setup == QLatin1String("tampered"))
            installer({{"tampered", true}});
        else if (setup == QLatin1String("standIn"))
            installer({{"sizeBytes", 64 * 1024}});
        else if (setup == QLatin1String("otherName"))
            Settings::current().installerPublisher =
                QStringLiteral("CN=Vexto Dazir;") + QString::fromStdString(demo::demoInstallerPublisher());
        else if (setup == QLatin1String("keyOnly"))
            Settings::current().installerPublisher = QString::fromStdString(demo::demoInstallerPublisher());
        else if (setup == QLatin1String("nameOnly"))
            Settings::current().installerPublisher = QStringLiteral("CN=Vexto Dazir Demo Publisher");
        else if (setup == QLatin1String("badKey"))
            Settings::current().installerPublisher = QStringLiteral("ed25519:AAAA");

        // The address, the faults and the publisher are all in place before this line, because the
        // gate takes the address from the check it makes on creation.
        auto gate = gateOnUpdatePage();
        QVERIFY(gate->requerida());
        gate->startUpdate();
        waitIdle(*gate);
        QCOMPARE(gate->errorText(), expected);
        QCOMPARE(gate->buttonText(), QStringLiteral("TRY AGAIN"));
        QVERIFY(m_started.isEmpty());
        QVERIFY(m_exitCodes.isEmpty());
        // A failed update does not open the way to the app. The page stays, with a retry as the
        // only thing changed.
        QVERIFY(gate->requerida());
        // Nothing is left behind to be started by hand.
        QVERIFY2(attemptFolders().isEmpty(), qPrintable(attemptFolders().join(u' ')));
        m_server.knobs().reset();

        // The retry clears the error at once and can succeed.
        backend({{"reset", true}, {"minSupportedBuild", 6}});
        // From here the double is in order again. Only what the gate itself still holds can make
        // the second attempt fail.
        installer({{"reset", true}});
        Settings::current().installerPublisher = demoPublisher();
        QStringList firstState;
        connect(gate.get(), &Gate::progresoChanged, this, [&] {
            // Keeps the first signal only. It shows that the old error is already gone when the
            // download begins, not merely when it has ended.
            if (firstState.isEmpty())
                firstState << gate->errorText() << gate->buttonText();
        });
        gate->startUpdate();
        waitIdle(*gate);
        QCOMPARE(firstState, (QStringList{QString(), QStringLiteral("DOWNLOADING UPDATE...")}));
        // Rows that use the double's own address now succeed, as their fault lay in the download
        // or in the publisher setting.
        if (downloadUrl.isEmpty()) {
            QCOMPARE(m_started.size(), 1);
            QVERIFY(gate->errorText().isEmpty());
        } else {
            // The address comes from the one check of this start, so it stays bad.
            QCOMPARE(gate->errorText(), expected);
            QVERIFY(m_started.isEmpty());
        }
    }

    // Every attempt downloads into a new folder under the user's cache that
    // only the user can enter, with a name nobody can guess; the next start
    // clears the folder a started installer was left in, and nothing else.
    void privateFolderPerAttempt()
    {
        // Without the hook the service chooses its real folder, and only the path is looked at.
        // The hook is set again before anything is downloaded, so the user's cache is not touched.
        Service::hooks().directory.clear();
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(!cache.isEmpty());
        QCOMPARE(Service::updateFolder(), QDir(cache).filePath(QStringLiteral("updates")));
        // The system's temporary folder can be shared with other users, who could then prepare or
        // watch names in it.
        QVERIFY(!Service::updateFolder().startsWith(QDir::tempPath() + QLatin1Char('/')));
        Service::hooks().directory = m_dir.path();

        // Neither a folder of someone else's nor one reached through a link is cleared.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Other-Folder")));
        // The target of the link lies outside the update folder. If the clearing followed the
        // link, the file in here would be gone at the end.
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString outsideFile = QDir(outside.path()).filePath(QStringLiteral("keep.txt"));
        {
            QFile f(outsideFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Windows has no such link (QFile::link makes a shortcut file) and no
        // POSIX modes: its user's cache folder is the user's alone.
#ifdef Q_OS_WIN
        const QStringList others;
#else
        // The link bears the prefix of a genuine attempt, so the clearing has to notice that it is
        // a link and leave it.
        const QString link = m_dir.filePath(kFolderPrefix + QStringLiteral("link"));
        QVERIFY(QFile::link(outside.path(), link));
        const QStringList others{QFileInfo(link).fileName()};
#endif

#ifndef Q_OS_WIN
        // The owner must have all three rights; of the six in the second mask not a single one may
        // be set.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const auto othersAny = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
#endif
        QStringList names;
        // Two rounds are needed: the first leaves a folder behind, and the gate of the second has
        // to clear it. The list above keeps the names to compare them afterwards.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto gate = gateOnUpdatePage();
            // The check of this start cleared the earlier attempt's folder.
            QVERIFY2(attemptFolders() == others, qPrintable(attemptFolders().join(u' ')));
            gate->startUpdate();
            waitIdle(*gate);
            // The list grows over both rounds because init does not run between them, so the
            // newest start is the last entry.
            QCOMPARE(m_started.size(), attempt + 1);
            const QFileInfo installer(m_started.last());
            const QFileInfo folder(installer.absolutePath());
            QCOMPARE(QFileInfo(folder.absolutePath()).absoluteFilePath(), QFileInfo(m_dir.path()).absoluteFilePath());
            QVERIFY(folder.fileName().startsWith(kFolderPrefix));
            // At least six characters follow the prefix; a fixed or short ending would be easy to
            // guess.
            QVERIFY(folder.fileName().size() >= kFolderPrefix.size() + 6);
            QVERIFY(folder.isDir() && !folder.isSymLink());
#ifndef Q_OS_WIN
            QCOMPARE(QFile::permissions(folder.absoluteFilePath()) & ownerOnly, ownerOnly);
            QCOMPARE(QFile::permissions(folder.absoluteFilePath()) & othersAny, QFileDevice::Permissions());
            QCOMPARE(QFile::permissions(installer.absoluteFilePath()) & othersAny, QFileDevice::Permissions());
#endif
            names << folder.fileName();
        }
        QVERIFY(names[0] != names[1]);
        // The first folder was removed by the second gate. The second remains, as no later check
        // has taken place.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(names[0])));
        QVERIFY(QFileInfo::exists(m_dir.filePath(names[1])));
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("Other-Folder"))).isDir());
        QVERIFY(QFileInfo::exists(outsideFile));
#ifndef Q_OS_WIN
        // Removes the link and not its target, so that the next init does not find it among the
        // attempts' folders.
        QFile::remove(link);
#endif
    }

    // The file started is the file verified: a change to it, or another file
    // put under its name, between the download and the start is refused
    // (on Windows it cannot be made at all).
    void tamperedInstaller_data()
    {
        // The "downloaded" hook runs before the signature check and "verified" after it. A change
        // in the second gap is not seen by the signature any more, so the file has to be compared
        // again before the start.
        QTest::addColumn<QString>("when");  // the hook that changes the file
        QTest::addColumn<QString>("how");
        QTest::newRow("bytes changed after the download") << "downloaded" << "overwrite";
        QTest::newRow("replaced after the download") << "downloaded" << "replace";
        QTest::newRow("replaced after the check") << "verified" << "replace";
        QTest::newRow("a link after the check") << "verified" << "link";
        // The verified bytes are all still there and only more follow, so comparing just the
        // beginning would not be enough.
        QTest::newRow("grown after the check") << "verified" << "append";
    }
    void tamperedInstaller()
    {
        QFETCH(QString, when);
        QFETCH(QString, how);
        const QString other = m_dir.filePath(QStringLiteral("other.exe"));
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("NOT THE INSTALLER");
        }
        QStringList changed;
        // Set as a hook, so it runs in the middle of the update with the path of the downloaded
        // file. It checks none of its own steps, since on Windows they are expected to fail.
        auto tamper = [&](const QString &path) {
            changed << path;
            if (how == QLatin1String("overwrite")) {
                // ReadWrite keeps the content, where WriteOnly would empty the file. One byte at
                // offset 100 is replaced, so the size does not give the change away.
                QFile f(path);
                if (f.open(QIODevice::ReadWrite) && f.seek(100))
                    f.write("X");
            } else if (how == QLatin1String("append")) {
                QFile f(path);
                if (f.open(QIODevice::Append))
                    f.write("tail");
            } else if (how == QLatin1String("replace")) {
                QFile::copy(other, path + QStringLiteral(".new"));
                // QFile::rename refuses a name that is taken, whereas POSIX rename puts the other
                // file in its place in one step. The path then leads to a different file, and the
                // one that was verified is unchanged but no longer there.
                std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData());
            } else if (how == QLatin1String("link")) {
                // QFile::link does not overwrite either, so the name has to be free first.
                QFile::remove(path);
                QFile::link(other, path);
            }
        };
        if (when == QLatin1String("downloaded"))
            Service::hooks().downloaded = tamper;
        else
            Service::hooks().verified = tamper;

        auto gate = gateOnUpdatePage();
        gate->startUpdate();
        waitIdle(*gate);
        // Makes sure that the hook was really called; without it a refusal for some other reason
        // could pass for the right one.
        QCOMPARE(changed.size(), 1);
#ifdef Q_OS_WIN
        // The handle the seal holds lets nobody write, rename or remove the
        // file: every attempt fails and the file started is the one served.
        QVERIFY2(gate->errorText().isEmpty(), qPrintable(gate->errorText()));
        QCOMPARE(m_started.size(), 1);
        QFile started(m_started.constFirst());
        QVERIFY(started.open(QIODevice::ReadOnly));
        QVERIFY(started.readAll() == served());
        // What follows expects a refusal and applies to the other systems only.
        return;
#endif
        QCOMPARE(gate->errorText(), kNotVerified);
        QCOMPARE(gate->buttonText(), QStringLiteral("TRY AGAIN"));
        QVERIFY(m_started.isEmpty());
        QVERIFY(m_exitCodes.isEmpty());
        // The changed file goes away together with its folder, so it cannot be started by hand
        // later.
        QVERIFY2(attemptFolders().isEmpty(), qPrintable(attemptFolders().join(u' ')));
    }

    // Where no installer can run (every platform but Windows, this one), the
    // page says the build is no longer supported and offers the website:
    // nothing is downloaded or started and no retry is offered.
    void gateWithoutInstaller()
    {
        // Goes back to the service's own hooks to look at their defaults, undoing what init set
        // for this test.
        Service::resetForTests();
        QCOMPARE(Service::hooks().runsInstallers, Service::kRunsInstallers);
#ifndef Q_OS_WIN
        QVERIFY(!Service::hooks().runsInstallers);
#endif
        // Only asks whether a function is set. Calling it here would open a real browser.
        QVERIFY(Service::hooks().openUrl);
        // Puts the recording hooks back before anything below can open a website. It also turns
        // the installers on, so they are turned off after it and not before.
        init();
        Service::hooks().runsInstallers = false;

        backend({{"minSupportedBuild", 5}});
        Gate supported;
        waitChecked(supported);
        QVERIFY(supported.mostrarApp());

        auto gate = gateOnUpdatePage();
        QVERIFY(gate->requerida());
        QVERIFY(!gate->instalable());
        QCOMPARE(gate->buttonText(), QStringLiteral("ABRIR SITIO WEB"));
        const QString site = Settings::current().webOrigin + QLatin1Char('/');
        QCOMPARE(gate->sitioWeb(), site);

        // Created before the call, so that even a signal sent during startUpdate() would be
        // counted.
        QSignalSpy progress(gate.get(), &Gate::progresoChanged);
        gate->startUpdate();
        QVERIFY(!gate->busy());
        QCOMPARE(progress.size(), 0);
        // The service refuses too, before any request (the task ends at once).
        bool refused = false;
        // The body works on local variables by reference, and the lambda object has to outlive the
        // coroutine. Both hold here, because the task is over before attempt() returns.
        auto attempt = [&]() -> QCoro::Task<> {
            try {
                co_await Service::startUpdate(*gate->result(), {});
            } catch (const VextoUpdateError &e) {
                refused = e.mensaje() == kNotHere;
            }
        };
        // A QCoro task runs at once up to its first real wait. The refusal comes before any, so
        // the flag is already set on the next line without an event loop.
        auto done = attempt();
        QVERIFY(refused);
        QCOMPARE(downloads("installer"), 0);
        QVERIFY(m_started.isEmpty());
        QVERIFY(m_exitCodes.isEmpty());

        gate->abrirSitioWeb();
        QCOMPARE(m_opened, QList<QUrl>{QUrl(site)});
        QVERIFY(gate->errorText().isEmpty());
        // A browser that does not open says so; the button still only opens the website.
        m_openSucceeds = false;
        gate->abrirSitioWeb();
        // The failed attempt is recorded too: the hook notes the address before it answers.
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(gate->errorText(), QStringLiteral("No se pudo abrir el sitio web."));
        QCOMPARE(gate->buttonText(), QStringLiteral("ABRIR SITIO WEB"));
        QVERIFY(gate->requerida());
        QVERIFY(!gate->puedeSalir());
        // After the direct call and both visits to the website there is still no download.
        QCOMPARE(downloads("installer"), 0);

        // The address opened is the double's home page.
        httplib::Client c(m_server.webOrigin());
        auto home = c.Get("/");
        QVERIFY(home);
        QCOMPARE(home->status, 200);
        QVERIFY(home->body.find("package manager") != std::string::npos);
    }

    void signatureVerification()
    {
        // The optional is read without a test because the demo publisher is known to carry a key;
        // the next line checks its length, 32 bytes for Ed25519.
        const QByteArray key = *InstallerSignature::ed25519Key(QString::fromStdString(demo::demoInstallerPublisher()));
        QCOMPARE(key.size(), 32);
        QVERIFY(!InstallerSignature::ed25519Key(QStringLiteral("CN=Vexto")).has_value());
        // The name is the part before the semicolon without "CN=" and without the spaces around
        // it. The other part is ignored, even when it is no valid key.
        QCOMPARE(InstallerSignature::publisherName(QStringLiteral(" CN=Vexto Dazir ; ed25519:xyz")),
                 QStringLiteral("Vexto Dazir"));
        // A wrong-length signature is refused before OpenSSL sees it.
        QVERIFY(!InstallerSignature::verifyEd25519(key, "data", QByteArray(63, 'x')));
        // This one has the right length of 64 bytes, so it reaches the real verification and fails
        // there.
        QVERIFY(!InstallerSignature::verifyEd25519(key, "data", QByteArray(64, 'x')));
    }

    // The QML gate: the app under it when supported; otherwise the page, whose
    // button has the focus and which the back key cannot leave. With the
    // installer it shows the backend's words as they are; without it, its
    // own words in the interface language and the website's address.
    void gateView_data()
    {
        // The minimum decides between app and page against build 5. In the supported rows title
        // and button are empty, as the test returns before it compares them.
        QTest::addColumn<int>("minimum");
        QTest::addColumn<bool>("installs");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::newRow("supported") << 5 << true << "en" << "" << "";
        QTest::newRow("update required") << 6 << true << "en" << "SERIE" << "UPDATE NOW";
        QTest::newRow("no installer, supported") << 5 << false << "en" << "" << "";
        QTest::newRow("no installer, English")
            << 6 << false << "en" << "THIS VERSION IS NO LONGER SUPPORTED" << "OPEN WEBSITE";
        QTest::newRow("no installer, Spanish")
            << 6 << false << "es" << "ESTA VERSIÓN YA NO ES COMPATIBLE" << "ABRIR SITIO WEB";
        QTest::newRow("no installer, German")
            << 6 << false << "de" << "DIESE VERSION WIRD NICHT MEHR UNTERSTÜTZT" << "WEBSITE ÖFFNEN";
    }
    void gateView()
    {
        QFETCH(int, minimum);
        QFETCH(bool, installs);
        QFETCH(QString, language);
        Service::hooks().runsInstallers = installs;
        // Words that the translation table knows ("SERIE" reads "SERIES" in
        // English) stay as the backend wrote them.
        backend({{"minSupportedBuild", minimum}, {"updateTitle", "SERIE"}, {"updateMessage", "SERIE nueva"}});
        // The language is global to the program. It is set before the page is created and goes
        // back to English on both ways out, so that later rows are not affected.
        IdiomaVexto::establecer(language);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The outer item counts each Escape that the gate lets through, since an unhandled key
        // passes on to the parent item. A count of 0 therefore shows that the gate kept the key.
        component.setData(R"(
            import QtQuick
            import Vexto.Update
            Item {
                property int escapes: 0
                Keys.onEscapePressed: escapes++
                VextoUpdateGate {
                    id: gate
                    objectName: "gate"
                    anchors.fill: parent
                    focus: true
                    contenido: Component { Item { objectName: "app" } }
                }
            })",
                          QUrl(QStringLiteral("qrc:/test/GateHost.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        auto *item = qobject_cast<QQuickItem *>(root.get());
        // Sets the visual parent only. The unique_ptr still owns the item, and the window,
        // declared after it, is destroyed first.
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1000, 700));
        item->forceActiveFocus();
        window.resize(1000, 700);
        window.show();
        // Focus and key presses need a window that is really shown, so nothing is sent before
        // this.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *gate = root->findChild<QObject *>(QStringLiteral("gate"));
        auto *estado = qvariant_cast<Gate *>(gate->property("estado"));
        QVERIFY(estado);
        waitChecked(*estado);
        // Looked up only after the check, because the app's content is not created until the gate
        // allows it. Below, a null pointer is the proof that it stays away while an update is
        // required.
        QQuickItem *app = root->findChild<QQuickItem *>(QStringLiteral("app"));
        auto *page = root->findChild<QQuickItem *>(QStringLiteral("paginaActualizacion"));
        QVERIFY(page);
        if (minimum == 5) {
            QVERIFY(app);
            QVERIFY(!page->isVisible());
            IdiomaVexto::establecer(QStringLiteral("en"));
            return;
        }
        QVERIFY(!app);
        QVERIFY(page->isVisible());
        auto *title = root->findChild<QQuickItem *>(QStringLiteral("tituloActualizacion"));
        auto *message = root->findChild<QQuickItem *>(QStringLiteral("mensajeActualizacion"));
        auto *site = root->findChild<QQuickItem *>(QStringLiteral("sitioWebActualizacion"));
        QVERIFY(title && message && site);
        QTEST(title->property("text").toString(), "title");
        const QString shownMessage = message->property("text").toString();
        if (installs) {
            QCOMPARE(shownMessage, QStringLiteral("SERIE nueva"));
            QVERIFY(!site->isVisible());
        } else {
            QVERIFY2(shownMessage.contains(QStringLiteral("VEXTO DAZIR")) && shownMessage != QStringLiteral("SERIE nueva"),
                     qPrintable(shownMessage));
            const QString source = QStringLiteral(
                "Esta versión de VEXTO DAZIR ya no funciona con el servicio. Actualízala con el gestor de paquetes de "
                "tu sistema o descarga la nueva versión desde el sitio web.");
            // Compares two booleans: the Spanish page shows the source text itself, and the
            // English and German pages must show something else. A missing translation would make
            // both sides differ.
            QCOMPARE(shownMessage == source, language == QLatin1String("es"));
            QVERIFY(site->isVisible());
            QCOMPARE(site->property("text").toString(), Settings::current().webOrigin + QLatin1Char('/'));
        }
        auto *button = root->findChild<QQuickItem *>(QStringLiteral("botonActualizar"));
        QVERIFY(button);
        // Focus can arrive a moment after the page becomes visible, so this waits for it instead
        // of asking once.
        QTRY_VERIFY(button->hasActiveFocus());
        QCOMPARE(button->height(), 56.0);
        QVERIFY(button->width() <= 520.0);
        auto *label = qvariant_cast<QQuickItem *>(button->property("contentItem"));
        QVERIFY(label);
        QTEST(label->property("text").toString(), "button");

        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Back);
        // Covers the Escape key, which is the one the outer item counts; the lines after it
        // confirm that the page withstood both keys.
        QCOMPARE(root->property("escapes").toInt(), 0);
        QVERIFY(page->isVisible());
        QVariant canLeave;
        // A function declared in QML returns a QVariant, so the call has to ask for that type and
        // not for bool.
        QVERIFY(QMetaObject::invokeMethod(page, "puedeSalir", Q_RETURN_ARG(QVariant, canLeave)));
        QCOMPARE(canLeave.toBool(), false);

        if (!installs) {
            // The button opens the website and starts no download.
            QTest::keyClick(&window, Qt::Key_Return);
            QCOMPARE(m_opened, QList<QUrl>{QUrl(Settings::current().webOrigin + QLatin1Char('/'))});
            QVERIFY(!estado->busy());
            QCOMPARE(downloads("installer"), 0);
            // A second press opens the website again: the first one neither disabled the button
            // nor turned it into a retry.
            QTest::keyClick(&window, Qt::Key_Return);
            QCOMPARE(m_opened.size(), 2);
            QTEST(label->property("text").toString(), "button");
        }
        IdiomaVexto::establecer(QStringLiteral("en"));
    }
};

// Creates an application with a graphical interface, which gateView needs for its window.
QTEST_MAIN(UpdateTest)

#include "tst_update.moc"
