/*
 * Asks the backend whether the running build is still supported and, where installers can run,
 * fetches and starts the replacement. The check turns the JSON answer into a result with defaults
 * filled in, and reports failure as an empty optional. The update takes the download address from
 * that result, writes the installer to a folder of its own, seals it, verifies its signature and
 * only then starts it and quits. Time limits and the steps that touch the system sit in
 * process-wide structs reached through limites() and hooks(), which are read again at each use.
 */
#include "update_service.h"

#include "async.h"
#include "http.h"
#include "installer_file.h"
#include "installer_signature.h"
#include "log.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

#include <limits>

namespace vexto {
namespace {

const QString kDefaultTitle = QStringLiteral("UPDATE REQUIRED");
const QString kDefaultMessage = QStringLiteral("A new version of Vexto Dazir is required to continue.");
const QString kNotConfigured = QStringLiteral("The Windows update download URL is not configured.");
const QString kInvalidUrl = QStringLiteral("The Windows update URL is invalid.");
const QString kEmptyInstaller = QStringLiteral("The downloaded Windows installer is empty.");
const QString kNotVerified =
    QStringLiteral("The downloaded Windows installer is not signed by the Vexto Dazir publisher.");
const QString kNotStarted = QStringLiteral("The Windows installer could not be started.");
const QString kNotHere = QStringLiteral("This system updates Vexto Dazir through its package manager.");
// A detached signature is 64 bytes; anything much longer is not one.
constexpr qint64 kSignatureLimit = 1024;

void logUpdate(const QString &text) { vexto::log::line(QStringLiteral("[VEXTO UPDATE] ") + text); }

// A member's text form, none when it is missing or null.
std::optional<QString> memberText(const Json &object, std::string_view key)
{
    const Json *m = json::find(object, key);
    if (!m || m->is_null())
        return std::nullopt;
    return json::textOf(*m);
}

// Only these three steps get a function here. `downloaded`, `verified` and `directory` stay empty,
// so the code that uses them has to test them first.
VextoUpdateService::Hooks defaultHooks()
{
    VextoUpdateService::Hooks h;
    // A detached process outlives this one, which matters because the program ends itself shortly
    // after starting the installer.
    h.startProcess = [](const QString &path) { return QProcess::startDetached(path, {}); };
    h.quit = [](int code) { QCoreApplication::exit(code); };
    h.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return h;
}

} // namespace

VextoUpdateService::Limites &VextoUpdateService::limites()
{
    // Built at the first call and kept until the process ends; callers get a reference and change
    // the shared values in place.
    static Limites l;
    return l;
}

VextoUpdateService::Hooks &VextoUpdateService::hooks()
{
    static Hooks h = defaultHooks();
    return h;
}

void VextoUpdateService::resetForTests()
{
    // Assigned in place, so references handed out earlier by limites() and hooks() stay valid and
    // see the defaults.
    limites() = Limites{};
    hooks() = defaultHooks();
}

VextoRunningBuild VextoUpdateService::runningBuild()
{
    const Settings &s = Settings::current();
    VextoRunningBuild b;
    b.version = s.version.trimmed();
    bool ok = false;
    const int n = s.buildNumber.trimmed().toInt(&ok);
    // " 12 " gives 12, while "1.2" or an empty setting fails to parse and gives 1.
    b.build = ok ? n : 1;
    return b;
}

int VextoUpdateService::toInt(const Json &value, int fallback)
{
    if (value.is_number_integer()) {
        const auto n = json::truncToInt(value);
        // A number outside the range of int gives the fallback instead of being cut down:
        // 3000000000 is above 2147483647, so it is not used.
        if (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
            return static_cast<int>(*n);
        return fallback;
    }
    bool ok = false;
    const int n = json::textOf(value).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

QString VextoUpdateService::updateFolder()
{
    if (!hooks().directory.isEmpty())
        return hooks().directory;
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        cache = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // The "updates" level is added to the default only; a directory set in the hooks is used
    // exactly as given.
    return QDir(cache).filePath(QStringLiteral("updates"));
}

QUrl VextoUpdateService::websiteUrl()
{
    QString origin = Settings::current().webOrigin.trimmed();
    if (!origin.endsWith(QLatin1Char('/')))
        origin += QLatin1Char('/');
    const QUrl url(origin, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}

QCoro::Task<std::optional<VextoUpdateResult>> VextoUpdateService::checkMobileUpdate()
{
    try {
        // The folder a started installer ran from is cleared at the next start.
        if (hooks().runsInstallers)
            InstallerFile::removeLeftovers(updateFolder());
        // Build and channel are read before the first co_await, so the request, the comparison and
        // the result speak of the same values even if the settings change during the wait.
        const VextoRunningBuild running = runningBuild();
        QUrl url(Settings::current().restBase() + QStringLiteral("windows-update"));
        QUrlQuery query;
        const QString channel = Settings::current().channel;
        query.addQueryItem(QStringLiteral("channel"), channel);
        url.setQuery(query);

        auto task = Http::get(url, {{"Accept", "application/json"}}, limites().check);
        const HttpResponse r = co_await std::move(task);
        if (r.error != HttpError::None) {
            logUpdate(QStringLiteral("check failed: %1").arg(r.errorString));
            co_return std::nullopt;
        }
        if (!r.ok()) {
            logUpdate(QStringLiteral("check answered %1").arg(r.status));
            co_return std::nullopt;
        }
        auto decoded = json::decodeOrNullAsync(r.body);
        const Json body = co_await std::move(decoded);
        // is_object() goes first so that value() is asked of an object only. The flag is then
        // judged by json::isTrue, and an absent one is handed over as null.
        if (!body.is_object() || !json::isTrue(body.value("ok", Json()))) {
            logUpdate(QStringLiteral("check answered without a valid object"));
            co_return std::nullopt;
        }

        const Json *min = json::find(body, "min_supported_build");
        // The fallback is the running build itself. With build 7 and no usable minimum the test is
        // 7 < 7, so a malformed answer does not force an update; a minimum of 8 does.
        const int minimum = toInt(min ? *min : Json(), running.build);

        VextoUpdateResult result;
        result.required = running.build < minimum;
        // Only a missing or null version is replaced by the running one, whereas title and message
        // below also get their default when they are blank after trimming.
        result.latestVersion = memberText(body, "latest_version").value_or(running.version).trimmed();
        result.channel = channel;
        result.title = memberText(body, "title").value_or(QString()).trimmed();
        if (result.title.isEmpty())
            result.title = kDefaultTitle;
        result.message = memberText(body, "message").value_or(QString()).trimmed();
        if (result.message.isEmpty())
            result.message = kDefaultMessage;
        result.downloadUrl = memberText(body, "download_url").value_or(QString()).trimmed();
        logUpdate(QStringLiteral("build %1, minimum %2, required=%3")
                .arg(running.build)
                .arg(minimum)
                .arg(result.required ? QStringLiteral("true") : QStringLiteral("false")));
        co_return result;
    } catch (const std::exception &e) {
        logUpdate(QStringLiteral("check failed: %1").arg(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<> VextoUpdateService::startUpdate(VextoUpdateResult result,
                                              std::function<void(qint64, qint64)> onProgress)
{
    // Tested before anything is fetched or written. The exception reaches the caller when it
    // awaits the task.
    if (!hooks().runsInstallers)
        throw VextoUpdateError(kNotHere);
    auto task = downloadAndOpenWindowsInstaller(result.downloadUrl, std::move(onProgress));
    co_await std::move(task);
}

QCoro::Task<> VextoUpdateService::downloadAndOpenWindowsInstaller(QString address,
                                                                  std::function<void(qint64, qint64)> onProgress)
{
    address = address.trimmed();
    if (address.isEmpty())
        throw VextoUpdateError(kNotConfigured);
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw VextoUpdateError(kInvalidUrl);

    // A folder of this attempt's own, removed with `installer` unless the
    // installer is started from it.
    const QString base = updateFolder();
    // Clears earlier attempts first; the call has to stay ahead of create(), which makes this
    // attempt's folder under the same base.
    InstallerFile::removeLeftovers(base);
    QString why;
    std::unique_ptr<InstallerFile> installer = InstallerFile::create(base, kInstallerName, &why);
    if (!installer) {
        logUpdate(QStringLiteral("no private folder for the installer: %1").arg(why));
        throw VextoUpdateError(QStringLiteral("The Windows update could not be saved (%1).").arg(why));
    }

    // The callback may be empty, and a negative total stands for an unknown length, which the
    // caller is promised as 0.
    auto progress = [onProgress](qint64 received, qint64 total) {
        if (onProgress)
            onProgress(received, total < 0 ? 0 : total);
    };
    auto download = Http::download(url, installer->sink(), progress, {}, limites().download);
    const HttpResponse r = co_await std::move(download);
    if (r.error != HttpError::None) {
        logUpdate(QStringLiteral("download failed: %1").arg(r.errorString));
        throw VextoUpdateError(QStringLiteral("The Windows update could not be downloaded (%1).").arg(r.errorString));
    }
    if (!r.ok())
        throw VextoUpdateError(QStringLiteral("The Windows update could not be downloaded (%1).").arg(r.status));

    // From here on the file is read through the handle the seal holds.
    if (!installer->seal(&why)) {
        logUpdate(QStringLiteral("installer refused: %1").arg(why));
        throw VextoUpdateError(kNotVerified);
    }
    // The size is asked after sealing, so it describes the file that will be verified.
    if (installer->size() <= 0)
        throw VextoUpdateError(kEmptyInstaller);
    if (hooks().downloaded)
        hooks().downloaded(installer->path());

    QByteArray signature;
    if (InstallerSignature::usesDetachedSignature()) {
        HttpRequest req;
        req.url = url;
        // Only the path changes, so a query stays in place: "/a.exe?k=1" becomes "/a.exe.sig?k=1".
        req.url.setPath(url.path() + QStringLiteral(".sig"));
        req.timeoutMs = limites().download;
        req.maxBodyBytes = kSignatureLimit;
        auto sigTask = Http::send(std::move(req));
        const HttpResponse s = co_await std::move(sigTask);
        // A failed signature download is logged but does not end the update here; verify() is then
        // given an empty signature and decides.
        if (s.ok())
            signature = s.body;
        else
            logUpdate(QStringLiteral("signature download failed: %1 %2").arg(s.status).arg(s.errorString));
    }
    const QString refused = InstallerSignature::verify(*installer, signature, Settings::current().installerPublisher);
    if (!refused.isEmpty()) {
        logUpdate(QStringLiteral("installer refused: %1").arg(refused));
        throw VextoUpdateError(kNotVerified);
    }
    if (hooks().verified)
        hooks().verified(installer->path());
    // Started by its name: the name must still lead to the file just verified.
    if (!installer->stillSealed(&why)) {
        logUpdate(QStringLiteral("installer refused: %1").arg(why));
        throw VextoUpdateError(kNotVerified);
    }

    logUpdate(QStringLiteral("starting the installer"));
    // The path handed over is the one stillSealed() has just confirmed, so nothing that waits
    // belongs between the two calls. A missing hook counts as a failed start.
    if (!hooks().startProcess || !hooks().startProcess(installer->path()))
        throw VextoUpdateError(kNotStarted);
    // Called only once the start has succeeded, and before the wait. Any throw above leaves the
    // folder to be removed with `installer`, but now the running installer needs it.
    installer->keep();
    auto pause = sleepMs(limites().exitDelay);
    co_await std::move(pause);
    if (hooks().quit)
        hooks().quit(0);
}

} // namespace vexto
