// Control routes of the double itself, under /__demo/. The knobs never apply
// to them, so a test can always reach them to undo what it set.
#include "demo_server.h"
#include "services.h"

namespace vexto::demo {
namespace {

void answerJson(httplib::Response &res, const nlohmann::ordered_json &j, int status = 200)
{
    res.status = status;
    res.set_content(j.dump(), "application/json");
}

} // namespace

void addControlRoutes(DemoServer &server)
{
    for (Listener l : kListeners) {
        server.listener(l).Get("/__demo/health", [&server, l](const httplib::Request &,
                                                              httplib::Response &res) {
            nlohmann::ordered_json j;
            j["ok"] = true;
            j["listener"] = listenerName(l);
            nlohmann::ordered_json origins;
            for (Listener o : kListeners)
                origins[listenerName(o)] = server.origin(o);
            j["origins"] = std::move(origins);
            j["media"] = server.hasMedia();
            answerJson(res, j);
        });
    }

    httplib::Server &web = server.listener(Listener::Web);
    web.Get("/__demo/knobs", [&server](const httplib::Request &, httplib::Response &res) {
        answerJson(res, server.knobs().toJson());
    });
    web.Post("/__demo/knobs", [&server](const httplib::Request &req, httplib::Response &res) {
        try {
            server.knobs().apply(nlohmann::ordered_json::parse(req.body));
        } catch (const std::exception &e) {
            answerJson(res, {{"error", e.what()}}, 400);
            return;
        }
        answerJson(res, server.knobs().toJson());
    });
}

} // namespace vexto::demo
