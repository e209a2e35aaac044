#include "demo_server.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <QDir>
#include <QString>
#include <QThread>

#include "connections.h"
#include "media.h"
#include "services.h"

namespace vexto::demo {

int defaultPort(Listener l)
{
    switch (l) {
    case Listener::Web: return 47800;
    case Listener::Stream: return 47801;
    case Listener::Tmdb: return 47802;
    case Listener::Charts: return 47803;
    case Listener::Subtitles: return 47804;
    }
    return 0;
}

namespace {

// Stalled answers each keep a worker busy, so leave plenty of room for them.
constexpr size_t kWorkersPerListener = 24;
// Upper bound on how late a held request notices a changed knob or a departed client, and the
// pause between rounds in stop().
constexpr auto kPollStep = std::chrono::milliseconds(20);

// Matches the prefix including its final slash. Both hooks let these paths through, so a stall or
// forced error on a listener cannot block them.
bool isControlPath(const std::string &path) { return path.rfind("/__demo/", 0) == 0; }

int connectionOf(const httplib::Request &req)
{
    return connections::find(req.local_addr, req.local_port, req.remote_addr, req.remote_port);
}

#ifdef _WIN32
// On Windows the double's workers never end. With mingw-w64 a thread's
// thread_local destructors (Qt's regular expressions keep one) run on freed
// storage as the thread ends: the double crashed when stop() ended its
// workers, Qt's threads ending so left the process hanging at its exit, and
// so did threads Qt had adopted (std::threads that used Qt) still running
// then. So the jobs of every listener go to one set of Qt threads, started
// by the first start() from a thread of Qt's and ended with the process.
class SharedWorkers
{
public:
    static SharedWorkers &instance()
    {
        static auto *workers = new SharedWorkers;  // never destroyed: its threads outlive main()
        return *workers;
    }

    void run(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_cond.notify_one();
    }

private:
    // As many as the listeners had each with cpp-httplib's pool.
    SharedWorkers()
    {
        for (size_t i = 0; i < kWorkersPerListener * std::size(kListeners); ++i)
            QThread::create([this] { work(); })->start();
    }

    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_cond.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<std::function<void()>> m_jobs;
};

// One listener's share of them: shutdown() waits for its own jobs, as
// cpp-httplib's pool does when it joins its threads.
class ListenerJobs : public httplib::TaskQueue
{
public:
    void enqueue(std::function<void()> fn) override
    {
        {
            std::lock_guard lock(m_state->mutex);
            ++m_state->pending;
        }
        // The state, not this queue, is what a job touches last: cpp-httplib
        // deletes the queue as soon as shutdown() returns.
        SharedWorkers::instance().run([state = m_state, fn = std::move(fn)] {
            fn();
            std::lock_guard lock(state->mutex);
            if (--state->pending == 0)
                state->done.notify_all();
        });
    }

    void shutdown() override
    {
        std::unique_lock lock(m_state->mutex);
        m_state->done.wait(lock, [this] { return m_state->pending == 0; });
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable done;
        int pending = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
#endif

} // namespace

struct DemoServer::Impl {
    struct Slot {  // one listener and its thread
        httplib::Server server;
        std::string host;
        int port = 0;
        std::thread thread;
        // Ready once listen_after_bind() has returned, so stop() can check on a thread without
        // blocking in join().
        std::future<void> finished;
    };

    explicit Impl(Options o) : options(std::move(o)) {}

    // The enumerator's value is the index, so the values must stay within the length of
    // kListeners.
    Slot &slot(Listener l) { return endpoints[static_cast<size_t>(l)]; }
    const Slot &slot(Listener l) const { return endpoints[static_cast<size_t>(l)]; }

    Options options;
    Knobs knobs;
    std::array<Slot, std::size(kListeners)> endpoints;
    std::string mediaDir;
    media::Result mediaResult;
    bool mediaPresent = false;
    std::string error;
    // Stays true after a stop, unlike running, and so makes start() a one-time step.
    bool started = false;
    std::atomic<bool> running{false};

    std::mutex mutex;
    std::condition_variable wake;
    // Set under the mutex and never cleared. The waits on wake test it.
    std::atomic<bool> stopping{false};
    std::atomic<int> holding{0};
};

DemoServer::DemoServer(Options options) : d(std::make_unique<Impl>(std::move(options)))
{
    d->mediaDir = d->options.mediaDir.empty() ? media::defaultDir() : d->options.mediaDir;
    for (size_t i = 0; i < std::size(kListeners); ++i) {
        const Listener l = kListeners[i];
        Impl::Slot &s = d->slot(l);
        s.host = l == Listener::Stream ? kStreamHost : kWebHost;
        // An explicit port wins, then 0 for a free port, then the default. With ports[i] = 5000
        // the origin is known before start(); with freePorts alone it ends in ":0" until a port is
        // bound.
        s.port = d->options.ports[i] ? d->options.ports[i] : d->options.freePorts ? 0 : defaultPort(l);
    }
}

DemoServer::~DemoServer() { stop(); }

bool DemoServer::start()
{
    if (d->started)
        return d->running;
    d->started = true;
#ifndef _WIN32
    // A client hanging up mid-answer must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif

#ifdef _WIN32
    SharedWorkers::instance();  // here, not on a listener's thread, which Qt would adopt
#endif
    QDir().mkpath(QString::fromStdString(d->mediaDir));
    if (d->options.makeMedia) {
        d->mediaResult = media::ensure(d->mediaDir);
        if (!d->mediaResult.ok)
            std::fprintf(stderr, "vexto-demo-server: no media: %s\n", d->mediaResult.error.c_str());
    }
    d->mediaPresent = media::isCurrent(d->mediaDir);
    d->knobs.setLatency(d->options.latency);

    for (Listener l : kListeners) {
        httplib::Server &srv = d->slot(l).server;
        srv.set_tcp_nodelay(true);  // else every keep-alive request from Qt waits ~40 ms
#ifdef _WIN32
        srv.new_task_queue = [] { return new ListenerJobs; };
#else
        srv.new_task_queue = [] { return new httplib::ThreadPool(kWorkersPerListener); };
#endif
        srv.set_keep_alive_max_count(100);
        // cpp-httplib also sets SO_REUSEPORT, which lets a second double share
        // the fixed ports silently; a restart only needs SO_REUSEADDR.
        srv.set_socket_options([](socket_t sock) {
#ifdef _WIN32
            (void)sock;
#else
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
        });
        srv.set_pre_routing_handler([this, l](const httplib::Request &req, httplib::Response &res) {
            if (isControlPath(req.path))
                return httplib::Server::HandlerResponse::Unhandled;
            Effect e = d->knobs.match(l, req.path);
            if (e.stall) {
                if (!hold(req, [&] { return d->knobs.match(l, req.path).stall; })) {
                    res.status = 503;
                    return httplib::Server::HandlerResponse::Handled;
                }
                e = d->knobs.match(l, req.path);
            }
            if (e.latency.count() > 0 && !sleepFor(e.latency)) {
                res.status = 503;
                return httplib::Server::HandlerResponse::Handled;
            }
            if (e.drop) {
                dropConnection(req);
                res.status = 500;
                return httplib::Server::HandlerResponse::Handled;
            }
            if (e.garbage == Garbage::Html) {
                res.status = 200;
                res.set_content(garble(Garbage::Html, {}, {}), "text/html; charset=utf-8");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (e.status) {
                res.status = e.status;
                res.set_content(nlohmann::ordered_json{{"error", "forced by the demo knobs"},
                                                       {"status", e.status}}
                                    .dump(),
                                "application/json");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The other kinds of garbage are made from the real answer.
        srv.set_post_routing_handler([this, l](const httplib::Request &req, httplib::Response &res) {
            if (isControlPath(req.path) || res.status < 200 || res.status > 299 || res.body.empty())
                return;
            const Effect e = d->knobs.match(l, req.path);
            if (e.garbage == Garbage::None || e.garbage == Garbage::Html)
                return;
            const std::string type = res.get_header_value("Content-Type");
            if (e.garbage != Garbage::Truncated && type.rfind("image/", 0) == 0)
                return;
            std::string body = garble(e.garbage, res.body, type);
            res.body = std::move(body);
            res.headers.erase("Content-Length");
            res.set_header("Content-Length", std::to_string(res.body.size()));
        });
        if (d->options.logRequests) {
            srv.set_logger([l](const httplib::Request &req, const httplib::Response &res) {
                std::fprintf(stderr, "vexto-demo-server: %s %s %s -> %d\n", listenerName(l),
                             req.method.c_str(), req.target.c_str(), res.status);
            });
        }
    }

    registerServices(*this);

    bool bound = true;
    for (Listener l : kListeners) {
        Impl::Slot &s = d->slot(l);
        const std::string address = s.host + (s.port ? ":" + std::to_string(s.port) : "");
        s.port = d->options.freePorts ? s.server.bind_to_any_port(s.host)
                 : s.server.bind_to_port(s.host, s.port) ? s.port
                                                          : 0;
        if (s.port <= 0) {
            s.port = 0;
            bound = false;
            d->error += std::string(d->error.empty() ? "" : "; ") + "cannot bind "
                        + listenerName(l) + " on " + address;
        }
    }

    // Sockets are already listening once bound, so nobody can connect too early.
    for (Listener l : kListeners) {
        Impl::Slot &s = d->slot(l);
        if (s.port <= 0)
            continue;
        std::promise<void> done;
        s.finished = done.get_future();
        s.thread = std::thread([&srv = s.server, done = std::move(done)]() mutable {
            srv.listen_after_bind();
            done.set_value();
        });
    }
    d->running = true;
    if (!bound) {
        stop();
        return false;
    }
    return true;
}

void DemoServer::stop()
{
    if (!d->running)
        return;
    {
        // Taking the lock keeps the flag from changing between a waiter's test and its sleep,
        // where the notification would be lost.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();

    // httplib's stop() only closes the listening socket; its workers then wait
    // out idle keep-alive connections for seconds. Closing the accepted
    // connections ourselves ends them now. listen_after_bind() may not have
    // begun when stop() comes right after start(), hence the loop.
    std::array<bool, std::size(kListeners)> stopCalled{};
    for (;;) {
        bool allDone = true;
        for (size_t i = 0; i < d->endpoints.size(); ++i) {
            Impl::Slot &s = d->endpoints[i];
            if (!s.thread.joinable())
                continue;
            if (s.finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                continue;
            allDone = false;
            // The server's stop() is called once, and only when it is running. Until then later
            // rounds try again.
            if (!stopCalled[i] && s.server.is_running()) {
                s.server.stop();
                stopCalled[i] = true;
            }
            // Repeated each round, so a connection accepted around the time of the stop is caught
            // by the next one.
            if (stopCalled[i])
                connections::shutdownAll(s.host, s.port);
        }
        if (allDone)
            break;
        std::this_thread::sleep_for(kPollStep);
    }
    for (Impl::Slot &s : d->endpoints)
        if (s.thread.joinable())
            s.thread.join();
    d->running = false;
}

bool DemoServer::isRunning() const { return d->running; }
std::string DemoServer::errorString() const { return d->error; }
int DemoServer::port(Listener l) const { return d->slot(l).port; }

std::string DemoServer::origin(Listener l) const
{
    const Impl::Slot &s = d->slot(l);
    return "http://" + s.host + ":" + std::to_string(s.port);
}

Knobs &DemoServer::knobs() { return d->knobs; }
const Options &DemoServer::options() const { return d->options; }
std::string DemoServer::mediaDir() const { return d->mediaDir; }
bool DemoServer::hasMedia() const { return d->mediaPresent; }
std::string DemoServer::mediaError() const { return d->mediaResult.error; }
double DemoServer::mediaSeconds() const { return d->mediaResult.seconds; }
httplib::Server &DemoServer::listener(Listener l) { return d->slot(l).server; }
bool DemoServer::stopping() const { return d->stopping; }
int DemoServer::holding() const { return d->holding; }

bool DemoServer::sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(d->mutex);
    // The predicate form returns true when the double is stopping, hence the negation. If it is
    // already stopping, the call returns false without waiting.
    return !d->wake.wait_for(lock, duration, [this] { return d->stopping.load(); });
}

// Blocks the calling worker thread. Stop and hang-up are tested before keepHolding, so they win
// when a release happens at the same moment.
bool DemoServer::hold(const httplib::Request &req, const std::function<bool()> &keepHolding)
{
    const int fd = connectionOf(req);
    ++d->holding;
    // Lowers the count on every way out, including an exception thrown by keepHolding.
    struct Release {
        std::atomic<int> &n;
        ~Release() { --n; }
    } release{d->holding};
    for (;;) {
        if (d->stopping || connections::peerClosed(fd)) {
            // Whoever held on gets no answer at all, as from a server that died.
            connections::abort(fd);
            return false;
        }
        // An empty function never releases the request; only a stop or the client leaving ends the
        // hold then.
        if (keepHolding && !keepHolding())
            return true;
        // Only a stop signals wake, so hang-ups and knob changes are found by polling. The lock is
        // taken after keepHolding has run, so the callback never executes under this mutex.
        std::unique_lock lock(d->mutex);
        d->wake.wait_for(lock, kPollStep, [this] { return d->stopping.load(); });
    }
}

void DemoServer::dropConnection(const httplib::Request &req)
{
    // A connection that is not found gives -1, which abort() ignores.
    connections::abort(connectionOf(req));
}

} // namespace vexto::demo
