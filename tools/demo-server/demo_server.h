#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <httplib.h>

#include "knobs.h"

namespace vexto::demo {

// Fixed addresses of the double; the program's default build settings point here.
inline constexpr const char *kWebHost = "127.0.0.1";
// A second loopback host, so the program can tell the stream host apart by name.
inline constexpr const char *kStreamHost = "127.0.0.2";
int defaultPort(Listener l);                             // 47800 .. 47804

struct Options {
    // Tests bind every listener to a free port; the executable uses the fixed ones.
    bool freePorts = false;
    // Where the generated media live; empty: <user cache>/vexto-demo-server/media.
    std::string mediaDir;
    // Run ffmpeg when the media are missing or stale. Services that need no
    // media turn this off so their tests start instantly.
    bool makeMedia = true;
    std::chrono::milliseconds latency{0};  // initial global latency knob
    bool logRequests = false;              // one stderr line per answered request
    // A real installer to serve for the update download (e.g. a signed
    // Vexto-Dazir-Setup.exe) instead of the generated stand-in; empty: none.
    std::string installerFile;
    // Listener ports by kListeners order; a non-zero one is used instead of
    // the default or free port. A benchmark that runs the double in a child
    // process describes it in the parent this way (without starting it).
    std::array<int, std::size(kListeners)> ports{};
};

// The local service double: every outside service of the program on loopback,
// one HTTP listener per service, each listening on its own thread.
class DemoServer {
public:
    explicit DemoServer(Options options = {});
    ~DemoServer();  // stops
    DemoServer(const DemoServer &) = delete;
    DemoServer &operator=(const DemoServer &) = delete;

    // Makes the media if asked, registers every service's routes, binds and
    // starts listening. Once listening, requests are served immediately.
    // False when a listener could not bind (errorString() says which).
    bool start();
    // Releases stalled answers, closes every connection and joins the threads.
    // Safe to call twice and from the destructor.
    void stop();
    bool isRunning() const;
    std::string errorString() const;

    int port(Listener l) const;
    std::string origin(Listener l) const;  // "http://host:port"

    std::string webOrigin() const { return origin(Listener::Web); }
    std::string restBase() const { return webOrigin() + "/wp-json/vexto/v1/"; }
    std::string streamOrigin() const { return origin(Listener::Stream); }
    std::string streamHost() const { return kStreamHost; }
    std::string mediaBase() const { return streamOrigin() + "/media/"; }
    std::string tmdbApiBase() const { return origin(Listener::Tmdb) + "/3"; }
    std::string tmdbImageBase() const { return origin(Listener::Tmdb) + "/t/p"; }
    std::string chartsGraphqlUrl() const { return origin(Listener::Charts) + "/graphql"; }
    std::string chartsOrigin() const { return origin(Listener::Charts); }
    std::string chartsImageBase() const { return origin(Listener::Charts) + "/images"; }
    std::string subtitlesBase() const { return origin(Listener::Subtitles); }

    Knobs &knobs();
    const Options &options() const;
    std::string mediaDir() const;
    bool hasMedia() const;            // the media are present and current
    std::string mediaError() const;   // why not, when they are not
    double mediaSeconds() const;      // time spent making them at start, 0 when reused

    // For service files: the listener to register routes on. Routes are added
    // before start(); tests may add their own the same way.
    httplib::Server &listener(Listener l);

    // Waits unless the double stops first. False when it stopped.
    bool sleepFor(std::chrono::milliseconds duration);
    // Holds the request's connection without answering while `keepHolding`
    // says so, the client stays connected and the double runs. True when the
    // hold was released and the answer may go on; when false, the connection
    // has been closed without an answer.
    bool hold(const httplib::Request &req, const std::function<bool()> &keepHolding = {});
    // Closes the request's connection at once; the client gets no answer.
    void dropConnection(const httplib::Request &req);
    bool stopping() const;
    int holding() const;  // requests being held right now

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vexto::demo
