#pragma once

// The account's stream source as the service hands it out: fixed addresses
// per account, each guarded by the account's session, plus the backend's
// "my-source" registration.
//
// Addresses of the demo account (key kDemoSourceKey), with the executable's
// fixed ports:
//   http://127.0.0.1:47800/wp-json/vexto/v1/source/d1001-7f3k/manifest.json
//       addon for movies and series whose manifest also lists the Live TV
//       playlists ("vexto_live_tv_sources", with a repeat and three items
//       that are not web addresses) and the account's programme guide
//       ("vexto_epg_sources": tv/guia.xml below, with a repeat and two
//       items that are not web addresses)
//   http://127.0.0.2:47801/addon/d1001-7f3k/manifest.json
//       the same addon on the stream host, without playlists
//   http://127.0.0.1:47800/wp-json/vexto/v1/source/d1001-7f3k/live.json
//       only a list of the three playlists below, and of the account's guide
//   http://127.0.0.1:47800/wp-json/vexto/v1/source/d1001-7f3k/tv/main.m3u
//       M3U playlist (audio/x-mpegurl), its guide in the header's x-tvg-url
//   http://127.0.0.1:47800/wp-json/vexto/v1/source/d1001-7f3k/tv/extra.json
//       {"encoding": "base64", "playlist": <Base64 of a second M3U>}, whose
//       header names the gzip guide in url-tvg
//   http://127.0.0.1:47800/wp-json/vexto/v1/source/d1001-7f3k/tv/lower.m3u
//       M3U whose first line is "#extm3u" (url-tvg: the gzip guide)
//   http://127.0.0.1:47800/wp-json/vexto/v1/source/d1001-7f3k/tv/mundo.m3u
//       M3U with a byte-order mark and CRLF lines, two guides in its x-tvg-url
//   http://127.0.0.1:47800/wp-json/vexto/v1/source/d1001-7f3k/tv/guia.xml
//       the account's programme guide, XMLTV (service_epg.cpp)
// Below each addon's directory the stream resource answers
//   stream/movie/<imdb id>.json and stream/series/<imdb id>:<season>:<episode>.json
// with streams for the catalogue's titles (catalogue.h), playable from the
// stream host's /media/, and {"streams": []} for anything else.
//
// Every source address wants "Authorization: Bearer <token>" of a session and
// "X-Vexto-Device-ID", and the account must have registered its source
// through my-source. Refusals, as {"ok": false, "code", "message"}:
//   401 vexto_missing_token, 401 vexto_invalid_token, 400 vexto_device_id_missing,
//   403 vexto_source_owner_mismatch (the key of another account),
//   403 vexto_source_not_activated (no source registered for the account),
//   403 vexto_source_device_mismatch (bindDevice on, registered from another device),
//   404 vexto_source_error (unknown key or path).
//
// my-source, /wp-json/vexto/v1/my-source on the web host (session and device
// checks as above, no registration needed):
//   GET    -> {"ok": true, "configured": bool, "source_url": text}
//   POST   {"source_url": one of the account's own addresses above, any query}
//          -> {"ok": true, "configured": true, "source_url": ...};
//          another account's address -> 403 vexto_source_owner_mismatch;
//          anything else -> 400 vexto_source_invalid
//   DELETE -> {"ok": true, "configured": false}
// The registration belongs to the account (all its devices see it) and
// remembers the device that made it.
//
// Control (POST /__demo/sources on the web listener, GET shows the state):
//   {"reset": true,               no registrations, bindDevice off, counts cleared
//    "bindDevice": true,          source addresses answer only the registering device
//    "register": "<address>",     registers any text for the demo account
//    "device": "dev-1",           the device of that registration (default "")
//    "clear": true}               removes the demo account's registration
// State: {"bindDevice": bool,
//         "sources": [{"account_id", "source_url", "device_id"}],
//         "requests": {"my-source GET": n, "my-source POST": n, "my-source DELETE": n,
//                      "manifest": n, "live": n, "playlist": n, "guide": n, "stream": n, "other": n}}
// Requests are counted whether answered or refused.

#include <string>

#include "service_backend.h"

namespace vexto::demo {

class DemoServer;

// Fixed path token of each account's source addresses.
inline constexpr const char *kDemoSourceKey = "d1001-7f3k";   // kDemoAccountId
inline constexpr int kOtherAccountId = 2002;                  // an account nobody can sign in to
inline constexpr const char *kOtherSourceKey = "d2002-q9zm";  // its source, for owner mismatch

inline constexpr const char *kSourceRestPath = "/wp-json/vexto/v1/source/";  // web host
inline constexpr const char *kSourceAddonPath = "/addon/";                     // stream host

// The account key's source addresses on the running double.
struct SourceAddresses {
    std::string addon;        // web host manifest, with the playlists
    std::string streamAddon;  // stream host manifest
    std::string liveList;
    std::string mainPlaylist;
    std::string extraPlaylist;  // the Base64 object
    std::string lowerPlaylist;
    std::string worldPlaylist;  // BOM, CRLF, #EXTHTTP
    std::string accountGuide;   // tv/guia.xml, the guide the manifests list
};
SourceAddresses sourceAddresses(const DemoServer &server, const std::string &key = kDemoSourceKey);

} // namespace vexto::demo
