/*
 * Asks the backend whether the running build is still supported and, when told to, downloads the
 * installer, verifies it, starts it and ends the program. The check turns failures into an empty
 * answer, while the update path throws VextoUpdateError with text for the user. Installer and
 * signature go to fixed paths that are cleared before each download, and the process hook is
 * reached only after verification has accepted the file. Limits and hooks are process-wide, so
 * changing them affects every later call.
 */
#include "update_service.h"

#include "async.h"
#include "http.h"
#include "installer_signature.h"
#include "log.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

void logUpdate(const QString &text) { vexto::log::line(QStringLiteral("[VEXTO UPDATE] ") + text); }

// A member's text form, none when it is missing or null.
std::optional<QString> memberText(const Json &object, std::string_view key)
{
    const Json *m = json::find(object, key);
    if (!m || m->is_null())
        return std::nullopt;
    return json::textOf(*m);
}

VextoUpdateService::Hooks defaultHooks()
{
    VextoUpdateService::Hooks h;
    // Detached, so the installer goes on running after this program has ended.
    h.startProcess = [](const QString &path) { return QProcess::startDetached(path, {}); };
    h.quit = [](int code) { QCoreApplication::exit(code); };
    return h;
}

// Writes the body of address into path; throws with the user's text when
// the server refuses. The file is closed whatever happens.
QCoro::Task<HttpResponse> downloadTo(QUrl address, QString path, std::function<void(qint64, qint64)> progress)
{
    // The file lives in the coroutine's frame, so the pointer given to Http::download stays valid
    // while the transfer is suspended; if that throws, the destructor closes it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw VextoUpdateError(QStringLiteral("The Windows update could not be saved (%1).").arg(file.errorString()));
    auto task = Http::download(address, &file, std::move(progress), {}, VextoUpdateService::limites().download);
    HttpResponse r = co_await std::move(task);
    // Closed before returning, because the caller goes on to use the file through its path.
    file.flush();
    file.close();
    co_return r;
}

} // namespace

VextoUpdateService::Limites &VextoUpdateService::limites()
{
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
    limites() = Limites{};
    hooks() = defaultHooks();
}

VextoRunningBuild VextoUpdateService::runningBuild()
{
    const Settings &s = Settings::current();
    VextoRunningBuild b;
    b.version = s.version.trimmed();
    bool ok = false;
    // Text such as "12a" leaves ok false and the build at 1, so any minimum above 1 then makes the
    // update required.
    const int n = s.buildNumber.trimmed().toInt(&ok);
    b.build = ok ? n : 1;
    return b;
}

int VextoUpdateService::toInt(const Json &value, int fallback)
{
    // An integer outside the range of int gives the fallback instead of a wrapped number:
    // 3000000000 with fallback 5 yields 5.
    if (value.is_number_integer()) {
        const auto n = json::truncToInt(value);
        if (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
            return static_cast<int>(*n);
        return fallback;
    }
    bool ok = false;
    const int n = json::textOf(value).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

QString VextoUpdateService::installerPath()
{
    QString dir = hooks().directory.isEmpty() ? QDir::tempPath() : hooks().directory;
    // Trailing separators go so that exactly one is added below. A bare "/" shrinks to nothing and
    // still gives "/" plus the file name.
    while (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        dir.chop(1);
    // A backslash on Windows; the native separator elsewhere.
    return QDir::toNativeSeparators(dir + QLatin1Char('/') + kInstallerName);
}

QString VextoUpdateService::signaturePath() { return installerPath() + QStringLiteral(".sig"); }

QCoro::Task<std::optional<VextoUpdateResult>> VextoUpdateService::checkMobileUpdate()
{
    try {
        const VextoRunningBuild running = runningBuild();
        QUrl url(Settings::current().restBase() + QStringLiteral("windows-update"));
        QUrlQuery query;
        // Copied before the first suspension, so the result names the channel that was asked about
        // even if the settings change meanwhile.
        const QString channel = Settings::current().channel;
        query.addQueryItem(QStringLiteral("channel"), channel);
        url.setQuery(query);

        auto task = Http::get(url, {{"Accept", "application/json"}}, limites().check);
        const HttpResponse r = co_await std::move(task);
        // A transport error has no usable status, so it is logged with its own text, apart from an
        // answer with a refusing status.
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
        if (!body.is_object() || !json::isTrue(body.value("ok", Json()))) {
            logUpdate(QStringLiteral("check answered without a valid object"));
            co_return std::nullopt;
        }

        // Without a readable minimum the running build is compared with itself and no update is
        // required. Build 7 with minimum 8 requires one; with minimum 7 it does not.
        const Json *min = json::find(body, "min_supported_build");
        const int minimum = toInt(min ? *min : Json(), running.build);

        VextoUpdateResult result;
        result.required = running.build < minimum;
        result.latestVersion = memberText(body, "latest_version").value_or(running.version).trimmed();
        result.channel = channel;
        result.title = memberText(body, "title").value_or(QString()).trimmed();
        // A title of blanks was trimmed to nothing above and gets the default just like a missing
        // one.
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

    const QString path = installerPath();
    const QString sigPath = signaturePath();
    // Files of an earlier attempt go first, so an old signature cannot be left beside a new
    // installer when the signature download fails.
    QFile::remove(path);
    QFile::remove(sigPath);

    qint64 received = 0;
    // received is captured by reference; that holds because this coroutine awaits the download
    // before its frame ends. An unknown length arrives as a negative total and is passed on as 0,
    // for which the gate shows no percentage.
    auto progress = [&received, onProgress](qint64 chunkReceived, qint64 total) {
        received = chunkReceived;
        if (onProgress)
            onProgress(received, total < 0 ? 0 : total);
    };
    auto download = downloadTo(url, path, progress);
    const HttpResponse r = co_await std::move(download);
    if (r.error != HttpError::None) {
        logUpdate(QStringLiteral("download failed: %1").arg(r.errorString));
        throw VextoUpdateError(QStringLiteral("The Windows update could not be downloaded (%1).").arg(r.errorString));
    }
    if (!r.ok())
        throw VextoUpdateError(QStringLiteral("The Windows update could not be downloaded (%1).").arg(r.status));

    // A missing file has size 0 too, so this covers both cases.
    if (QFileInfo(path).size() <= 0)
        throw VextoUpdateError(kEmptyInstaller);

    if (InstallerSignature::usesDetachedSignature()) {
        QUrl sigUrl = url;
        sigUrl.setPath(url.path() + QStringLiteral(".sig"));
        auto sigTask = downloadTo(sigUrl, sigPath, {});
        const HttpResponse s = co_await std::move(sigTask);
        // Not an error yet: the server's error body is deleted, so verify finds no signature file
        // and refuses the installer.
        if (!s.ok()) {
            QFile::remove(sigPath);
            logUpdate(QStringLiteral("signature download failed: %1 %2").arg(s.status).arg(s.errorString));
        }
    }
    // The precise reason goes to the log only. The user gets a general text, and both files are
    // deleted so that a refused installer does not stay on disk.
    const QString refused = InstallerSignature::verify(path, sigPath, Settings::current().installerPublisher);
    if (!refused.isEmpty()) {
        logUpdate(QStringLiteral("installer refused: %1").arg(refused));
        QFile::remove(path);
        QFile::remove(sigPath);
        throw VextoUpdateError(kNotVerified);
    }

    logUpdate(QStringLiteral("starting the installer"));
    // An empty hook counts as a failed start. In that case the program keeps running and the user
    // sees the error.
    if (!hooks().startProcess || !hooks().startProcess(path))
        throw VextoUpdateError(kNotStarted);
    auto pause = sleepMs(limites().exitDelay);
    co_await std::move(pause);
    if (hooks().quit)
        hooks().quit(0);
}

} // namespace vexto
