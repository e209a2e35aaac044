#include "connections.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <mutex>
#include <vector>
#else
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vexto::demo::connections {
namespace {

#if defined(_WIN32)
// A socket is a handle, which Windows keeps within 32 bits so that it can
// be handed between 32- and 64-bit code; it fits the descriptor's int.
using Socket = SOCKET;
using AddressLength = int;
Socket socketOf(int fd) { return static_cast<Socket>(static_cast<unsigned>(fd)); }
#else
using Socket = int;
using AddressLength = socklen_t;
Socket socketOf(int fd) { return fd; }
#endif

bool addressOf(int fd, bool peer, std::string &ip, int &port)
{
    sockaddr_storage ss{};
    AddressLength len = sizeof ss;
    int rc = peer ? ::getpeername(socketOf(fd), reinterpret_cast<sockaddr *>(&ss), &len)
                  : ::getsockname(socketOf(fd), reinterpret_cast<sockaddr *>(&ss), &len);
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

#if defined(_WIN32)

// The process's handles, from the system's handle list: Windows has no
// folder of open descriptors, and trying every possible handle value takes
// most of a second.
struct HandleEntry
{
    PVOID object;
    ULONG_PTR processId;
    ULONG_PTR handle;
    ULONG access;
    USHORT creatorBackTrace;
    USHORT typeIndex;
    ULONG attributes;
    ULONG reserved;
};
struct HandleList
{
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kInfoLengthMismatch = LONG(0xC0000004);
using QuerySystemInformation = LONG(NTAPI *)(ULONG, PVOID, ULONG, PULONG);

std::vector<HandleEntry> ownHandles()
{
    static const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void *>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    std::vector<HandleEntry> own;
    if (!query)
        return own;
    std::vector<char> buffer(1 << 20);
    LONG status = 0;
    for (;;) {
        ULONG needed = 0;
        status = query(kSystemExtendedHandleInformation, buffer.data(), ULONG(buffer.size()), &needed);
        if (status != kInfoLengthMismatch)
            break;
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 65536));
    }
    if (status < 0)
        return own;
    const auto *list = reinterpret_cast<const HandleList *>(buffer.data());
    const ULONG_PTR self = ::GetCurrentProcessId();
    for (ULONG_PTR i = 0; i < list->count; ++i)
        if (list->entries[i].processId == self)
            own.push_back(list->entries[i]);
    return own;
}

// The kind of object sockets are, learnt from a socket made for the purpose;
// only handles of that kind are asked for their addresses.
int socketTypeIndex()
{
    static const int index = [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        const Socket probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (probe == INVALID_SOCKET)
            return -1;
        int found = -1;
        for (const HandleEntry &e : ownHandles())
            if (e.handle == ULONG_PTR(probe))
                found = e.typeIndex;
        ::closesocket(probe);
        return found;
    }();
    return index;
}

// Calls f for every socket of the process until it returns true.
void forEachFd(const std::function<bool(int)> &f)
{
    const int type = socketTypeIndex();
    for (const HandleEntry &e : ownHandles())
        if ((type < 0 || e.typeIndex == type) && f(int(e.handle)))
            break;
}

#else

// Calls f for every open descriptor of the process until it returns true.
void forEachFd(const std::function<bool(int)> &f)
{
#if defined(__linux__)
    if (DIR *dir = ::opendir("/proc/self/fd")) {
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
    for (int fd = 0; fd < 4096; ++fd)
        if (f(fd))
            break;
}

#endif

} // namespace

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

#if defined(_WIN32)

// Shutting a socket down does not wake the worker waiting on it (an idle
// keep-alive connection, a send to a client that reads nothing), neither on
// Windows nor under Wine: only closing the handle does. So each connection is
// shut down first, which lets a client hang up and its worker end on its own,
// and closed on a later call if it is still there. The worker then closes that
// handle value once more; stop() is the only caller, when nothing of the
// double makes new sockets.
void shutdownAll(const std::string &localIp, int localPort)
{
    struct Seen
    {
        int fd;
        int localPort;
        int remotePort;
        std::string remoteIp;
        bool operator==(const Seen &o) const = default;
    };
    static std::mutex mutex;
    static std::vector<Seen> shutDown;  // by an earlier call
    std::lock_guard lock(mutex);
    std::vector<Seen> still;
    forEachFd([&](int fd) {
        std::string ip;
        int port = 0;
        // Only connected sockets have a peer; that leaves out the listening socket.
        if (!addressOf(fd, false, ip, port) || port != localPort || ip != localIp || !addressOf(fd, true, ip, port))
            return false;
        const Seen seen{fd, localPort, port, ip};
        if (std::find(shutDown.begin(), shutDown.end(), seen) != shutDown.end()) {
            ::closesocket(socketOf(fd));
        } else {
            ::shutdown(socketOf(fd), SD_BOTH);
            still.push_back(seen);
        }
        return false;
    });
    // The other listeners' entries stay; this one's are the connections just shut down.
    std::erase_if(shutDown, [localPort](const Seen &s) { return s.localPort == localPort; });
    shutDown.insert(shutDown.end(), still.begin(), still.end());
}

#else

void shutdownAll(const std::string &localIp, int localPort)
{
    forEachFd([&](int fd) {
        std::string ip;
        int port = 0;
        // Only connected sockets have a peer; that leaves out the listening socket.
        if (addressOf(fd, false, ip, port) && port == localPort && ip == localIp
            && addressOf(fd, true, ip, port))
            ::shutdown(fd, SHUT_RDWR);
        return false;
    });
}

#endif

void abort(int fd)
{
    if (fd < 0)
        return;
    linger l{1, 0};
#if defined(_WIN32)
    ::setsockopt(socketOf(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
    ::shutdown(socketOf(fd), SD_BOTH);
#else
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::shutdown(fd, SHUT_RDWR);
#endif
}

bool peerClosed(int fd)
{
    if (fd < 0)
        return false;
#if defined(_WIN32)
    WSAPOLLFD p{socketOf(fd), POLLRDNORM, 0};
    if (::WSAPoll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    // Readable: either a request more, or the end. Peeking cannot block here.
    char c;
    const int n = ::recv(socketOf(fd), &c, 1, MSG_PEEK);
    return n == 0 || (n == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK);
#else
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    char c;
    ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0;
#endif
}

} // namespace vexto::demo::connections
