// The service's account backend under /wp-json/vexto/v1/ on the web host:
// password sign-in with one demo account, sign-out, device pairing with an
// approval page for a browser, the Windows update check and the website's
// home page.
#include "service_backend.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_server.h"
#include "services.h"

namespace vexto::demo {
namespace {

using Json = nlohmann::ordered_json;
using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char *kRest = "/wp-json/vexto/v1/";

// What a test can change through the control route. A default-constructed Config is also the state
// that "reset" returns to, so the defaults here are the double's normal behaviour.
struct Config {
    milliseconds pairLifetime{5 * 60 * 1000};
    // In seconds, and only reported to the device as "interval"; tv/status answers however often
    // it is asked.
    int pairInterval = 3;
    int maxLoginAttempts = 5;
    milliseconds lockout{15 * 60 * 1000};
    // Kept as JSON rather than int, like latestBuild, because the control route stores whatever
    // value it is given and the update answer repeats it unchanged, even a text or null.
    Json minSupportedBuild = 1;
    std::string latestVersion = "0.1.0";
    Json latestBuild = 1;
    std::string updateTitle = "Update required";
    std::string updateMessage =
        "This version of Vexto Dazir is no longer supported. Install the new version to continue.";
    std::string downloadUrl;  // empty: the web origin's /downloads/Vexto-Dazir-Setup.exe
};

// A code starts Pending. The approval page makes it Approved, and the device's next tv/status
// makes that Used. A Pending code becomes Expired when its time is up or when the page's expire
// button is pressed. Used and Expired are final.
enum class CodeState { Pending, Approved, Used, Expired };

// These names appear in the control route's state; the "?" is reached only by a value outside the
// enum.
const char *stateName(CodeState s)
{
    switch (s) {
    case CodeState::Pending: return "pending";
    case CodeState::Approved: return "approved";
    case CodeState::Used: return "used";
    case CodeState::Expired: return "expired";
    }
    return "?";
}

// One pairing attempt, known by two keys: the device polls with the long deviceCode, and the
// person types the short userCode into the approval page.
struct PairCode {
    std::string deviceCode;
    std::string userCode;
    std::string deviceId;
    std::string deviceName;
    // Decides when tv/start forgets the code, whatever its state; `expires` decides only whether a
    // pending code can still be approved.
    SteadyClock::time_point created;
    SteadyClock::time_point expires;
    CodeState state = CodeState::Pending;
    // Stays filled after the code is Used, but tv/status sends it only while the state is
    // Approved.
    std::string token;  // once approved
};

// Sign-in failures for one address. An entry is made for any address tried, not just the demo
// account's.
struct Attempts {
    int failures = 0;
    // The zero time lies in the past, so a new entry is not locked.
    SteadyClock::time_point lockedUntil{};
};

// Everything the backend remembers; handlers run on several threads at once.
struct Backend {
    // Guards every field below. The helpers that take a Backend do not lock it themselves: their
    // callers must already hold this, and it is not recursive.
    std::mutex mutex;
    Config config;
    std::map<std::string, DemoSession> sessions;  // by token
    std::vector<PairCode> codes;
    std::map<std::string, Attempts> attempts;      // by lower-cased e-mail
    std::map<std::string, int> requests;           // by endpoint
    std::string updateChannel;                     // "channel" of the last update check

    // Clears field by field because the mutex cannot be assigned and is held by the caller at this
    // moment.
    void reset()
    {
        config = {};
        sessions.clear();
        codes.clear();
        attempts.clear();
        requests.clear();
        updateChannel.clear();
    }

    // A code past its lifetime expires, unless it was approved in time.
    PairCode *findCode(const std::string &key, bool byUserCode)
    {
        // Expiry has no timer: a code's state is corrected only when it is looked up here, so read
        // a state after findCode(), not straight from `codes`.
        const auto now = SteadyClock::now();
        for (PairCode &c : codes) {
            if ((byUserCode ? c.userCode : c.deviceCode) != key)
                continue;
            // Only Pending changes. A code approved at 4:59 of a 5:00 lifetime can still be
            // collected by the device at 5:10.
            if (c.state == CodeState::Pending && now >= c.expires)
                c.state = CodeState::Expired;
            // Points into the vector, so it is valid only until a code is added or erased and only
            // while the mutex is held.
            return &c;
        }
        return nullptr;
    }
};

// Backends by the double they belong to, for sessionForRequest().
std::mutex g_registryMutex;
// The pointer is just a key and is not followed. The weak_ptr keeps the registry from prolonging a
// backend's life; the route handlers own it.
std::map<const DemoServer *, std::weak_ptr<Backend>> g_registry;

// The alphabet must not be empty: size() - 1 would wrap around and the index would run past the
// end. The distribution includes both ends, hence the minus one.
std::string randomText(size_t n, std::string_view alphabet)
{
    std::random_device source;
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out += alphabet[pick(source)];
    return out;
}

constexpr std::string_view kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// No 0/O or 1/I: the user reads the code off a screen.
constexpr std::string_view kUserCodeLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// The characters go through unsigned char because isspace() is undefined for negative values,
// which UTF-8 bytes can be. In an all-blank text the first erase removes everything and the second
// has nothing to do.
std::string trim(std::string s)
{
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    return s;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "abcd efgh", "ABCDEFGH" and "ABCD-EFGH" all name the same code.
std::string normalUserCode(const std::string &typed)
{
    // Separators are dropped and letters raised, then the hyphen is put back: "abcd efgh" becomes
    // ABCDEFGH and then ABCD-EFGH. Any other length is returned without a hyphen, so it matches no
    // issued code, since those all have one.
    std::string letters;
    for (unsigned char c : typed)
        if (std::isalnum(c))
            letters += char(std::toupper(c));
    return letters.size() == 8 ? letters.substr(0, 4) + "-" + letters.substr(4) : letters;
}

// Both kinds of quotes are replaced too, so the result also fits inside an attribute value. UTF-8
// bytes pass through unchanged.
std::string htmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

Json bodyObject(const httplib::Request &req)
{
    // With exceptions off, a malformed body gives a discarded value, which is not an object.
    // Handlers then see an empty object and answer with their own missing-field refusal.
    Json j = Json::parse(req.body, nullptr, false);
    return j.is_object() ? j : Json::object();
}

// A missing member and one of another type both read as empty, so {"email": 5} is treated like no
// e-mail at all.
std::string textMember(const Json &o, const char *key)
{
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string bearerToken(const httplib::Request &req)
{
    // The header is trimmed first, so "Bearer " with nothing behind it shrinks to six characters,
    // fails the length test and gives an empty token. The scheme name is compared
    // case-sensitively.
    const std::string h = trim(req.get_header_value("Authorization"));
    constexpr std::string_view prefix = "Bearer ";
    return h.size() > prefix.size() && h.compare(0, prefix.size(), prefix) == 0 ? trim(h.substr(prefix.size())) : "";
}

// The form field, whether it came in the query or in a form-encoded body.
std::string formField(const httplib::Request &req, const char *name)
{
    if (req.has_param(name))
        return req.get_param_value(name);
    // Reached when the library has not put the field among the parameters; the raw body is then
    // read as form text whatever its content type. An absent field gives an empty text.
    httplib::Params params;
    httplib::detail::parse_query_text(req.body, params);
    auto it = params.find(name);
    return it != params.end() ? it->second : std::string();
}


// The common shape of every JSON error here: `code` is for the program, `message` for the user.
// The HTTP status is chosen separately by the caller.
Json refusal(const char *code, const char *message)
{
    return Json{{"ok", false}, {"code", code}, {"message", message}};
}

// Password sign-in and pairing both end in the one demo account, so they share this object.
Json userJson()
{
    return Json{{"id", kDemoAccountId}, {"name", kDemoName}, {"email", kDemoEmail}};
}

// Needs the mutex held. Earlier sessions of the same device are left alone, so signing in twice
// leaves two valid tokens.
std::string openSession(Backend &b, const std::string &deviceId)
{
    std::string token = "vxt_" + randomText(40, kAlnum);
    b.sessions[token] = DemoSession{kDemoAccountId, kDemoName, kDemoEmail, deviceId};
    return token;
}

long long secondsLeft(const PairCode &c)
{
    // The cast drops the fraction, so a code just made with a lifetime of 300 s usually reports
    // 299. Past the deadline the value would be negative and is raised to 0.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(c.expires - SteadyClock::now()).count();
    return std::max<long long>(left, 0);
}

// ---- the approval page -----------------------------------------------------

std::string page(const std::string &title, const std::string &content)
{
    // The title is escaped here, but `content` is inserted as it is because it carries markup;
    // callers must escape any text from a request before passing it.
    return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + htmlEscape(title) + " - Vexto Dazir</title><style>"
           "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
           "background:#05070d;color:#e8ecf5;font-family:system-ui,sans-serif}"
           "main{max-width:420px;padding:32px;border-radius:18px;background:#111726;text-align:center}"
           ".code{font-size:32px;letter-spacing:6px;font-weight:700;margin:18px 0}"
           "button,input{font-size:16px;padding:12px 20px;border-radius:10px;border:0;margin:6px}"
           ".approve{background:#2f7cff;color:#fff}.expire{background:#2a3142;color:#e8ecf5}"
           ".muted{color:#8b93a7;font-size:14px}</style></head><body><main><h1>"
           + htmlEscape(title) + "</h1>" + content + "</main></body></html>\n";
}

// Submits by GET, so the typed code returns as the "code" query parameter, just as when the
// device's complete verification address is opened.
std::string codeForm()
{
    return std::string("<form method=\"get\" action=\"") + kPairPagePath
           + "\"><input name=\"code\" placeholder=\"ABCD-EFGH\" autocomplete=\"off\">"
             "<button class=\"approve\">Continue</button></form>";
}

// Uses POST, so merely opening a pairing address approves nothing. `action` is joined to
// kPairPagePath without a separator, and only userCode is escaped; the other arguments are
// literals.
std::string codeButton(const char *action, const char *cssClass, const char *label, const std::string &userCode)
{
    return std::string("<form method=\"post\" action=\"") + kPairPagePath + action
           + "\"><input type=\"hidden\" name=\"code\" value=\"" + htmlEscape(userCode) + "\"><button class=\""
           + cssClass + "\">" + label + "</button></form>";
}

void answerPage(httplib::Response &res, int status, const std::string &title, const std::string &content)
{
    res.status = status;
    res.set_content(page(title, content), "text/html; charset=UTF-8");
}

// What the page says about a code that cannot be approved (any more); false
// when the code is pending and can be.
bool answerClosedCode(httplib::Response &res, const PairCode *code, const std::string &typed)
{
    // Shows what the user typed rather than the normalised form, escaped because it comes straight
    // from the request.
    if (!code) {
        answerPage(res, 404, "Unknown code",
                   "<p>There is no pairing code " + htmlEscape(typed) + ".</p>" + codeForm());
        return true;
    }
    switch (code->state) {
    case CodeState::Pending: return false;
    // A second press of Approve ends here, so it gets a friendly page and no second session is
    // opened.
    case CodeState::Approved:
    case CodeState::Used:
        answerPage(res, 200, "Device approved", "<p>This device is already signed in.</p>");
        return true;
    case CodeState::Expired:
        answerPage(res, 410, "Code expired",
                   "<p>This code expired. The device shows a new one.</p>" + codeForm());
        return true;
    }
    return true;
}

// ---- control -----------------------------------------------------------------

milliseconds msMember(const Json &v, const char *name)
{
    // 0 and 250 pass; -1, 2.5 and "250" are refused. The sign is tested only after the type,
    // because get() on a text would throw a different exception.
    if (!v.is_number_integer() || v.get<long long>() < 0)
        throw std::invalid_argument(std::string(name) + " must be a non-negative integer");
    return milliseconds(v.get<long long>());
}

int intMember(const Json &v, const char *name)
{
    // Unlike msMember(), negative numbers are accepted; a maxLoginAttempts of 0 or below turns the
    // lockout off.
    if (!v.is_number_integer())
        throw std::invalid_argument(std::string(name) + " must be an integer");
    return v.get<int>();
}

std::string textValue(const Json &v, const char *name)
{
    if (!v.is_string())
        throw std::invalid_argument(std::string(name) + " must be a text");
    return v.get<std::string>();
}

// All or nothing: the settings are collected in a copy, and the backend is touched only after the
// whole object has been read. A bad key in the middle therefore leaves everything as it was.
void applyControl(Backend &b, const Json &change)
{
    if (!change.is_object())
        throw std::invalid_argument("expected a JSON object");
    // With "reset" the other members build on the defaults, otherwise on the current settings. For
    // example {"reset": true, "lockoutMs": 1000} gives a one-second lockout and the default for
    // everything else, wherever "reset" stands in the object.
    Config c = change.value("reset", false) ? Config{} : b.config;
    for (auto it = change.begin(); it != change.end(); ++it) {
        const std::string &k = it.key();
        const Json &v = it.value();
        if (k == "reset") {
            if (!v.is_boolean())
                throw std::invalid_argument("reset must be a boolean");
        } else if (k == "pairLifetimeMs") {
            c.pairLifetime = msMember(v, "pairLifetimeMs");
        } else if (k == "pairIntervalS") {
            c.pairInterval = intMember(v, "pairIntervalS");
        } else if (k == "maxLoginAttempts") {
            c.maxLoginAttempts = intMember(v, "maxLoginAttempts");
        } else if (k == "lockoutMs") {
            c.lockout = msMember(v, "lockoutMs");
        } else if (k == "minSupportedBuild") {
            // Taken without a type check, so a test can see how the program copes with an odd
            // build number.
            c.minSupportedBuild = v;
        } else if (k == "latestBuild") {
            c.latestBuild = v;
        } else if (k == "latestVersion") {
            c.latestVersion = textValue(v, "latestVersion");
        } else if (k == "updateTitle") {
            c.updateTitle = textValue(v, "updateTitle");
        } else if (k == "updateMessage") {
            c.updateMessage = textValue(v, "updateMessage");
        } else if (k == "downloadUrl") {
            c.downloadUrl = textValue(v, "downloadUrl");
        } else {
            // An unknown key is an error, so a misspelt setting in a test does not pass silently.
            throw std::invalid_argument("unknown setting " + k);
        }
    }
    // Also forgets sessions, codes, failures and counters. It must come before the assignment
    // below, because reset() puts the default settings back and would wipe the new ones.
    if (change.value("reset", false))
        b.reset();
    b.config = std::move(c);
}

// Takes a non-const Backend because looking up a code may change its state.
Json stateJson(Backend &b)
{
    Json config{{"pairLifetimeMs", b.config.pairLifetime.count()},
                {"pairIntervalS", b.config.pairInterval},
                {"maxLoginAttempts", b.config.maxLoginAttempts},
                {"lockoutMs", b.config.lockout.count()},
                {"minSupportedBuild", b.config.minSupportedBuild},
                {"latestVersion", b.config.latestVersion},
                {"latestBuild", b.config.latestBuild},
                {"updateTitle", b.config.updateTitle},
                {"updateMessage", b.config.updateMessage},
                {"downloadUrl", b.config.downloadUrl}};
    Json sessions = Json::array();
    // Shows who is signed in on which device; the tokens, which are the map's keys, are left out.
    for (const auto &[token, s] : b.sessions)
        sessions.push_back({{"account_id", s.accountId}, {"device_id", s.deviceId}});
    Json codes = Json::array();
    for (PairCode &c : b.codes) {
        // The lookup finds this same element, so `c.state` on the next line is already corrected;
        // the returned pointer is not needed. Nothing is added or erased, so the loop stays valid.
        b.findCode(c.deviceCode, false);  // brings the state up to date
        codes.push_back({{"user_code", c.userCode}, {"device_id", c.deviceId}, {"state", stateName(c.state)}});
    }
    Json requests = Json::object();
    for (const auto &[endpoint, n] : b.requests)
        requests[endpoint] = n;
    return Json{{"config", config},
                {"sessions", sessions},
                {"codes", codes},
                {"requests", requests},
                {"updateChannel", b.updateChannel}};
}

} // namespace

// Lets other services check a caller's sign-in. Empty when the double has no live backend, the
// request has no bearer token or the token is unknown, for instance after logout.
std::optional<DemoSession> sessionForRequest(const DemoServer &server, const httplib::Request &req)
{
    std::shared_ptr<Backend> b;
    {
        // The registry lock ends with this block, before the backend's own lock is taken, so the
        // two are not held together and cannot deadlock.
        std::lock_guard lock(g_registryMutex);
        auto it = g_registry.find(&server);
        if (it != g_registry.end())
            b = it->second.lock();
    }
    const std::string token = bearerToken(req);
    if (!b || token.empty())
        return std::nullopt;
    std::lock_guard lock(b->mutex);
    auto it = b->sessions.find(token);
    if (it == b->sessions.end())
        return std::nullopt;
    // Returned as a copy, so the caller may keep using it after the lock is gone, even if the
    // session is removed meanwhile.
    return it->second;
}

// Call before the double starts listening. Each handler holds a shared_ptr to the backend, which
// keeps it alive after this function returns; `server` is captured by reference and must outlive
// the routes.
void addBackendRoutes(DemoServer &server)
{
    auto b = std::make_shared<Backend>();
    {
        std::lock_guard lock(g_registryMutex);
        // Assignment replaces an existing entry, so a new double created at the address of a
        // destroyed one gets its own backend.
        g_registry[&server] = b;
    }
    httplib::Server &web = server.listener(Listener::Web);
    const std::string rest = kRest;

    web.Post(rest + "login", [b](const httplib::Request &req, httplib::Response &res) {
        const Json body = bodyObject(req);
        // Trimmed and lower-cased so that different spellings of an address share one failure
        // counter. The password is compared exactly as sent.
        const std::string email = lower(trim(textMember(body, "email")));
        const std::string password = textMember(body, "password");
        const std::string deviceId = trim(textMember(body, "device_id"));
        std::lock_guard lock(b->mutex);
        // Counted before any check, so refused calls show up in the control state as well.
        ++b->requests["login"];
        if (email.empty() || password.empty())
            return answerJson(res, 400, refusal("vexto_missing_credentials", "Email and password are required."));
        if (deviceId.empty())
            return answerJson(res, 400, refusal("vexto_device_id_missing", "This device could not be identified."));
        const auto now = SteadyClock::now();
        Attempts &a = b->attempts[email];
        // While locked, even the right password is refused, and the attempt does not count as
        // another failure.
        if (now < a.lockedUntil)
            return answerJson(res, 429, refusal("vexto_too_many_logins", "Too many attempts. Wait 15 minutes."));
        if (email != kDemoEmail || password != kDemoPassword) {
            // With the default limit of 5, the fifth wrong attempt still gets 403 but sets the
            // lock, so the sixth gets 429. Clearing the counter gives five fresh attempts once the
            // lock ends.
            if (b->config.maxLoginAttempts > 0 && ++a.failures >= b->config.maxLoginAttempts) {
                a.failures = 0;
                a.lockedUntil = now + b->config.lockout;
            }
            return answerJson(res, 403, refusal("vexto_invalid_credentials", "Incorrect email or password."));
        }
        // A successful sign-in forgets earlier failures, so only failures since the last success
        // add up.
        a = {};
        const std::string token = openSession(*b, deviceId);
        answerJson(res, 200, Json{{"ok", true}, {"token", token}, {"user", userJson()}});
    });

    web.Post(rest + "logout", [b](const httplib::Request &req, httplib::Response &res) {
        const std::string token = bearerToken(req);
        std::lock_guard lock(b->mutex);
        ++b->requests["logout"];
        if (token.empty())
            return answerJson(res, 401, refusal("vexto_missing_token", "Sign in first."));
        // erase() returns how many entries went, so an unknown token is noticed without a separate
        // lookup, and logging out twice gives 401 the second time.
        if (b->sessions.erase(token) == 0)
            return answerJson(res, 401, refusal("vexto_invalid_token", "The session is not valid."));
        answerJson(res, 200, Json{{"ok", true}});
    });

    web.Post(rest + "tv/start", [b, &server](const httplib::Request &req, httplib::Response &res) {
        const Json body = bodyObject(req);
        const std::string deviceId = trim(textMember(body, "device_id"));
        std::lock_guard lock(b->mutex);
        ++b->requests["tv/start"];
        if (deviceId.empty())
            return answerJson(res, 400, refusal("vexto_device_id_missing", "This device could not be identified."));
        const auto now = SteadyClock::now();
        // Forget codes nobody can use any more, so a long demo does not grow.
        std::erase_if(b->codes, [now](const PairCode &c) { return now - c.created > std::chrono::hours(1); });
        PairCode code;
        code.deviceCode = randomText(40, kAlnum);
        // Draws again while a remembered code has the same user code, since the approval page
        // finds a device by that alone. normalUserCode() adds the hyphen, so the stored form
        // equals what a typed code is turned into.
        do {
            code.userCode = normalUserCode(randomText(8, kUserCodeLetters));
        } while (b->findCode(code.userCode, true));
        code.deviceId = deviceId;
        code.deviceName = textMember(body, "device_name");
        code.created = now;
        code.expires = now + b->config.pairLifetime;
        // Stores a copy; the answer below is built from the local `code`.
        b->codes.push_back(code);
        const std::string pageUrl = server.webOrigin() + kPairPagePath;
        answerJson(res, 200,
               Json{{"ok", true},
                    {"device_code", code.deviceCode},
                    {"user_code", code.userCode},
                    {"verification_uri", pageUrl},
                    {"verification_uri_complete", pageUrl + "?code=" + code.userCode},
                    {"interval", b->config.pairInterval},
                    {"expires_in", secondsLeft(code)}});
    });

    web.Post(rest + "tv/status", [b](const httplib::Request &req, httplib::Response &res) {
        const std::string deviceCode = textMember(bodyObject(req), "device_code");
        std::lock_guard lock(b->mutex);
        ++b->requests["tv/status"];
        // An empty device code goes straight to the 404 without a search.
        PairCode *code = deviceCode.empty() ? nullptr : b->findCode(deviceCode, false);
        if (!code)
            return answerJson(res, 404, refusal("vexto_tv_code_invalid", "Unknown sign-in code."));
        switch (code->state) {
        case CodeState::Pending:
            return answerJson(res, 200, Json{{"ok", true}, {"status", "pending"}, {"expires_in", secondsLeft(*code)}});
        // Only the code is used up here; the session behind the token stays valid until logout or
        // a reset. A device that loses this answer has to start pairing again.
        case CodeState::Approved:
            // The token is handed out once; the code is spent afterwards.
            code->state = CodeState::Used;
            return answerJson(res, 200,
                          Json{{"ok", true}, {"status", "approved"}, {"token", code->token}, {"user", userJson()}});
        // The device cannot tell the two apart: both answer 410.
        case CodeState::Used:
        case CodeState::Expired:
            return answerJson(res, 410, refusal("vexto_tv_code_expired", "This code expired."));
        }
    });

    // The pattern accepts the address with or without the final slash.
    web.Get(R"(/pair/?)", [b](const httplib::Request &req, httplib::Response &res) {
        const std::string typed = req.get_param_value("code");
        // A code of blanks only counts as no code and shows the entry form instead of "Unknown
        // code".
        if (trim(typed).empty())
            return answerPage(res, 200, "Pair a device",
                              "<p>Type the code that Vexto Dazir shows.</p>" + codeForm());
        const std::string userCode = normalUserCode(typed);
        std::lock_guard lock(b->mutex);
        const PairCode *code = b->findCode(userCode, true);
        if (answerClosedCode(res, code, typed))
            return;
        // The device name was sent by the device in tv/start, so it is escaped like any other
        // request text; an empty one is shown as "a device".
        answerPage(res, 200, "Pair a device",
                   std::string("<p>Sign in on <b>") + htmlEscape(code->deviceName.empty() ? "a device" : code->deviceName)
                       + "</b> as <b>" + htmlEscape(kDemoName) + "</b> (" + htmlEscape(kDemoEmail) + ")?</p>"
                       + "<p class=\"code\">" + htmlEscape(code->userCode) + "</p>"
                       + codeButton("approve", "approve", "Approve", code->userCode)
                       + codeButton("expire", "expire", "Let expire", code->userCode)
                       + "<p class=\"muted\">The code expires in " + std::to_string(secondsLeft(*code))
                       + " s.</p>");
    });

    web.Post(R"(/pair/approve)", [b](const httplib::Request &req, httplib::Response &res) {
        const std::string typed = formField(req, "code");
        std::lock_guard lock(b->mutex);
        // Lookup, expiry check and approval happen under one lock, so two presses at once cannot
        // both find the code pending.
        PairCode *code = b->findCode(normalUserCode(typed), true);
        if (answerClosedCode(res, code, typed))
            return;
        code->state = CodeState::Approved;
        // The session exists from this moment, before the device has asked for its token, and
        // therefore already shows in the control state.
        code->token = openSession(*b, code->deviceId);
        answerPage(res, 200, "Device approved", "<p>You can go back to Vexto Dazir now.</p>");
    });

    web.Post(R"(/pair/expire)", [b](const httplib::Request &req, httplib::Response &res) {
        const std::string typed = formField(req, "code");
        std::lock_guard lock(b->mutex);
        PairCode *code = b->findCode(normalUserCode(typed), true);
        if (answerClosedCode(res, code, typed))
            return;
        // Ends the code ahead of its deadline, so a test need not wait; the device's next
        // tv/status gets 410.
        code->state = CodeState::Expired;
        answerPage(res, 200, "Code expired", "<p>The code was left to expire. The device shows a new one.</p>");
    });

    web.Get(rest + "windows-update", [b, &server](const httplib::Request &req, httplib::Response &res) {
        const std::string channel = req.get_param_value("channel");
        std::lock_guard lock(b->mutex);
        ++b->requests["windows-update"];
        // Stored even when empty, so the control state shows what the last check really sent.
        b->updateChannel = channel;
        if (channel.empty())
            return answerJson(res, 400, refusal("vexto_missing_channel", "The distribution channel is missing."));
        // A reference is enough because the lock is held until the answer has been built.
        const Config &c = b->config;
        answerJson(res, 200,
               Json{{"ok", true},
                    {"channel", channel},
                    {"latest_version", c.latestVersion},
                    {"latest_build", c.latestBuild},
                    {"min_supported_build", c.minSupportedBuild},
                    {"title", c.updateTitle},
                    {"message", c.updateMessage},
                    {"download_url", c.downloadUrl.empty()
                                         ? server.webOrigin() + "/downloads/Vexto-Dazir-Setup.exe"
                                         : c.downloadUrl}});
    });

    // The website's home page: where a build that cannot install the update
    // itself sends the user's browser.
    web.Get("/", [b, &server](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(b->mutex);
        ++b->requests["home"];
        // The page links to the double's own installer path; the downloadUrl setting changes only
        // the update answer.
        const std::string installer = server.webOrigin() + "/downloads/Vexto-Dazir-Setup.exe";
        answerPage(res, 200, "Vexto Dazir",
                   "<p>The latest version is " + htmlEscape(b->config.latestVersion)
                       + ".</p><p>On Windows: <a href=\"" + htmlEscape(installer)
                       + "\">the installer</a>. On Linux: update the vexto-dazir package with your "
                         "package manager.</p>");
    });

    addServiceControl(
        web, "/__demo/backend",
        [b](const Json &change) {
            // If applyControl() throws, the lock is released as the exception leaves this
            // function.
            std::lock_guard lock(b->mutex);
            applyControl(*b, change);
        },
        [b] {
            // The whole state is read under one lock, so its sessions, codes and counters belong
            // to the same moment.
            std::lock_guard lock(b->mutex);
            return stateJson(*b);
        });
}

} // namespace vexto::demo
