#pragma once

// A cpp-httplib server on 127.0.0.1 and a free port, serving from its own
// thread for the life of the object. Register handlers on http() first, then
// start().

#include <httplib.h>

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <thread>

namespace vexto::test {

class LoopbackServer
{
public:
    LoopbackServer() : m_server(std::make_unique<httplib::Server>()) {}
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    // An https server with the given PEM files.
    LoopbackServer(const std::string &certPath, const std::string &keyPath)
        : m_server(std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str())), m_tls(true)
    {
    }
#endif
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;
    ~LoopbackServer() { stop(); }

    httplib::Server &http() { return *m_server; }

    // Binds before the thread starts, so the port answers as soon as this
    // returns (no start-up race). host: any loopback address (127.0.0.2 plays
    // a second host name).
    bool start(const std::string &host = "127.0.0.1")
    {
        m_host = host;
        if (!m_server->is_valid())
            return false;
        m_server->set_tcp_nodelay(true);
        m_port = m_server->bind_to_any_port(m_host);
        if (m_port <= 0)
            return false;
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        return true;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            // stop() is a no-op until the thread is listening.
            for (int i = 0; i < 500 && !m_server->is_running(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_server->stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    bool isTls() const { return m_tls; }

    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("%1://%2:%3%4")
                        .arg(isTls() ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(QString::fromStdString(m_host))
                        .arg(m_port)
                        .arg(path));
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;
    std::string m_host = "127.0.0.1";
};

} // namespace vexto::test
