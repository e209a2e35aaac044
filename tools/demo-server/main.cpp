// vexto-demo-server: every outside service of the program on loopback, at the
// addresses the default build settings point to. A developer tool.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <QCoreApplication>

#include "demo_server.h"

#ifndef _WIN32
#include <pthread.h>
#endif

namespace {

// Callers choose the stream: help asked for goes to stdout with exit code 0, a bad command line to
// stderr with exit code 2.
void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: vexto-demo-server [--media-dir DIR] [--latency MS] [--log-requests] [--installer FILE]\n"
                 "  --media-dir DIR   where the generated media are kept (default: user cache)\n"
                 "  --installer FILE  serve FILE as the update's installer (default: a generated stand-in)\n"
                 "  --latency MS      delay every answer by MS milliseconds\n"
                 "  --log-requests    print one line per answered request\n");
}

#ifdef _WIN32
// A signal handler may do very little, so it only sets this flag, and the loop at the end of
// main() does the actual stopping.
volatile std::sig_atomic_t g_quit = 0;
void onSignal(int) { g_quit = 1; }
#endif

} // namespace

int main(int argc, char **argv)
{
    using namespace vexto::demo;

#ifndef _WIN32
    // Every thread inherits this mask, so the signals reach only sigwait() below.
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    // This has to come before any thread starts: a thread created earlier would keep the signals
    // unblocked, and SIGTERM could end the process without stop().
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
#endif

    QCoreApplication app(argc, argv);  // QProcess and QStandardPaths for the media

    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches no branch below and ends in the
        // usage error.
        const bool hasValue = i + 1 < argc;
        if (arg == "--media-dir" && hasValue) {
            options.mediaDir = argv[++i];
        } else if (arg == "--latency" && hasValue) {
            char *end = nullptr;
            long ms = std::strtol(argv[++i], &end, 10);
            // strtol leaves `end` at the first character it did not use, so "150" passes, while
            // "150ms" stops at the m and is refused, as is "-5".
            if (!end || *end || ms < 0) {
                usage(stderr);
                return 2;
            }
            options.latency = std::chrono::milliseconds(ms);
        } else if (arg == "--installer" && hasValue) {
            options.installerFile = argv[++i];
        } else if (arg == "--log-requests") {
            options.logRequests = true;
        } else if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    // Checked before the server is built, so a mistyped path fails at once instead of after the
    // media have been made.
    if (!options.installerFile.empty() && !std::ifstream(options.installerFile, std::ios::binary)) {
        std::fprintf(stderr, "vexto-demo-server: cannot read %s\n", options.installerFile.c_str());
        return 2;
    }

    DemoServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "vexto-demo-server: %s\n", server.errorString().c_str());
        return 1;
    }
    if (server.mediaSeconds() > 0)
        std::printf("vexto-demo-server: media made in %.1f s\n", server.mediaSeconds());
    std::printf("vexto-demo-server: media %s (%s)\n", server.mediaDir().c_str(),
                server.hasMedia() ? "ready" : "missing");
    std::printf("vexto-demo-server: web %s (REST %s)\n", server.webOrigin().c_str(),
                server.restBase().c_str());
    std::printf("vexto-demo-server: stream %s (media %s)\n", server.streamOrigin().c_str(),
                server.mediaBase().c_str());
    std::printf("vexto-demo-server: tmdb %s (images %s)\n", server.tmdbApiBase().c_str(),
                server.tmdbImageBase().c_str());
    std::printf("vexto-demo-server: charts %s (images %s)\n", server.chartsGraphqlUrl().c_str(),
                server.chartsImageBase().c_str());
    std::printf("vexto-demo-server: subtitles %s\n", server.subtitlesBase().c_str());
    std::printf("vexto-demo-server: ready\n");
    // Piped output is usually fully buffered; without the flush, a parent process waiting for the
    // "ready" line would not see it while main() sleeps.
    std::fflush(stdout);

#ifndef _WIN32
    int sig = 0;
    // A signal that came during start-up stayed pending because it is blocked, so sigwait()
    // returns for it immediately.
    sigwait(&quitSignals, &sig);
#else
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The flag is looked at between sleeps, so quitting takes up to about 200 ms.
    while (!g_quit)
        server.sleepFor(std::chrono::milliseconds(200));
#endif
    std::printf("vexto-demo-server: stopping\n");
    std::fflush(stdout);
    server.stop();
    return 0;
}
