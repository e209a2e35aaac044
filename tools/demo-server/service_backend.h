#pragma once

#include <optional>
#include <string>

#include <httplib.h>

namespace vexto::demo {

class DemoServer;

// The one account of the double's backend (the README lists it for demos).
inline constexpr const char *kDemoEmail = "demo@vexto.local";
inline constexpr const char *kDemoPassword = "vexto-demo";
inline constexpr const char *kDemoName = "Demo Vexto";
inline constexpr int kDemoAccountId = 1001;

// The website's home page is "/" on the web origin: the latest version and
// how to update (the update page opens it where it cannot install).
//
// The page on the web origin where a pairing code is approved from a browser:
// GET /pair/?code=ABCD-EFGH shows it; its buttons POST /pair/approve and
// /pair/expire with the form field "code".
inline constexpr const char *kPairPagePath = "/pair/";

// A signed-in session of the backend.
struct DemoSession {
    int accountId = 0;
    std::string name;
    std::string email;
    std::string deviceId;  // the device that signed in
};

// The session of the request's "Authorization: Bearer <token>", for the
// double's other services that only answer a signed-in caller.
std::optional<DemoSession> sessionForRequest(const DemoServer &server, const httplib::Request &req);

// Control (POST /__demo/backend on the web listener, GET shows the state):
//   {"reset": true,               back to the defaults, no sessions or codes
//    "pairLifetimeMs": 300000,    life of a new pairing code
//    "pairIntervalS": 3,          "interval" of a new pairing code
//    "maxLoginAttempts": 5,       wrong passwords before "vexto_too_many_logins"
//    "lockoutMs": 900000,         how long the lock lasts
//    "minSupportedBuild": 1,      any JSON value, sent as it is
//    "latestVersion": "0.1.0", "latestBuild": 1,
//    "updateTitle": "...", "updateMessage": "...", "downloadUrl": "..."}
// The state lists the sessions (account and device, never tokens), the codes,
// how many requests each endpoint answered and the last update check's
// "channel" ("updateChannel").

} // namespace vexto::demo
