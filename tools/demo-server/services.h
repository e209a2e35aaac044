#pragma once

namespace vexto::demo {

class DemoServer;

// One function per outside service, each in its own service_*.cpp, adding the
// service's routes to the listener it lives on (DemoServer::listener()).
// A new service adds its function here and a line to registerServices().
// State a service keeps (sessions, pairing codes) belongs in a shared_ptr its
// handlers capture, so it lives exactly as long as the DemoServer.
void addControlRoutes(DemoServer &server);  // /__demo/ on every listener
void addMediaRoutes(DemoServer &server);    // stream host: /media/
void addBackendRoutes(DemoServer &server);  // web: /wp-json/vexto/v1/ account backend, /pair/
void addUpdateRoutes(DemoServer &server);   // web: /downloads/ the installer and its signature

// Called once by DemoServer::start() before the listeners bind.
void registerServices(DemoServer &server);

} // namespace vexto::demo
