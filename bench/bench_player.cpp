// Press play -> first video frame, against plain mpv on the same clip
// (movie.mp4 of the service double, in-process on a free loopback port):
//
//   player_first_frame_ms           our player in this already running process,
//       its window shown: from the start of the player (the player screen
//       component created, or ReproductorProScreenState::iniciar() with a
//       VextoVideoOutput when that screen is not built in) to the item's
//       firstFrameRendered, i.e. the first video frame drawn (into the window
//       under the scene, as the player screen has it), as the interface
//       thread learns it. Counts creating the
//       libmpv core and its render context, opening the URL, demuxing,
//       decoding and drawing.
//   mpv_first_frame_ms              the mpv command line on the same URL and X
//       display, same window size, software decoding, OpenGL on the same
//       renderer (through EGL: Debian's mpv has no GLX context) and the same
//       embedded settings as our engine (no config, scripts, ytdl or OSC),
//       sound to the null output on both sides:
//       from the zero of mpv's own log clock (its core being created, where
//       our side starts too) to its log line "first video frame after
//       restart shown" (the frame handed to its video output, which draws it
//       right after). Process launch and library loading are not counted, as
//       our side is measured inside a running process; mpv's own window and
//       GL context creation are, our window already exists.
//   player_first_frame_over_mpv_ms  the difference of the two medians.
//
// Medians of 5 runs of each, alternating, after one unmeasured warm-up of
// each.
//
// Then the cost of playing, against plain mpv on the same local clip (1280x720,
// 30 fps H.264 with AAC, made once with ffmpeg and kept in the user cache):
//
//   playback_cpu_program_pct   CPU time (user + system, every thread) of this
//       process over 10 s while the player screen plays the clip in its
//       1280x720 window, controls hidden, from 5 s after its first frame;
//       100 % is one core. The service double in this process serves the
//       clip to both players: its share counts on our side only.
//   playback_cpu_mpv_pct       the same for the mpv command line (settings as
//       above, same window size, same renderer), from 5 s after its first
//       frame.
//   playback_cpu_ratio_to_mpv  the ratio of the two medians.
//
// Medians of 5 pairs, alternating. Under Xvfb with llvmpipe the drawing is
// done by the CPU too: that is what is measured. Needs a display
// (scripts/bench runs it under Xvfb). --cpu-only skips the first-frame runs.

#include "app_identity.h"
#include "demo_server.h"
#include "language.h"
#include "media_engine.h"
#include "mpv_engine.h"
#include "mpv_video_item.h"
#include "player_state.h"
#include "ranking.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <unistd.h>
#include <clocale>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_UpdatePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_PlaybackPlugin)

using namespace vexto;

namespace {

constexpr int kRuns = 5;
constexpr int kCpuPairs = 5;
constexpr int kCpuSettleMs = 5000;
constexpr int kCpuWindowMs = 10000;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTimeoutMs = 20000;
const QString kScreenUrl = QStringLiteral("qrc:/qt/qml/Vexto/Playback/ReproductorProScreen.qml");

qint64 mediana(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the event loop for ms.
void reposar(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

MpvVideoItem *buscarVideo(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (auto *v = qobject_cast<MpvVideoItem *>(item))
        return v;
    for (QQuickItem *hijo : item->childItems())
        if (MpvVideoItem *v = buscarVideo(hijo))
            return v;
    return item->findChild<MpvVideoItem *>();
}

// One start of the player; -1 with *error set when no frame came.
// mientras, when given, runs once the frame came, with the screen's root item
// (null without the screen), before the player closes.
qint64 medirReproductor(QQuickWindow &ventana, QQmlComponent *pantalla, const QString &url, QString *error,
                        const std::function<void(QQuickItem *)> &mientras = {})
{
    QElapsedTimer reloj;
    QEventLoop espera;
    qint64 primerFotograma = -1;
    QPointer<MpvVideoItem> video;
    QList<QMetaObject::Connection> conexiones;
    const auto enganchar = [&](MpvVideoItem *v) {
        video = v;
        conexiones << QObject::connect(v, &MpvVideoItem::firstFrameRendered, v, [&] {
            if (primerFotograma < 0)
                primerFotograma = reloj.elapsed();
            espera.quit();
        });
    };

    std::unique_ptr<QQuickItem> raiz;
    std::unique_ptr<MpvVideoItem> salida;
    std::unique_ptr<ReproductorProScreenState> estado;
    if (pantalla) {
        QVariantMap headers;
        for (const auto &[nombre, valor] : headersPorDefectoFuente())
            headers.insert(nombre, valor);
        const QVariantMap propiedades{
            {QStringLiteral("fuentes"), QVariantList{QVariantMap{{QStringLiteral("url"), url}, {QStringLiteral("headers"), headers}}}},
            {QStringLiteral("titulo"), QStringLiteral("Prueba")},
            {QStringLiteral("contenidoId"), 1001},
            {QStringLiteral("posicionInicialMs"), 0},
            {QStringLiteral("tipo"), QStringLiteral("movie")},
        };
        reloj.start();
        QObject *objeto = pantalla->beginCreate(pantalla->engine()->rootContext());
        raiz.reset(qobject_cast<QQuickItem *>(objeto));
        if (!raiz) {
            delete objeto;
            *error = QStringLiteral("the player screen did not create an item: ") + pantalla->errorString();
            return -1;
        }
        pantalla->setInitialProperties(raiz.get(), propiedades);
        raiz->setParentItem(ventana.contentItem());
        raiz->setSize(ventana.contentItem()->size());
        pantalla->completeCreate();
        if (MpvVideoItem *v = buscarVideo(raiz.get()))
            enganchar(v);
    } else {
        estado = std::make_unique<ReproductorProScreenState>();
        FuenteVideo fuente;
        fuente.url = url;
        fuente.headers = headersPorDefectoFuente();
        estado->setFuentes({fuente});
        estado->setContenidoId(1001);
        estado->setTitulo(QStringLiteral("Prueba"));
        estado->setTipo(QStringLiteral("movie"));
        estado->setVentana(&ventana);
        salida = std::make_unique<MpvVideoItem>(ventana.contentItem());
        salida->setSize(ventana.contentItem()->size());
        MpvVideoItem *item = salida.get();
        ReproductorProScreenState *s = estado.get();
        conexiones << QObject::connect(s, &ReproductorProScreenState::engineChanged, item,
                                       [item, s] { item->setEngine(s->engine()); });
        enganchar(item);
        reloj.start();
        estado->iniciar();
    }
    // A video item made later (by a Loader) is found before the frame that
    // first draws it.
    conexiones << QObject::connect(&ventana, &QQuickWindow::afterAnimating, &ventana, [&] {
        if (!video && raiz)
            if (MpvVideoItem *v = buscarVideo(raiz.get()))
                enganchar(v);
    });

    QTimer::singleShot(kTimeoutMs, &espera, &QEventLoop::quit);
    if (primerFotograma < 0)
        espera.exec();
    for (const auto &c : conexiones)
        QObject::disconnect(c);
    if (primerFotograma < 0)
        *error = video ? QStringLiteral("no video frame within %1 ms").arg(kTimeoutMs)
                       : QStringLiteral("the player screen has no VextoVideoOutput");
    else if (mientras)
        mientras(raiz.get());

    // Closing the player: the item first, then the screen and its engine.
    salida.reset();
    raiz.reset();
    estado.reset();
    reposar(700);
    return primerFotograma;
}

// The mpv command line with our engine's settings, logging to registro.
QStringList argumentosMpv(const QString &registro)
{
    return {
        QStringLiteral("--no-config"),
        QStringLiteral("--terminal=no"),
        QStringLiteral("--log-file=") + registro,
        QStringLiteral("--vo=gpu"),
        QStringLiteral("--gpu-context=x11egl"),
        QStringLiteral("--hwdec=no"),
        QStringLiteral("--ao=null"),
        QStringLiteral("--geometry=%1x%2").arg(kWidth).arg(kHeight),
        QStringLiteral("--ytdl=no"),
        QStringLiteral("--load-scripts=no"),
        QStringLiteral("--osc=no"),
        QStringLiteral("--input-default-bindings=no"),
        QStringLiteral("--input-vo-keyboard=no"),
        QStringLiteral("--load-stats-overlay=no"),
        QStringLiteral("--load-osd-console=no"),
        QStringLiteral("--load-auto-profiles=no"),
    };
}

// One run of the mpv command line; -1 with *error set when its log has no
// first frame. *pared: launch to exit, for the log only.
qint64 medirMpv(const QString &mpv, const QString &url, const QString &carpeta, qint64 *pared, QString *error)
{
    const QString registro = QDir(carpeta).filePath(QStringLiteral("mpv.log"));
    QFile::remove(registro);
    QStringList argumentos = argumentosMpv(registro);
    argumentos << QStringLiteral("--frames=1") << url;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer reloj;
    reloj.start();
    p.start(mpv, argumentos);
    if (!p.waitForStarted(5000)) {
        *error = QStringLiteral("cannot start ") + mpv;
        return -1;
    }
    if (!p.waitForFinished(kTimeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
    }
    *pared = reloj.elapsed();

    QFile f(registro);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("mpv wrote no log");
        return -1;
    }
    static const QRegularExpression linea(QStringLiteral(R"(^\[\s*([0-9]+\.[0-9]+)\]\[v\]\[cplayer\] first video frame)"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = linea.match(QString::fromUtf8(f.readAll()));
    if (!m.hasMatch()) {
        const QString copia = QDir::temp().filePath(QStringLiteral("bench_player-mpv.log"));
        QFile::remove(copia);
        QFile::copy(registro, copia);
        *error = QStringLiteral("mpv showed no frame; its log is kept in ") + copia;
        return -1;
    }
    return qint64(m.captured(1).toDouble() * 1000.0 + 0.5);
}


// CPU time (user + system, every thread) a process has used, in ms; -1 when
// it cannot be read.
qint64 tiempoCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray linea = f.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> campos = linea.mid(linea.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 13)
        return -1;
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    const qint64 ticks = campos[11].toLongLong() + campos[12].toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// Share of one core a process uses over the next ms, in percent; -1 when it
// cannot be read. The event loop runs meanwhile.
double cpuDurante(qint64 pid, int ms)
{
    QElapsedTimer reloj;
    const qint64 antes = tiempoCpuMs(pid);
    reloj.start();
    reposar(ms);
    const qint64 despues = tiempoCpuMs(pid);
    const qint64 pared = reloj.elapsed();
    if (antes < 0 || despues < 0 || pared <= 0)
        return -1;
    return 100.0 * double(despues - antes) / double(pared);
}

double medianaReal(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The clip both players play: 1280x720, 30 fps H.264 (high profile, as a
// streaming service sends it) with an AAC track, 40 s. Made once into the
// double's media folder (the user cache), which serves it to both; its file
// name, empty with *error set when ffmpeg fails.
QString clipDeCpu(const QString &carpeta, QString *error)
{
    const QString nombre = QStringLiteral("bench-1280x720-30fps.mp4");
    const QString clip = QDir(carpeta).filePath(nombre);
    if (QFileInfo::exists(clip))
        return nombre;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        *error = QStringLiteral("the ffmpeg command is missing");
        return {};
    }
    QDir().mkpath(carpeta);
    const QString parcial = clip + QStringLiteral(".part.mp4");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ffmpeg, {QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                     QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=1280x720:rate=30:duration=40"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=40"),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                     QStringLiteral("-profile:v"), QStringLiteral("high"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                     QStringLiteral("-b:v"), QStringLiteral("2500k"), QStringLiteral("-g"), QStringLiteral("60"),
                     QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k"),
                     QStringLiteral("-movflags"), QStringLiteral("+faststart"), parcial});
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("ffmpeg could not make the clip: ") + QString::fromUtf8(p.readAll());
        QFile::remove(parcial);
        return {};
    }
    QFile::rename(parcial, clip);
    return nombre;
}

// Is the item named nombre under raiz shown? false when there is none.
bool visibleEn(QQuickItem *raiz, const char *nombre)
{
    auto *item = raiz ? raiz->findChild<QQuickItem *>(QLatin1String(nombre)) : nullptr;
    return item && item->isVisible();
}

// One measure of our player on the clip: -1 with *error set when it failed.
double cpuReproductor(QQuickWindow &ventana, QQmlComponent *pantalla, const QString &url, int *fotogramas,
                      bool *controlesVisibles, QString *error)
{
    double cpu = -1;
    medirReproductor(ventana, pantalla, url, error, [&](QQuickItem *raiz) {
        reposar(kCpuSettleMs);
        std::atomic_int dibujados{0};
        const auto c = QObject::connect(&ventana, &QQuickWindow::frameSwapped, &ventana, [&] { ++dibujados; },
                                        Qt::DirectConnection);
        *controlesVisibles = visibleEn(raiz, "controlesReproductor");
        cpu = cpuDurante(QCoreApplication::applicationPid(), kCpuWindowMs);
        QObject::disconnect(c);
        *fotogramas = dibujados;
    });
    if (cpu < 0 && error->isEmpty())
        *error = QStringLiteral("this process's CPU time cannot be read");
    return cpu;
}

// One measure of the mpv command line on the clip: -1 with *error set.
double cpuMpv(const QString &mpv, const QString &clip, const QString &carpeta, QString *error)
{
    const QString registro = QDir(carpeta).filePath(QStringLiteral("mpv-cpu.log"));
    QFile::remove(registro);
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(mpv, argumentosMpv(registro) << clip);
    if (!p.waitForStarted(5000)) {
        *error = QStringLiteral("cannot start ") + mpv;
        return -1;
    }
    // Its first frame, from its log.
    QElapsedTimer reloj;
    reloj.start();
    bool mostrado = false;
    while (!mostrado && reloj.elapsed() < kTimeoutMs && p.state() == QProcess::Running) {
        reposar(50);
        QFile f(registro);
        mostrado = f.open(QIODevice::ReadOnly) && f.readAll().contains("first video frame after restart shown");
    }
    double cpu = -1;
    if (!mostrado) {
        *error = QStringLiteral("mpv showed no frame of ") + clip;
    } else {
        reposar(kCpuSettleMs);
        cpu = cpuDurante(p.processId(), kCpuWindowMs);
        if (cpu < 0)
            *error = QStringLiteral("mpv's CPU time cannot be read");
    }
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return cpu;
}

} // namespace

int main(int argc, char *argv[])
{
    // The player saves progress: keep it in a throwaway data directory. The
    // cache stays, so the double reuses its clips (and both players the
    // shader cache).
    QTemporaryDir datos;
    for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        qputenv(v, QDir(datos.path()).filePath(QString::fromLatin1(v)).toUtf8());
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    setApplicationIdentity();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    QString error;
    if (!MediaEngine::ensureInitialized(&error)) {
        std::fprintf(stderr, "bench_player: %s unavailable: %s\n", qPrintable(MediaEngine::engineName()), qPrintable(error));
        return 1;
    }
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        std::fprintf(stderr, "bench_player: the mpv command is missing (scripts/install-deps installs it)\n");
        return 1;
    }

    // Both players send sound to the null output: with no sound device (Xvfb
    // here) libmpv probes every driver and SDL's fallback sometimes waits
    // 100 ms more before failing, which would only add noise.
    MediaEngine::setFactory([](QObject *parent) -> MediaEngine * {
        return new MpvEngine(MpvEngine::Options{.video = true, .audio = false}, parent);
    });

    demo::DemoServer doble(demo::Options{.freePorts = true});
    if (!doble.start() || !doble.hasMedia()) {
        std::fprintf(stderr, "bench_player: the service double could not start: %s %s\n", doble.errorString().c_str(),
                     doble.mediaError().c_str());
        return 1;
    }
    const QString url = QString::fromStdString(doble.mediaBase()) + QStringLiteral("movie.mp4");
    Settings::current().streamHost = QString::fromLatin1(demo::kStreamHost);
    Settings::current().openSubtitlesBase = QString::fromStdString(doble.subtitlesBase());
    IdiomaVexto::establecer(QStringLiteral("es"));

    QQuickWindow ventana;
    ventana.setColor(Qt::black);
    ventana.resize(kWidth, kHeight);
    ventana.contentItem()->setSize(QSizeF(kWidth, kHeight));
    bool pintada = false;
    {
        QEventLoop loop;
        QObject::connect(&ventana, &QQuickWindow::frameSwapped, &loop, [&] {
            pintada = true;
            loop.quit();
        }, Qt::QueuedConnection);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        ventana.show();
        loop.exec();
    }
    if (!pintada) {
        std::fprintf(stderr, "bench_player: the window never painted (no display?)\n");
        return 1;
    }
    if (ventana.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        std::fprintf(stderr, "bench_player: the window does not draw with OpenGL: no video can be shown\n");
        return 1;
    }

    // The player screen when it is built in; else its state and video item.
    QQmlEngine motorQml;
    motorQml.addImportPath(QStringLiteral("qrc:/qt/qml"));
    std::unique_ptr<QQmlComponent> pantalla;
    if (QFile::exists(QStringLiteral(":/qt/qml/Vexto/Playback/ReproductorProScreen.qml"))) {
        pantalla = std::make_unique<QQmlComponent>(&motorQml, QUrl(kScreenUrl), QQmlComponent::PreferSynchronous);
        if (!pantalla->isReady()) {
            std::fprintf(stderr, "bench_player: ReproductorProScreen.qml does not load: %s\n",
                         qPrintable(pantalla->errorString()));
            return 1;
        }
    }
    std::fprintf(stderr, "bench_player: measuring %s on %s\n",
                 pantalla ? "ReproductorProScreen.qml" : "ReproductorProScreenState + VextoVideoOutput", qPrintable(url));

    QTemporaryDir registros;
    const bool soloCpu = app.arguments().contains(QStringLiteral("--cpu-only"));
    // The player is opened from a title's page, which keeps the engine's
    // library loaded (it is released a few seconds after the last player
    // otherwise): the same here, whatever the time between runs.
    MediaEnginePreload comoPaginaDelTitulo;
    if (!soloCpu) {
        QList<qint64> nuestros, deMpv;
        for (int i = 0; i <= kRuns; ++i) {
            const qint64 nuestro = medirReproductor(ventana, pantalla.get(), url, &error);
            if (nuestro < 0) {
                std::fprintf(stderr, "bench_player: player: %s\n", qPrintable(error));
                return 1;
            }
            qint64 pared = 0;
            const qint64 suyo = medirMpv(mpv, url, registros.path(), &pared, &error);
            if (suyo < 0) {
                std::fprintf(stderr, "bench_player: %s\n", qPrintable(error));
                return 1;
            }
            std::fprintf(stderr, "bench_player: %s player %lld ms, mpv %lld ms (launch to exit %lld ms)\n",
                         i == 0 ? "warm-up" : qPrintable(QStringLiteral("run %1").arg(i)), nuestro, suyo, pared);
            if (i > 0) {
                nuestros << nuestro;
                deMpv << suyo;
            }
            reposar(300);
        }
        const qint64 a = mediana(nuestros);
        const qint64 b = mediana(deMpv);
        std::printf("player_first_frame_ms %lld ms\n", a);
        std::printf("mpv_first_frame_ms %lld ms\n", b);
        std::printf("player_first_frame_over_mpv_ms %lld ms\n", a - b);
    }

    const QString clip = clipDeCpu(QString::fromStdString(doble.mediaDir()), &error);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "bench_player: %s\n", qPrintable(error));
        return 1;
    }
    const QString urlClip = QString::fromStdString(doble.mediaBase()) + clip;
    QList<double> cpuNuestra, cpuDeMpv;
    for (int i = 0; i < kCpuPairs; ++i) {
        int fotogramas = 0;
        bool controlesVisibles = false;
        const double nuestra = cpuReproductor(ventana, pantalla.get(), urlClip, &fotogramas, &controlesVisibles, &error);
        if (nuestra < 0) {
            std::fprintf(stderr, "bench_player: player: %s\n", qPrintable(error));
            return 1;
        }
        reposar(300);
        const double suya = cpuMpv(mpv, urlClip, registros.path(), &error);
        if (suya < 0) {
            std::fprintf(stderr, "bench_player: %s\n", qPrintable(error));
            return 1;
        }
        std::fprintf(stderr, "bench_player: CPU pair %d: player %.1f %% (%.1f frames/s drawn%s), mpv %.1f %%\n", i + 1,
                     nuestra, fotogramas * 1000.0 / kCpuWindowMs, controlesVisibles ? ", controls SHOWN" : "", suya);
        cpuNuestra << nuestra;
        cpuDeMpv << suya;
        reposar(300);
    }
    const double cpuA = medianaReal(cpuNuestra);
    const double cpuB = medianaReal(cpuDeMpv);
    std::printf("playback_cpu_program_pct %.1f %%\n", cpuA);
    std::printf("playback_cpu_mpv_pct %.1f %%\n", cpuB);
    std::printf("playback_cpu_ratio_to_mpv %.2f x\n", cpuB > 0 ? cpuA / cpuB : 0.0);
    return 0;
}
