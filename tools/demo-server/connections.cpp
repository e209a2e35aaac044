/*
 * Finds sockets of this process by their IP addresses and ports, then cuts them or checks them for
 * life. A walk over the open descriptors asks the system for the addresses of each, and the search
 * and the mass shutdown are built on that walk. No state is kept between calls, and no descriptor
 * is closed here: connections are only shut down, which leaves the number with its owner. On
 * Windows the functions do nothing and no socket is ever found.
 */
#include "connections.h"

#include <cstdlib>
#include <functional>

#if defined(_WIN32)
// Not needed on Windows for now: the double runs where the tests run.
namespace vexto::demo::connections {
int find(const std::string &, int, const std::string &, int) { return -1; }
void shutdownAll(const std::string &, int) {}
void abort(int) {}
bool peerClosed(int) { return false; }
} // namespace vexto::demo::connections
#else

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexto::demo::connections {
namespace {

// Fails for descriptors that are not sockets, for sockets without a peer when the peer is asked
// for, and for families other than IPv4 and IPv6. ip and port are written only on success.
bool addressOf(int fd, bool peer, std::string &ip, int &port)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &len)
                  : ::getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
    if (rc != 0)
        return false;
    char buf[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET) {
        auto *a = reinterpret_cast<sockaddr_in *>(&ss);
        ::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
    } else if (ss.ss_family == AF_INET6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&ss);
        ::inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    } else {
        return false;
    }
    ip = buf;
    return true;
}

// Calls f for every open descriptor of the process until it returns true.
void forEachFd(const std::function<bool(int)> &f)
{
#if defined(__linux__)
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        // The listing itself opens a descriptor, which is skipped because it is closed after the
        // walk.
        int own = ::dirfd(dir);
        while (dirent *e = ::readdir(dir)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9')
                continue;
            int fd = std::atoi(e->d_name);
            if (fd != own && f(fd))
                break;
        }
        ::closedir(dir);
        return;
    }
#endif
    // Reached only when /proc/self/fd could not be opened. Unused numbers do no harm, since
    // addressOf() fails on them.
    for (int fd = 0; fd < 4096; ++fd)
        if (f(fd))
            break;
}

} // namespace

// Connections accepted on one listener share the local address, so the remote port tells them
// apart. A client socket in the same process has the two ends swapped and does not match.
int find(const std::string &localIp, int localPort, const std::string &remoteIp, int remotePort)
{
    int found = -1;
    forEachFd([&](int fd) {
        std::string ip;
        int port = 0;
        if (!addressOf(fd, false, ip, port) || port != localPort || ip != localIp)
            return false;
        if (!addressOf(fd, true, ip, port) || port != remotePort || ip != remoteIp)
            return false;
        found = fd;
        return true;
    });
    return found;
}

void shutdownAll(const std::string &localIp, int localPort)
{
    forEachFd([&](int fd) {
        std::string ip;
        int port = 0;
        // Only connected sockets have a peer; that leaves out the listening socket.
        if (addressOf(fd, false, ip, port) && port == localPort && ip == localIp
            && addressOf(fd, true, ip, port))
            ::shutdown(fd, SHUT_RDWR);
        // Returning false keeps the walk going, so every match is shut down and not just the
        // first.
        return false;
    });
}

void abort(int fd)
{
    if (fd < 0)
        return;
    // Linger on with zero seconds makes the final close discard unsent data instead of delivering
    // it.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::shutdown(fd, SHUT_RDWR);
}

bool peerClosed(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    char c;
    // Peeking leaves the byte for the real reader. Zero means end of stream, while unread data
    // gives 1 and so counts as still open.
    ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0;
}

} // namespace vexto::demo::connections
#endif
