#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace vexto::demo {

class DemoServer;

// A JSON answer with the given status.
void answerJson(httplib::Response &res, int status, const nlohmann::ordered_json &body);

// A service's own control route on a listener: GET answers state(), POST
// hands the JSON body to apply() (which throws on a bad change) and answers
// the new state, or 400 with the error and nothing changed.
void addServiceControl(httplib::Server &listener, const std::string &path,
                       std::function<void(const nlohmann::ordered_json &change)> apply,
                       std::function<nlohmann::ordered_json()> state);

// The change of a control route that only knows {"reset": true|false}:
// whether to reset; throws on anything else.
bool resetRequested(const nlohmann::ordered_json &change);

// One function per outside service, each in its own service_*.cpp, adding the
// service's routes to the listener it lives on (DemoServer::listener()).
// A new service adds its function here and a line to registerServices().
// State a service keeps (sessions, pairing codes) belongs in a shared_ptr its
// handlers capture, so it lives exactly as long as the DemoServer.
void addControlRoutes(DemoServer &server);  // /__demo/ on every listener
void addMediaRoutes(DemoServer &server);    // stream host: /media/
void addBackendRoutes(DemoServer &server);  // web: /wp-json/vexto/v1/ account backend, /pair/
void addUpdateRoutes(DemoServer &server);   // web: /downloads/ the installer and its signature
void addSourceRoutes(DemoServer &server);   // web: my-source and source/; stream: /addon/ (service_sources.h)
void addTmdbRoutes(DemoServer &server);     // tmdb: /3/ the catalogue (catalogue.h), /t/p/ its images
void addChartRoutes(DemoServer &server);    // charts: /graphql the top-10 charts, /images/ their posters
void addSubtitleRoutes(DemoServer &server); // subtitles: /subtitles/ the OpenSubtitles-style addon, /files/ its SRTs
void addEpgRoutes(DemoServer &server);      // web: /demo/epg* the demo channels' programme guides (XMLTV)
// The account's own guide, which the sources' routes answer below its source
// directory once their checks pass (service_epg.cpp).
std::string accountGuideXml(const DemoServer &server);

// cpp-httplib answers a Range reaching past the end with a Content-Range (and,
// for a content provider, a Content-Length) that reaches past it too; this
// cuts them back to the content on every 206 answer of the listener.
void keepRangesInBounds(httplib::Server &listener);

// Called once by DemoServer::start() before the listeners bind.
void registerServices(DemoServer &server);

} // namespace vexto::demo
