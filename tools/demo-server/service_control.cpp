// Control routes of the double itself, under /__demo/. The knobs never apply
// to them, so a test can always reach them to undo what it set.
#include "demo_server.h"
#include "services.h"

#include <stdexcept>

namespace vexto::demo {

// dump() throws when a string in the body is not valid UTF-8, so callers must pass UTF-8 text.
void answerJson(httplib::Response &res, int status, const nlohmann::ordered_json &body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=UTF-8");
}

// Rejects by throwing std::invalid_argument, which addServiceControl turns into a 400 when this
// runs inside its apply callback. An empty object passes and means no reset.
bool resetRequested(const nlohmann::ordered_json &change)
{
    if (!change.is_object())
        throw std::invalid_argument("expected a JSON object");
    for (auto it = change.begin(); it != change.end(); ++it) {
        if (it.key() != "reset")
            throw std::invalid_argument("unknown setting " + it.key());
        if (!it.value().is_boolean())
            throw std::invalid_argument("reset must be a boolean");
    }
    return change.value("reset", false);
}

// Both callbacks are copied into the handlers and run on the listener's worker threads, so they do
// their own locking and whatever they capture by reference must outlive the listener.
void addServiceControl(httplib::Server &listener, const std::string &path,
                       std::function<void(const nlohmann::ordered_json &change)> apply,
                       std::function<nlohmann::ordered_json()> state)
{
    listener.Get(path, [state](const httplib::Request &, httplib::Response &res) { answerJson(res, 200, state()); });
    listener.Post(path, [apply, state](const httplib::Request &req, httplib::Response &res) {
        try {
            // Malformed JSON throws here and ends in the same 400 as a setting that apply refuses.
            apply(nlohmann::ordered_json::parse(req.body));
        } catch (const std::exception &e) {
            return answerJson(res, 400, nlohmann::ordered_json{{"error", e.what()}});
        }
        // The state is read after the change, so a caller sees the result of its POST without a
        // second request.
        answerJson(res, 200, state());
    });
}

void addControlRoutes(DemoServer &server)
{
    for (Listener l : kListeners) {
        // The loop variable is captured by value because the handler runs long after the loop has
        // ended.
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
            answerJson(res, 200, j);
        });
    }

    httplib::Server &web = server.listener(Listener::Web);
    addServiceControl(
        web, "/__demo/knobs", [&server](const nlohmann::ordered_json &change) { server.knobs().apply(change); },
        [&server] { return server.knobs().toJson(); });
}

} // namespace vexto::demo
