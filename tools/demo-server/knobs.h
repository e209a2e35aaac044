#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vexto::demo {

// The double's listeners, one per outside service.
enum class Listener { Web, Stream, Tmdb, Charts, Subtitles };
inline constexpr Listener kListeners[] = {Listener::Web, Listener::Stream, Listener::Tmdb,
                                          Listener::Charts, Listener::Subtitles};

// "web", "stream", "tmdb", "charts", "subtitles"
const char *listenerName(Listener l);
std::optional<Listener> listenerFromName(const std::string &name);

// A body the double sends in place of its real answer, as a broken or hostile
// service would: an HTML error page with status 200, the real body cut in
// half, the real JSON with every value of another type, or the real JSON with
// each outermost array grown to kHugeArrayItems items (text bodies repeated to
// a similar size).
enum class Garbage { None, Html, Truncated, WrongTypes, HugeArrays };
inline constexpr std::size_t kHugeArrayItems = 50000;

// "", "html", "truncated", "wrong-types", "huge-arrays"
const char *garbageName(Garbage g);
std::optional<Garbage> garbageFromName(const std::string &name);

// The garbled form of a real answer body (Html gives the page itself).
std::string garble(Garbage g, const std::string &body, const std::string &contentType);

// What the double does to requests whose path starts with `prefix`.
struct Rule {
    std::string prefix;
    std::optional<Listener> listener;  // empty: every listener
    std::chrono::milliseconds latency{0};
    int status = 0;     // forced answer status, 0: answer normally
    bool stall = false; // hold the connection without answering until released or stopped
    bool drop = false;  // close the connection without answering
    Garbage garbage = Garbage::None;

    bool empty() const
    {
        return latency.count() == 0 && status == 0 && !stall && !drop && garbage == Garbage::None;
    }
};

// The verdict for one request: the global latency plus the longest matching rule.
struct Effect {
    std::chrono::milliseconds latency{0};
    int status = 0;
    bool stall = false;
    bool drop = false;
    Garbage garbage = Garbage::None;
};

// Run-time knobs shared by every listener. Thread-safe: tests and the control
// route change them while requests are being answered.
//
// JSON form (POST /__demo/knobs, GET /__demo/knobs):
//   {"reset": true, "latencyMs": 150,
//    "rules": [{"prefix": "/3/", "listener": "tmdb", "latencyMs": 0, "status": 500,
//               "stall": false, "drop": false, "garbage": "truncated"}]}
// "reset" clears everything first; each rule replaces the rule with the same
// prefix and listener, and a rule with no effect removes it.
class Knobs {
public:
    void setLatency(std::chrono::milliseconds all);
    std::chrono::milliseconds latency() const;

    // Each of these changes one field of the rule for (prefix, listener), creating it.
    void setLatency(const std::string &prefix, std::chrono::milliseconds ms,
                    std::optional<Listener> listener = {});
    void setError(const std::string &prefix, int status, std::optional<Listener> listener = {});
    void setStall(const std::string &prefix, bool on = true, std::optional<Listener> listener = {});
    void setDrop(const std::string &prefix, bool on = true, std::optional<Listener> listener = {});
    void setGarbage(const std::string &prefix, Garbage g, std::optional<Listener> listener = {});

    void setRule(Rule rule);  // replaces; an empty rule removes
    void removeRule(const std::string &prefix, std::optional<Listener> listener = {});
    std::vector<Rule> rules() const;
    void reset();

    Effect match(Listener listener, const std::string &path) const;

    // Throws std::invalid_argument on a malformed object; nothing is changed then.
    void apply(const nlohmann::ordered_json &change);
    nlohmann::ordered_json toJson() const;

private:
    template <class F> void edit(const std::string &prefix, std::optional<Listener> listener, F f);

    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_latency{0};
    std::vector<Rule> m_rules;
};

} // namespace vexto::demo
