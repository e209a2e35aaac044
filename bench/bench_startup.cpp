// Start-up figures, side by side with an empty Qt Quick window (the floor of
// the toolkit). Launches alternate, empty window then program, so that both
// see the same machine; each starts with fresh data folders in a network of
// its own, where nothing else holds the single-instance port.
//   startup_first_frame_*       launch -> first painted frame, and the ratio
//   rss_first_frame_*           resident memory at that frame
//   startup_usable_screen_ms    launch -> the home page taking input, signed
//                               in with a stored session against the double
// Needs a display (scripts/bench runs it under Xvfb) and, for the private
// networks, root (or CAP_SYS_ADMIN). Prints "name value unit" lines.

#include "app_identity.h"
#include "auth_service.h"
#include "demo_server.h"
#include "service_backend.h"
#include "tareas.h"

#include "process_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vexto;

namespace {

constexpr int kPares = 11;
constexpr int kArranquesUtilizables = 7;

// A new network namespace with its loopback up, for this process: the same
// as `unshare -n sh -c 'ip link set lo up; …'` without two more programs
// being started inside the measured time.
bool redPropia()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    ifreq ifr {};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    ::close(s);
    return ok;
}

bool puertoOcupado()
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), 46371);
    return s.waitForConnected(200);
}

template <typename T>
T mediana(QList<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Data folders that live as long as one launch. With a template, they start
// as a copy of it (a stored session).
QProcessEnvironment entornoCon(const QString &carpeta)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(v), QDir(carpeta).filePath(QString::fromLatin1(v)));
    return env;
}

bool copiarCarpeta(const QString &origen, const QString &destino)
{
    QDir o(origen);
    if (!QDir().mkpath(destino))
        return false;
    for (const QFileInfo &f : o.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString d = QDir(destino).filePath(f.fileName());
        if (f.isDir() ? !copiarCarpeta(f.filePath(), d) : !QFile::copy(f.filePath(), d))
            return false;
        QFile::setPermissions(d, f.permissions());
    }
    return true;
}

struct Arranque {
    qint64 ms = -1;      // launch -> the line
    qint64 rssKb = -1;   // resident memory when the line came
    qint64 msLuego = -1; // launch -> the later line, when one was asked for
    QByteArray salida;
};

// Starts a program and waits for a line on its standard error (and then for
// a later one, if given). The clock starts right before the fork.
Arranque lanzar(const QString &programa, const QString &carpeta, const QByteArray &linea, bool redNueva,
                const QByteArray &lineaLuego = {})
{
    Arranque r;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setProcessEnvironment(entornoCon(carpeta));
    if (redNueva)
        p.setChildProcessModifier([] {
            if (!redPropia())
                ::_exit(97);
        });
    QElapsedTimer reloj;
    reloj.start();
    p.start(programa, {});
    if (!p.waitForStarted(5000))
        return r;
    // VEXTO_BENCH_TRAZA=1 prints every line of the program with its arrival time.
    static const bool traza = qEnvironmentVariableIntValue("VEXTO_BENCH_TRAZA") == 1;
    while (reloj.elapsed() < 30000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(5);
        const QByteArray nuevo = p.readAllStandardError();
        if (traza)
            for (const QByteArray &l : nuevo.split('\n'))
                if (!l.isEmpty())
                    std::fprintf(stderr, "%6lld %s\n", static_cast<long long>(reloj.elapsed()), l.constData());
        r.salida += nuevo;
        if (r.ms < 0 && r.salida.contains(linea)) {
            r.ms = reloj.elapsed();
            r.rssKb = residentKb(p.processId());
        }
        if (r.ms >= 0 && !lineaLuego.isEmpty() && r.salida.contains(lineaLuego))
            r.msLuego = reloj.elapsed();
        if (r.ms >= 0 && (lineaLuego.isEmpty() || r.msLuego >= 0))
            break;
    }
    p.kill();
    p.waitForFinished(5000);
    r.salida += p.readAllStandardError();
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    // This bench's own network: the double below takes the fixed ports there,
    // whatever runs on the rest of the machine.
    const bool aislado = redPropia();
    QTemporaryDir raiz;
    const QString plantilla = QDir(raiz.path()).filePath(QStringLiteral("plantilla"));
    for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(v, QDir(plantilla).filePath(QString::fromLatin1(v)).toUtf8());
    setApplicationIdentity();
    QCoreApplication app(argc, argv);
    const QDir dirBench(app.applicationDirPath());
    const QString programa = dirBench.filePath(QStringLiteral("../vexto-dazir"));
    const QString vacia = dirBench.filePath(QStringLiteral("vexto-empty-window"));

    if (!aislado) {
        std::fprintf(stderr, "bench_startup: cannot make a network namespace (needs root); launches share the machine's network\n");
        if (puertoOcupado()) {
            std::fprintf(stderr, "bench_startup: another instance holds port 46371; close it first\n");
            return 1;
        }
    }

    int contador = 0;
    auto carpetaNueva = [&] { return QDir(raiz.path()).filePath(QStringLiteral("arranque-%1").arg(++contador)); };

    QList<qint64> tVacia, tPrograma, tLogo, memVacia, memPrograma;
    QList<double> cocientes;
    for (int i = 0; i < kPares; ++i) {
        const Arranque a = lanzar(vacia, carpetaNueva(), "[EMPTY WINDOW] first frame", aislado);
        if (a.ms < 0) {
            std::fprintf(stderr, "bench_startup: the empty window drew nothing; it said:\n%s\n", a.salida.constData());
            return 1;
        }
        QThread::msleep(150);
        const Arranque b = lanzar(programa, carpetaNueva(), "[VEXTO BOOT] primer fotograma", aislado,
                                  "[VEXTO SPLASH] logo en pantalla");
        if (b.ms < 0 || b.msLuego < 0) {
            std::fprintf(stderr, "bench_startup: no first frame; the program said:\n%s\n", b.salida.constData());
            return 1;
        }
        QThread::msleep(150);
        tVacia << a.ms;
        tPrograma << b.ms;
        tLogo << b.msLuego;
        memVacia << a.rssKb;
        memPrograma << b.rssKb;
        cocientes << double(b.ms) / double(std::max<qint64>(a.ms, 1));
    }
    const qint64 mv = mediana(tVacia), mp = mediana(tPrograma);
    std::printf("startup_first_frame_empty_window_median %lld ms\n", mv);
    std::printf("startup_first_frame_program_median %lld ms\n", mp);
    std::printf("startup_first_frame_program_min %lld ms\n", *std::min_element(tPrograma.begin(), tPrograma.end()));
    std::printf("startup_first_frame_ratio_to_empty_window %.2f x\n", double(mp) / double(std::max<qint64>(mv, 1)));
    std::printf("startup_first_frame_ratio_of_pairs_median %.2f x\n", mediana(cocientes));
    // The first frame is the window's black; the logo comes a little later.
    const qint64 ml = mediana(tLogo);
    std::printf("startup_splash_logo_program_median %lld ms\n", ml);
    std::printf("startup_splash_logo_ratio_to_empty_window %.2f x\n", double(ml) / double(std::max<qint64>(mv, 1)));
    const double rv = mediana(memVacia) / 1024.0, rp = mediana(memPrograma) / 1024.0;
    std::printf("rss_first_frame_empty_window_mb %.1f MB\n", rv);
    std::printf("rss_first_frame_program_mb %.1f MB\n", rp);
    std::printf("rss_first_frame_program_minus_empty_window %.1f MB\n", rp - rv);
    std::printf("rss_first_frame_ratio_to_empty_window %.2f x\n", rp / rv);
    std::fflush(stdout);

    // A stored session: signed in once against the double, then every launch
    // starts from a copy of those data folders, in this bench's network.
    demo::DemoServer doble(demo::Options{.freePorts = false, .makeMedia = false});
    if (!doble.start()) {
        std::fprintf(stderr, "bench_startup: the service double could not start (%s)\n", doble.errorString().c_str());
        return 1;
    }
    const QVariantMap sesion = pruebas::resultado(VextoAuthService::iniciarSesion(
        QString::fromLatin1(demo::kDemoEmail), QString::fromLatin1(demo::kDemoPassword)));
    if (!sesion.value(QStringLiteral("autenticado")).toBool()) {
        std::fprintf(stderr, "bench_startup: sign-in with the double failed\n");
        return 1;
    }
    QList<qint64> utilizable;
    for (int i = 0; i < kArranquesUtilizables; ++i) {
        const QString carpeta = carpetaNueva();
        if (!copiarCarpeta(plantilla, carpeta)) {
            std::fprintf(stderr, "bench_startup: cannot copy the data folders\n");
            return 1;
        }
        const Arranque u = lanzar(programa, carpeta, "[VEXTO BOOT] pantalla utilizable", false);
        if (u.ms < 0) {
            std::fprintf(stderr, "bench_startup: no usable screen; the program said:\n%s\n", u.salida.constData());
            return 1;
        }
        if (!u.salida.contains("pantalla utilizable: inicio")) {
            std::fprintf(stderr, "bench_startup: the stored session did not open the home page; the program said:\n%s\n",
                         u.salida.constData());
            return 1;
        }
        utilizable << u.ms;
        QThread::msleep(150);
    }
    std::printf("startup_usable_screen_ms %lld ms\n", mediana(utilizable));
    std::printf("startup_usable_screen_max %lld ms\n", *std::max_element(utilizable.begin(), utilizable.end()));
    return 0;
}
