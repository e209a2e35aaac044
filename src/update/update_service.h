#pragma once

#include "json.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vexto {

// The backend's answer about this build, ready for the gate page.
struct VextoUpdateResult {
    bool required = false;
    QString latestVersion;
    QString channel;
    QString title;
    QString message;
    QString downloadUrl;
};

// A failed update; what() / mensaje() is the text shown under the button.
class VextoUpdateError : public std::runtime_error
{
public:
    explicit VextoUpdateError(const QString &mensaje)
        : std::runtime_error(mensaje.toStdString()), m_mensaje(mensaje) {}
    QString mensaje() const { return m_mensaje; }

private:
    QString m_mensaje;
};

// The installed program as the update check sees it.
struct VextoRunningBuild {
    QString version;  // "0.1.0"
    int build = 1;    // the build number setting; 1 when it is not a whole number
};

// Whether this build is still supported, and the download and start of the
// installer that replaces it. Static: one process-wide service.
class VextoUpdateService
{
public:
    static inline const QString kInstallerName = QStringLiteral("Vexto-Dazir-Setup.exe");

    // Time limits in ms and the pause before the program ends; tests shorten them.
    struct Limites {
        int check = 12000;
        int download = 60000;
        int exitDelay = 700;
    };
    static Limites &limites();

#ifdef Q_OS_WIN
    static constexpr bool kRunsInstallers = true;
#else
    static constexpr bool kRunsInstallers = false;
#endif

    // Replaceable steps, so tests neither start programs nor end themselves.
    struct Hooks {
        // Whether the gate downloads and starts the installer: on Windows
        // only. Elsewhere the program comes from a package, which the
        // package manager updates, and an .exe could never start; tests turn
        // it on to run the download here.
        bool runsInstallers = kRunsInstallers;
        // Starts the verified installer without arguments; false when it could not.
        std::function<bool(const QString &path)> startProcess;
        // Ends the program with this exit code.
        std::function<void(int code)> quit;
        // Opens a page in the user's browser; false when it could not.
        std::function<bool(const QUrl &url)> openUrl;
        // The folder under which every attempt makes its own; empty: updateFolder()'s default.
        QString directory;
        // Called with the installer's path once it is written and sealed, and
        // once it is verified; tests change the file there.
        std::function<void(const QString &path)> downloaded;
        std::function<void(const QString &path)> verified;
    };
    static Hooks &hooks();
    static void resetForTests();  // default limits and hooks

    // The folder that holds each attempt's private folder: the user's own
    // cache (<cache>/updates), never the temporary folder all users share.
    static QString updateFolder();
    // The service's website (the web origin), where a build that cannot
    // update itself sends the user; empty when the origin is not http(s).
    static QUrl websiteUrl();

    // Version and build number from the build's settings.
    static VextoRunningBuild runningBuild();

    // None when the check fails in any way; never throws.
    static QCoro::Task<std::optional<VextoUpdateResult>> checkMobileUpdate();

    // Downloads, verifies and starts the installer, then ends the program;
    // refused where the platform does not run installers (runsInstallers).
    // Throws VextoUpdateError with the text for the user. onProgress(received,
    // total) follows every chunk; total is 0 when the server gives no length.
    static QCoro::Task<> startUpdate(VextoUpdateResult result,
                                     std::function<void(qint64, qint64)> onProgress);

    // The value when it is an integer, else its text form read as an integer, else fallback.
    static int toInt(const Json &value, int fallback);

private:
    static QCoro::Task<> downloadAndOpenWindowsInstaller(QString address,
                                                         std::function<void(qint64, qint64)> onProgress);
};

} // namespace vexto
