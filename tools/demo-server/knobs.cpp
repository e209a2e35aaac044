/*
 * Holds rules that tell a server how to misbehave for a listener and path prefix, and damages
 * response bodies on demand. Rules arrive through the setters or as JSON through apply, and the
 * rule changes go through edit, which keeps one rule for each pair of prefix and listener. For a
 * request, match picks the best rule and returns an Effect; it only reports, and garble is the
 * separate step that alters a body. The rules and the general latency share one mutex, and readers
 * get copies.
 */
#include "knobs.h"

#include <algorithm>
#include <stdexcept>

namespace vexto::demo {

// These names are also the JSON vocabulary: listenerFromName compares against them and toJson
// writes them, so renaming one changes what apply accepts.
const char *listenerName(Listener l)
{
    switch (l) {
    case Listener::Web: return "web";
    case Listener::Stream: return "stream";
    case Listener::Tmdb: return "tmdb";
    case Listener::Charts: return "charts";
    case Listener::Subtitles: return "subtitles";
    }
    return "?";
}

// Compares exactly, including case, and finds only listeners contained in kListeners.
std::optional<Listener> listenerFromName(const std::string &name)
{
    for (Listener l : kListeners)
        if (name == listenerName(l))
            return l;
    return std::nullopt;
}

const char *garbageName(Garbage g)
{
    switch (g) {
    case Garbage::None: return "";
    case Garbage::Html: return "html";
    case Garbage::Truncated: return "truncated";
    case Garbage::WrongTypes: return "wrong-types";
    case Garbage::HugeArrays: return "huge-arrays";
    }
    return "";
}

std::optional<Garbage> garbageFromName(const std::string &name)
{
    // The list is written out by hand, so a new kind must be added here as well as in garbageName
    // before JSON can select it.
    for (Garbage g : {Garbage::None, Garbage::Html, Garbage::Truncated, Garbage::WrongTypes, Garbage::HugeArrays})
        if (name == garbageName(g))
            return g;
    return std::nullopt;
}

namespace {

// Every value becomes one of another type; arrays stay arrays so that the
// items themselves arrive with the wrong types.
nlohmann::ordered_json wrongTypes(const nlohmann::ordered_json &v)
{
    switch (v.type()) {
    case nlohmann::ordered_json::value_t::object: {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto &[k, item] : v.items())
            out[k] = wrongTypes(item);
        return out;
    }
    case nlohmann::ordered_json::value_t::array: {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto &item : v)
            out.push_back(wrongTypes(item));
        return out;
    }
    case nlohmann::ordered_json::value_t::string: return 12345;
    case nlohmann::ordered_json::value_t::boolean: return "yes";
    case nlohmann::ordered_json::value_t::null: return nlohmann::ordered_json::array();
    // Takes the number kinds: signed, unsigned and floating point.
    default: return nlohmann::ordered_json::object({{"value", "not a number"}});
    }
}

// Repeats the items of an array in turn until it holds kHugeArrayItems, working in place. It
// descends through objects but not into the items of an array, so nested arrays do not multiply
// the size. An array already that long is left as it is.
void growArrays(nlohmann::ordered_json &v)
{
    if (v.is_array()) {
        // An empty array has nothing to repeat, and i % n below would divide by zero, so it gets
        // one empty object first.
        if (v.empty())
            v.push_back(nlohmann::ordered_json::object());
        const std::size_t n = v.size();
        // Reserving once avoids repeated reallocation while the array is filled from its own
        // items.
        v.get_ref<nlohmann::ordered_json::array_t &>().reserve(kHugeArrayItems);
        for (std::size_t i = n; i < kHugeArrayItems; ++i)
            v.push_back(v[i % n]);
    } else if (v.is_object()) {
        for (auto &[k, item] : v.items())
            growArrays(item);
    }
}

} // namespace

// Returns a damaged copy of the body. The content type matters only when huge arrays are asked for
// and the body is not JSON.
std::string garble(Garbage g, const std::string &body, const std::string &contentType)
{
    switch (g) {
    case Garbage::None: return body;
    case Garbage::Html:
        return "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>"
               "<body><h1>Bad Gateway</h1><p>The upstream server sent an invalid response.</p></body></html>\n";
    // Cuts at half the byte count, rounded down, wherever that falls in the content; a body of one
    // byte becomes empty.
    case Garbage::Truncated: return body.substr(0, body.size() / 2);
    case Garbage::WrongTypes:
    case Garbage::HugeArrays: {
        // With exceptions turned off, a body that is not JSON comes back as a discarded value
        // instead of throwing.
        auto json = nlohmann::ordered_json::parse(body, nullptr, false);
        if (json.is_discarded()) {
            if (g == Garbage::WrongTypes)
                return "{\"results\": 7}";
            // A playlist or another text: the same lines again and again.
            if (body.empty() || contentType.rfind("image/", 0) == 0)
                return body;
            std::string out;
            // The body cannot be empty here, or the loop would never end. Whole copies are added,
            // so a body of 3 MiB stops at 9 MiB.
            while (out.size() < 8u * 1024 * 1024)
                out += body;
            return out;
        }
        if (g == Garbage::WrongTypes)
            return wrongTypes(json).dump();
        growArrays(json);
        return json.dump();
    }
    }
    return body;
}

// Finds the rule with exactly this prefix and listener, or adds one, lets f change it and erases
// it if nothing is left in it. All of this happens under one lock, so match cannot see a half-made
// rule. Since f runs with the lock held, it must not call other Knobs methods.
template <class F>
void Knobs::edit(const std::string &prefix, std::optional<Listener> listener, F f)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_rules.begin(), m_rules.end(), [&](const Rule &r) {
        return r.prefix == prefix && r.listener == listener;
    });
    if (it == m_rules.end()) {
        Rule r;
        r.prefix = prefix;
        r.listener = listener;
        m_rules.push_back(r);
        // The push_back invalidates the earlier iterator, so it is fetched again.
        it = std::prev(m_rules.end());
    }
    f(*it);
    if (it->empty())
        m_rules.erase(it);
}

// Sets the general delay, which match adds to that of the chosen rule. Negative values become
// zero.
void Knobs::setLatency(std::chrono::milliseconds all)
{
    std::lock_guard lock(m_mutex);
    m_latency = std::max(all, std::chrono::milliseconds(0));
}

std::chrono::milliseconds Knobs::latency() const
{
    std::lock_guard lock(m_mutex);
    return m_latency;
}

void Knobs::setLatency(const std::string &prefix, std::chrono::milliseconds ms,
                       std::optional<Listener> listener)
{
    edit(prefix, listener, [&](Rule &r) { r.latency = std::max(ms, std::chrono::milliseconds(0)); });
}

// Stores the status unchecked; the range check in ruleFromJson covers only rules that come from
// JSON.
void Knobs::setError(const std::string &prefix, int status, std::optional<Listener> listener)
{
    edit(prefix, listener, [&](Rule &r) { r.status = status; });
}

void Knobs::setStall(const std::string &prefix, bool on, std::optional<Listener> listener)
{
    edit(prefix, listener, [&](Rule &r) { r.stall = on; });
}

void Knobs::setDrop(const std::string &prefix, bool on, std::optional<Listener> listener)
{
    edit(prefix, listener, [&](Rule &r) { r.drop = on; });
}

void Knobs::setGarbage(const std::string &prefix, Garbage g, std::optional<Listener> listener)
{
    edit(prefix, listener, [&](Rule &r) { r.garbage = g; });
}

// Replaces the whole rule, so fields left at their defaults undo earlier settings, unlike the
// setters above, which change one field each.
void Knobs::setRule(Rule rule)
{
    edit(rule.prefix, rule.listener, [&](Rule &r) { r = rule; });
}

void Knobs::removeRule(const std::string &prefix, std::optional<Listener> listener)
{
    // Resets all but the identity, after which edit finds the rule empty and erases it. A rule
    // that did not exist is added and erased again under the same lock. The initialiser is
    // positional, so prefix and listener must stay the first two fields of Rule.
    edit(prefix, listener, [](Rule &r) { r = Rule{r.prefix, r.listener}; });
}

std::vector<Rule> Knobs::rules() const
{
    std::lock_guard lock(m_mutex);
    return m_rules;
}

void Knobs::reset()
{
    std::lock_guard lock(m_mutex);
    m_latency = std::chrono::milliseconds(0);
    m_rules.clear();
}

Effect Knobs::match(Listener listener, const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    Effect e;
    e.latency = m_latency;
    const Rule *best = nullptr;
    for (const Rule &r : m_rules) {
        if (r.listener && *r.listener != listener)
            continue;
        // A plain text comparison with no regard for path segments: "/img" also matches "/images"
        // only if the letters agree, which they do not, but it does match "/img2".
        if (path.compare(0, r.prefix.size(), r.prefix) != 0)
            continue;
        // Longest prefix wins; at equal length a rule aimed at this listener wins.
        if (!best || r.prefix.size() > best->prefix.size()
            || (r.prefix.size() == best->prefix.size() && r.listener && !best->listener))
            best = &r;
    }
    if (best) {
        // Latencies add up: a general 100 ms and a rule of 250 ms give 350 ms. The other fields
        // come from the winning rule alone; shorter matching rules contribute nothing.
        e.latency += best->latency;
        e.status = best->status;
        e.stall = best->stall;
        e.drop = best->drop;
        e.garbage = best->garbage;
    }
    return e;
}

namespace {

// Builds a rule from one JSON object and throws std::invalid_argument at the first bad field.
// Absent keys keep the Rule defaults, and unknown keys are ignored.
Rule ruleFromJson(const nlohmann::ordered_json &j)
{
    if (!j.is_object())
        throw std::invalid_argument("a rule must be an object");
    Rule r;
    auto prefix = j.find("prefix");
    if (prefix == j.end() || !prefix->is_string() || prefix->get<std::string>().empty()
        || prefix->get<std::string>().front() != '/')
        throw std::invalid_argument("a rule needs a \"prefix\" starting with /");
    r.prefix = prefix->get<std::string>();
    // A missing or null listener leaves the rule applying to all listeners.
    if (auto it = j.find("listener"); it != j.end() && !it->is_null()) {
        if (!it->is_string() || !listenerFromName(it->get<std::string>()))
            throw std::invalid_argument("unknown listener");
        r.listener = listenerFromName(it->get<std::string>());
    }
    if (auto it = j.find("latencyMs"); it != j.end()) {
        if (!it->is_number_integer() || it->get<long long>() < 0)
            throw std::invalid_argument("\"latencyMs\" must be a non-negative integer");
        r.latency = std::chrono::milliseconds(it->get<long long>());
    }
    if (auto it = j.find("status"); it != j.end()) {
        if (!it->is_number_integer())
            throw std::invalid_argument("\"status\" must be an integer");
        int s = it->get<int>();
        // Accepts 0 and 100 to 599, so 99 and 600 both throw.
        if (s != 0 && (s < 100 || s > 599))
            throw std::invalid_argument("\"status\" must be 0 or an HTTP status");
        r.status = s;
    }
    // Pairs each key with a pointer to its member, so both flags share one check.
    for (auto [key, field] : {std::pair{"stall", &Rule::stall}, std::pair{"drop", &Rule::drop}}) {
        if (auto it = j.find(key); it != j.end()) {
            if (!it->is_boolean())
                throw std::invalid_argument(std::string("\"") + key + "\" must be a boolean");
            r.*field = it->get<bool>();
        }
    }
    if (auto it = j.find("garbage"); it != j.end()) {
        if (!it->is_string() || !garbageFromName(it->get<std::string>()))
            throw std::invalid_argument("\"garbage\" must be \"\", \"html\", \"truncated\", \"wrong-types\" or \"huge-arrays\"");
        r.garbage = *garbageFromName(it->get<std::string>());
    }
    return r;
}

} // namespace

// Reads the change into local values first, so an invalid part throws before any of it takes
// effect.
void Knobs::apply(const nlohmann::ordered_json &change)
{
    if (!change.is_object())
        throw std::invalid_argument("knobs must be a JSON object");
    // Validate everything before touching anything.
    bool reset = false;
    if (auto it = change.find("reset"); it != change.end()) {
        if (!it->is_boolean())
            throw std::invalid_argument("\"reset\" must be a boolean");
        reset = it->get<bool>();
    }
    // Stays empty when the key is absent, which keeps the current latency; an explicit 0 clears
    // it.
    std::optional<std::chrono::milliseconds> latency;
    if (auto it = change.find("latencyMs"); it != change.end()) {
        if (!it->is_number_integer() || it->get<long long>() < 0)
            throw std::invalid_argument("\"latencyMs\" must be a non-negative integer");
        latency = std::chrono::milliseconds(it->get<long long>());
    }
    std::vector<Rule> rules;
    if (auto it = change.find("rules"); it != change.end()) {
        if (!it->is_array())
            throw std::invalid_argument("\"rules\" must be an array");
        for (const auto &r : *it)
            rules.push_back(ruleFromJson(r));
    }

    // Reset comes first, so a change with both a reset and rules ends up with just the new rules.
    // The local flag hides the method, hence this->. Each step locks separately, so a concurrent
    // match may see a state in between.
    if (reset)
        this->reset();
    if (latency)
        setLatency(*latency);
    // Applied in array order: a later rule with the same prefix and listener replaces an earlier
    // one.
    for (Rule &r : rules)
        setRule(std::move(r));
}

// Writes the same keys that apply reads, taken under one lock so that latency and rules belong
// together.
nlohmann::ordered_json Knobs::toJson() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::ordered_json j;
    j["latencyMs"] = m_latency.count();
    j["rules"] = nlohmann::ordered_json::array();
    for (const Rule &r : m_rules) {
        nlohmann::ordered_json o;
        o["prefix"] = r.prefix;
        // Left out for a rule that covers all listeners, which ruleFromJson reads back the same
        // way.
        if (r.listener)
            o["listener"] = listenerName(*r.listener);
        o["latencyMs"] = r.latency.count();
        o["status"] = r.status;
        o["stall"] = r.stall;
        o["drop"] = r.drop;
        o["garbage"] = garbageName(r.garbage);
        j["rules"].push_back(std::move(o));
    }
    return j;
}

} // namespace vexto::demo
