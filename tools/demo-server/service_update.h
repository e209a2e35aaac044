#pragma once

#include <string>

namespace vexto::demo {

// The installer the update check advertises, on the web listener, and its
// detached Ed25519 signature next to it ("<installer>.sig", 64 raw bytes).
inline constexpr const char *kInstallerPath = "/downloads/Vexto-Dazir-Setup.exe";

// The publisher setting that accepts the double's installers:
// "ed25519:<Base64 of the double's fixed public key>".
std::string demoInstallerPublisher();

// Control (POST /__demo/update on the web listener, GET shows the state):
//   {"reset": true,            back to the defaults
//    "sizeBytes": 262144,      length of the generated installer (0: empty file)
//    "chunked": false,         send it without a Content-Length
//    "pieceDelayMs": 0,        pause before each 16 KiB piece after the first
//    "signature": "valid"}     "valid", "bad" (made with another key) or "missing" (404)
// The state also counts the downloads of each file.

} // namespace vexto::demo
