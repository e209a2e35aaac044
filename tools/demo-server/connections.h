#pragma once

#include <string>

namespace vexto::demo::connections {

// cpp-httplib hides a connection's socket from handlers and keeps idle
// keep-alive connections open for seconds after stop(). These helpers find
// the server side sockets by their addresses so the double can drop one
// connection on purpose and close all of them when it stops.

// The accepted socket with this local and remote address, or -1.
int find(const std::string &localIp, int localPort, const std::string &remoteIp, int remotePort);

// Shuts down every accepted connection of the listener at ip:port.
void shutdownAll(const std::string &ip, int port);

// Ends the connection at once, with a reset rather than an orderly close.
void abort(int fd);

// True when the peer has closed its side (nothing more will come from it).
bool peerClosed(int fd);

} // namespace vexto::demo::connections
