// Vexto Dazir: start-up, single instance and the main window.

#include "app_identity.h"
#include "app_info.h"
#include "arranque.h"
#include "async.h"
#include "auth_service.h"
#include "image_cache.h"
#include "log.h"
#include "media_engine.h"
#include "media_keys.h"
#include "mpris.h"
#include "private_files.h"
#include "settings.h"
#include "source_service.h"
#include "startup.h"
#include "update_gate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QThreadPool>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

#include "memory.h"

#include <clocale>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_UpdatePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_LiveTvPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SearchPlugin)

namespace {

int ejecutar(int argc, char *argv[])
{
    QElapsedTimer desdeInicio;
    desdeInicio.start();
    vexto::limitarArenasMemoria();

    // Posters are small textures packed into shared atlases; Qt Quick makes
    // each atlas 2048 × 2048 (16 MB) at once, mostly empty on our pages.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") && !qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "1024");
        qputenv("QSG_ATLAS_HEIGHT", "1024");
    }

    // The video item renders libmpv through OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    vexto::setApplicationIdentity();
    QGuiApplication app(argc, argv);
    // Qt resets the numeric locale; libmpv refuses to start without "C".
    std::setlocale(LC_NUMERIC, "C");

    vexto::InstanciaUnica instancia;
    if (!instancia.asegurarInstanciaUnicaVextoWindows()) {
        vexto::log::line(QStringLiteral("[VEXTO WINDOWS] instancia existente reactivada"));
        return 0;
    }
    // Only the single instance may move the data of an earlier version: a
    // second start would move them from under the running one.
    vexto::adoptLegacyDataFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    vexto::makeOwnFoldersPrivate();

    // The splash restores a stored session through the account service.
    vexto::instalarCuentaEnArranque();
    vexto::instalarPuertaActualizacion();
    vexto::instalarCargadoresPerfil();
    // Sign-in, pairing and sign-out make the source service forget its account.
    vexto::VextoSourceService::install();

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("remote"), new vexto::RemoteImageProvider());

    const QString canal = vexto::Settings::current().channel;
    const bool updateGate = vexto::usarUpdateGate(canal);
    vexto::log::line(QStringLiteral("[VEXTO BOOT] interfaz inmediata | channel=%1 | updateGate=%2")
                         .arg(canal, updateGate ? QStringLiteral("true") : QStringLiteral("false")));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vexto/Shell/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *ventana = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!ventana)
        return 1;

    // One line at the first painted frame: start-up time is measured on it.
    auto *primerFotograma = new QMetaObject::Connection;
    *primerFotograma = QObject::connect(ventana, &QQuickWindow::frameSwapped, ventana, [primerFotograma, desdeInicio] {
        QObject::disconnect(*primerFotograma);
        delete primerFotograma;
        vexto::log::line(QStringLiteral("[VEXTO BOOT] primer fotograma a los %1 ms").arg(desdeInicio.elapsed()));
        // The rest waits until the window is on screen, on the interface
        // thread (frames may be swapped on the render thread).
        QMetaObject::invokeMethod(qApp, [] {
            // The media engine: its library is opened on a worker thread
            // while the splash is shown.
            vexto::startDetached([]() -> QCoro::Task<> {
                auto preparacion = vexto::MediaEngine::ensureInitializedOffThread();
                const vexto::MediaResult listo = co_await std::move(preparacion);
                if (!listo)
                    vexto::log::line(QStringLiteral("[VEXTO BOOT] %1 no disponible: %2").arg(vexto::MediaEngine::engineName(), listo.error));
            }());
            // Window lists and task switchers show the icon the window
            // carries: seven pictures to decode and the image plugins to load.
            QIcon icono;
            for (int lado : {16, 24, 32, 48, 64, 128, 256})
                icono.addFile(QStringLiteral(":/icons/%1x%1/vexto-dazir.png").arg(lado), QSize(lado, lado));
            QGuiApplication::setWindowIcon(icono);
            vexto::instalarTeclasMultimediaDelTeclado();
#ifdef Q_OS_WIN
            vexto::instalarTeclasMultimediaWindows();
#else
            // The desktop's media controls (nothing when there is no session bus).
            if (!vexto::exportarMprisVexto())
                vexto::log::line(QStringLiteral("[VEXTO BOOT] controles multimedia del escritorio no disponibles"));
#endif
        }, Qt::QueuedConnection);
    }, Qt::DirectConnection);

    vexto::aplicarOpcionesVentana(ventana);
    ventana->show();
    ventana->requestActivate();
    QObject::connect(&instancia, &vexto::InstanciaUnica::activacionSolicitada, ventana,
                     [ventana] { vexto::reactivarVentanaVextoWindows(ventana); });

    vexto::log::line(QStringLiteral("[VEXTO BOOT] render=%1")
                         .arg(ventana->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL
                                  ? QStringLiteral("opengl")
                                  : QStringLiteral("software")));
    const int codigo = app.exec();
    // Nothing runs in the background once the window is gone.
    QThreadPool::globalInstance()->waitForDone();
    return codigo;
}

} // namespace

int main(int argc, char *argv[])
{
    const int codigo = ejecutar(argc, argv);
#ifdef Q_OS_WIN
    // Everything is saved and every window is gone: end here. Windows stops
    // the remaining threads first and then runs each library's shutdown
    // code, which waits forever for a lock that a stopped thread held (seen
    // in the C++ runtime's); a process left behind without a window keeps
    // its files in use, and an update's installer cannot replace them.
    vexto::log::line(QStringLiteral("[VEXTO BOOT] fin (%1)").arg(codigo));
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(codigo));
#endif
    return codigo;
}
