// The account's source: an addon for movies and series on both hosts, its
// live-TV playlists, and the backend's registration of the source. Every
// address checks the session like the real service does, so the program's
// refusal paths can be driven from here.
#include "service_sources.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "catalogue.h"
#include "demo_server.h"
#include "images.h"
#include "services.h"

namespace vexto::demo {
namespace {

using Json = nlohmann::ordered_json;

// What one account has stored as its source. The my-source route fills deviceId from a checked,
// non-empty header, while the control route may leave it empty. An empty deviceId matches no
// caller once bindDevice is on, because admit() turns away requests without a device id.
struct Registration {
    std::string address;
    std::string deviceId;
};

// One instance serves both listeners and the control route. The mutex guards the flag and the two
// maps; the logo route uses logos without taking it.
struct SourcesState {
    std::mutex mutex;
    bool bindDevice = false;
    std::map<int, Registration> registered;  // by account
    // Counted before the caller is checked, so refused requests are included. Keys are the names
    // from kindOf(), or "my-source " plus the HTTP method.
    std::map<std::string, int> requests;     // by kind
    ImageCache logos{size_t(4) << 20};

    // Takes no lock: the caller must already hold the mutex, as the control route does. Locking
    // here as well would lock a non-recursive mutex twice on one thread. The logo cache is left as
    // it is.
    void reset()
    {
        bindDevice = false;
        registered.clear();
        requests.clear();
    }
    // Locks by itself, unlike reset(), so it must not be called while the mutex is held.
    void count(const std::string &kind)
    {
        std::lock_guard lock(mutex);
        // operator[] creates a missing kind with 0, so the first request of a kind leaves 1.
        ++requests[kind];
    }
};

struct KeyOwner {
    const char *key;
    int accountId;
};
// Account id 0 must stay out of this table, since ownerOf() returns 0 to mean that nobody owns the
// key.
constexpr KeyOwner kKeys[] = {{kDemoSourceKey, kDemoAccountId}, {kOtherSourceKey, kOtherAccountId}};

// 0 for a key no account has.
int ownerOf(const std::string &key)
{
    // key is a std::string, so this compares the text and not the pointers, and it is
    // case-sensitive.
    for (const KeyOwner &k : kKeys)
        if (key == k.key)
            return k.accountId;
    return 0;
}

// Selects the path prefix in parseSourceAddress() and the set of files in answerSource(): both
// hosts serve the manifest and the streams, and the playlists, the guide and live.json are
// answered on Web alone.
enum class Host { Web, Stream };

// What lies below a key, per host; the stream resource comes on top of these.
bool isSourceFile(Host host, const std::string &file)
{
    if (file == "manifest.json")
        return true;
    // This list decides what may be registered through my-source, not what is served.
    // answerSource() also delivers tv/guia.xml and tv/mundo.m3u, yet registering either address is
    // refused with 400.
    return host == Host::Web
           && (file == "live.json" || file == "tv/main.m3u" || file == "tv/extra.json" || file == "tv/lower.m3u");
}

std::string lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of UTF-8 letters would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(std::string s)
{
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    // The reverse search stops at the last non-blank character, and base() turns that into the
    // position just after it, so "ab  " loses its two trailing blanks. A string of blanks is
    // already empty after the first erase, and this one then removes nothing.
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    return s;
}

Json refusal(const char *code, const char *message)
{
    // ordered_json keeps the insertion order, so the body is written as ok, code, message.
    return Json{{"ok", false}, {"code", code}, {"message", message}};
}

void answerUnknown(httplib::Response &res)
{
    answerJson(res, 404, refusal("vexto_source_error", "There is no source at this address."));
}

// ---- who is asking ---------------------------------------------------------

struct Caller {
    int accountId = 0;
    std::string deviceId;  // from the request's header
};

// The signed-in caller, or nullopt with the refusal already answered.
std::optional<Caller> admit(const DemoServer &server, const httplib::Request &req, httplib::Response &res)
{
    // The checks run in a fixed order: token present, session valid, device named. A request that
    // lacks several of these gets the refusal for the first one, so a missing device id shows up
    // as 400 only with a valid session.
    const std::string auth = trim(req.get_header_value("Authorization"));
    // rfind with position 0 tests the start of the string only. A header of "Bearer" and blanks
    // has already been trimmed to "Bearer", which fails this prefix test and so counts as a
    // missing token. substr(7) runs only after the prefix matched, so it can't start past the end.
    if (auth.rfind("Bearer ", 0) != 0 || trim(auth.substr(7)).empty()) {
        answerJson(res, 401, refusal("vexto_missing_token", "Sign in first."));
        return std::nullopt;
    }
    const auto session = sessionForRequest(server, req);
    if (!session) {
        answerJson(res, 401, refusal("vexto_invalid_token", "The session is not valid."));
        return std::nullopt;
    }
    const std::string device = trim(req.get_header_value("X-Vexto-Device-ID"));
    if (device.empty()) {
        answerJson(res, 400, refusal("vexto_device_id_missing", "This device could not be identified."));
        return std::nullopt;
    }
    return Caller{session->accountId, device};
}

// ---- addresses ----------------------------------------------------------------

struct ParsedAddress {
    // The result of splitting an address and nothing more: the key may belong to nobody, and file
    // may be unknown or empty, as in "<prefix>abc/". Callers follow up with ownerOf() and
    // isSourceFile().
    Host host;
    std::string key;
    std::string file;
};

// A source address of either host on this double (any key, any file), or
// nullopt. The scheme and host compare without case; query and fragment do not count.
std::optional<ParsedAddress> parseSourceAddress(const DemoServer &server, const std::string &address)
{
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos)
        return std::nullopt;
    // Skips the three characters of "://", so the slash found is the one that ends the host and
    // port. Without such a slash the whole address becomes the origin and the path falls back to
    // "/".
    const size_t pathStart = address.find('/', schemeEnd + 3);
    const std::string origin = lower(address.substr(0, pathStart));
    std::string path = pathStart == std::string::npos ? "/" : address.substr(pathStart);
    // With neither "?" nor "#" in the path, find_first_of returns npos and substr keeps
    // everything. The path is not lowered, because keys and file names compare with case.
    path = path.substr(0, path.find_first_of("?#"));

    std::string prefix;
    Host host;
    // The origin settles which prefix applies, so the addon path on the web host, or the REST path
    // on the stream host, is not accepted as a source address.
    if (origin == lower(server.webOrigin())) {
        host = Host::Web;
        prefix = kSourceRestPath;
    } else if (origin == lower(server.streamOrigin())) {
        host = Host::Stream;
        prefix = kSourceAddonPath;
    } else {
        return std::nullopt;
    }
    if (path.rfind(prefix, 0) != 0)
        return std::nullopt;
    // The prefix has to end right where the key starts; sourceAddresses() builds its addresses by
    // joining the same constants and the key with nothing between them.
    const std::string rest = path.substr(prefix.size());
    const size_t slash = rest.find('/');
    // Refuses an address that ends after the key without a slash, and one whose key is empty.
    if (slash == std::string::npos || slash == 0)
        return std::nullopt;
    // Only the first slash splits: "abc/tv/main.m3u" gives key "abc" and file "tv/main.m3u".
    return ParsedAddress{host, rest.substr(0, slash), rest.substr(slash + 1)};
}

// ---- the addon ------------------------------------------------------------------

// "The Glass Lighthouse" -> "The.Glass.Lighthouse", as release names write it.
std::string dotted(const std::string &title)
{
    // Letters and digits are kept, a run of spaces becomes one dot, and other characters vanish.
    // "It's  Here: Now" becomes "Its.Here.Now": the apostrophe and colon are dropped, and the
    // second space finds a dot already at the end. A leading space adds nothing, while a trailing
    // one leaves a dot.
    std::string out;
    for (unsigned char c : title) {
        if (std::isalnum(c))
            out += char(c);
        else if (c == ' ' && !out.empty() && out.back() != '.')
            out += '.';
    }
    return out;
}

// Pads to at least two digits: 7 gives "07", 12 gives "12", and 123 stays "123".
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Both hosts share the body, and the id contains the key, so two accounts get different addon ids.
// The TV and guide lists are added for the web host alone.
Json manifest(const SourceAddresses &a, const std::string &key, Host host)
{
    Json m{{"id", "vexto.personal." + key},
           {"version", "1.0.0"},
           {"name", "VEXTO Personal"},
           {"description", "Películas, series y Live TV de tu cuenta VEXTO."},
           {"resources", Json::array({"stream"})},
           {"types", Json::array({"movie", "series"})},
           {"idPrefixes", Json::array({"tt"})},
           {"catalogs", Json::array()}};
    if (host == Host::Web) {
        // Usable playlists are mixed with a repeated address, an ftp address, blanks and a bare
        // word, so a client has to filter and deduplicate. lowerPlaylist is absent here and is
        // listed by live.json, which in turn leaves out worldPlaylist.
        m["vexto_live_tv_sources"] =
            Json::array({a.mainPlaylist, a.extraPlaylist, a.mainPlaylist, "ftp://x/y.m3u", "  ", "notaurl",
                         a.worldPlaylist});
        m["vexto_epg_sources"] = Json::array({a.accountGuide, "ftp://x/guia.xml", " ", a.accountGuide});
    }
    return m;
}

Json proxyHints(const std::string &webOrigin)
{
    // nlohmann turns a braced list into an object when each element is a pair that starts with a
    // string. The extra braces around "request" are therefore needed: without them proxyHeaders
    // would become an array.
    return Json{{"notWebReady", true},
                {"proxyHeaders", {{"request", {{"User-Agent", "VextoProxy/1.0"}, {"Referer", webOrigin + "/"}}}}}};
}

// bytes is long long because the 4k movie's 19756849561 does not fit in 32 bits. The sizes passed
// in agree with the sizes in the titles: 1.4 × 1073741824 is about 1503238553, and 620 × 1048576
// is 650117120.
Json fileHints(const std::string &file, long long bytes)
{
    return Json{{"bingeGroup", "vexto-personal"}, {"filename", file}, {"videoSize", bytes}};
}

// Debrid-style answers: a cached 720p with a known size ranks first, then
// the 1080p copies with a dead and a stalling one among them; below those the
// kinds the ranking pushes down or drops, and the entries it must skip.
Json movieStreams(const DemoServer &server, const CatalogueMovie &m)
{
    const std::string media = server.mediaBase();
    // The entries built on this prefix name the same clip and differ only in the query, for
    // example "feature.mp4?q=<imdbId>-720p". The suffix keeps them distinct as addresses and shows
    // which entry a player opened.
    const std::string good = media + "feature.mp4?q=" + m.imdbId + "-";
    const std::string rel = dotted(m.originalTitle) + "." + m.year();
    const std::string plain = m.originalTitle + " (" + m.year() + ")";
    // Starting as an array matters: push_back on an object would treat a braced pair as a key and
    // value, whereas here each braced list is appended as one element.
    Json s = Json::array();
    s.push_back({{"name", "[TB+] Vexto\n720p"},
                 {"title", rel + ".720p.WEB-DL.x264-VXT.mkv\n👤 64 💾 1.4 GB ⚙️ DemoTorrents"},
                 {"url", good + "720p"},
                 {"behaviorHints", fileHints(rel + ".720p.WEB-DL.x264-VXT.mkv", 1503238553)}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", rel + ".1080p.BluRay.x264-VXT.mkv\n👤 48 💾 2.1 GB ⚙️ DemoTorrents"},
                 {"url", good + "1080p"}});
    // Looks as good as its neighbours but leads to a 404, so a player that picks it must move on
    // to another entry. The text sits in "description" instead of "title", so a reader has to cope
    // with both fields.
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"description", plain + " 1080p WEB-DL DDP5.1 H.264\n👤 31 💾 2.4 GB ⚙️ OpenReels"},
                 {"url", media + "dead.mp4?q=" + m.imdbId + "-1080p"}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"description", rel + ".1080p.WEBRip.x265.10bit.mkv\n👤 22 💾 1.7 GB ⚙️ VextoProxy"},
                 {"url", good + "proxy"},
                 {"behaviorHints", proxyHints(server.webOrigin())}});
    // This address accepts the connection and then sends nothing, so it is left through the
    // client's own timeout and not through an error status.
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", plain + " 1080p HDRip x264\n👤 17 💾 1.9 GB ⚙️ DemoTorrents"},
                 {"url", media + "stall.mp4?q=" + m.imdbId + "-1080p"}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", rel + ".1080p.WEB.AV1.Opus-VXT.mkv\n👤 9 💾 1.1 GB ⚙️ DemoTorrents"},
                 {"url", good + "av1"}});
    s.push_back({{"name", "[TB+] Vexto\n4k"},
                 {"title", rel + ".2160p.UHD.BluRay.HDR.HEVC-VXT.mkv\n👤 12 💾 18.4 GB ⚙️ DemoTorrents"},
                 {"url", good + "2160p"},
                 {"behaviorHints", fileHints(rel + ".2160p.UHD.BluRay.HDR.HEVC-VXT.mkv", 19756849561)}});
    s.push_back({{"name", "[TB download] Vexto 4k"},
                 {"title", rel + ".2160p.REMUX.HDR.DV.TrueHD.Atmos-VXT.mkv\n👤 5 💾 54.2 GB ⚙️ DemoTorrents"},
                 {"url", good + "remux"}});
    s.push_back({{"name", "[TB+] Vexto\nCAM"},
                 {"title", rel + ".HDCAM.x264-NoGroup.mp4\n👤 140 💾 1.3 GB ⚙️ DemoTorrents"},
                 {"url", good + "cam"}});
    s.push_back({{"name", "[TB+] Vexto\n720p"},
                 {"title", plain + " HDTS 720p x264\n👤 88 💾 1.0 GB ⚙️ DemoTorrents"},
                 {"url", good + "ts"}});
    s.push_back({{"name", "[TB+] Vexto\n360p"},
                 {"title", rel + ".360p.WEBRip.x264.mp4\n👤 6 💾 420 MB ⚙️ DemoTorrents"},
                 {"url", good + "360p"}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", plain + " Official Trailer 1080p\n💾 95 MB ⚙️ DemoTorrents"},
                 {"url", good + "trailer"}});
    // What the ranking must skip: bad addresses, no address, not an object, a repeat.
    s.push_back({{"name", "[TB+] Vexto\n1080p"}, {"title", rel + ".1080p.WEB-DL.mkv"}, {"url", "not a url"}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", rel + ".1080p.BDRip.mkv"},
                 {"url", "ftp://files.vexto.invalid/" + rel + ".1080p.BDRip.mkv"}});
    // Carries an infoHash and a file index but no url, so there is nothing to open directly.
    s.push_back({{"name", "Vexto\n1080p"},
                 {"title", rel + ".1080p.BluRay.x264.mkv\n👤 3 💾 2.2 GB"},
                 {"infoHash", "3f9c2d7a1b8e4c6f0a5d9e2b7c4a1f8e6d3b0c95"},
                 {"fileIdx", 0}});
    s.push_back("vexto-stream");
    // Repeats the url of the second entry exactly, under another name. Deduplication has to
    // compare addresses, as the names and titles differ.
    s.push_back({{"name", "[TB+] Vexto Mirror\n1080p"},
                 {"title", rel + ".1080p.BluRay.x264-VXT.mkv\n👤 48 💾 2.1 GB ⚙️ Mirror"},
                 {"url", good + "1080p"}});
    return s;
}

Json episodeStreams(const DemoServer &server, const CatalogueSeries &show, int season, int episode)
{
    const std::string media = server.mediaBase();
    // Season 1, episode 5 gives "S01E05" for titles; the lowered form "s01e05" goes into the query
    // tag.
    const std::string se = "S" + twoDigits(season) + "E" + twoDigits(episode);
    const std::string tag = show.imdbId + "-" + lower(se) + "-";
    const std::string good = media + "episode.mp4?q=" + tag;
    const std::string rel = dotted(show.originalName) + "." + se;
    // A neighbouring episode that always differs from the requested one: episode 1 takes 2, and
    // episode 5 takes 4. It is used below for an entry whose title names the wrong episode.
    const std::string otherSe = "S" + twoDigits(season) + "E" + twoDigits(episode == 1 ? 2 : episode - 1);
    Json s = Json::array();
    s.push_back({{"name", "[TB+] Vexto\n720p"},
                 {"title", rel + ".720p.WEB-DL.x264-VXT.mkv\n👤 37 💾 620 MB ⚙️ DemoTorrents"},
                 {"url", good + "720p"},
                 {"behaviorHints", fileHints(rel + ".720p.WEB-DL.x264-VXT.mkv", 650117120)}});
    // Writes the episode in the other common notation, such as "1x05", with the season unpadded.
    s.push_back({{"name", "[TB+] Vexto\n720p"},
                 {"description", show.originalName + " " + std::to_string(season) + "x" + twoDigits(episode)
                                     + " 720p HDTV x264\n👤 12 💾 540 MB ⚙️ OpenReels"},
                 {"url", good + "hdtv"}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", rel + ".1080p.WEB-DL.x264-VXT.mkv\n👤 41 💾 1.1 GB ⚙️ DemoTorrents"},
                 {"url", good + "1080p"}});
    // The first title line names a whole season and the second names the episode's file, so
    // judging by the first line alone would take this for a season pack.
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", show.originalName + " Season " + std::to_string(season) + " Complete 1080p WEB-DL\n" + rel
                               + ".1080p.WEB-DL.mkv\n👤 58 💾 1.2 GB ⚙️ DemoTorrents"},
                 {"url", good + "pack"}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"description", rel + ".1080p.WEBRip.x265-VXT.mkv\n👤 20 💾 900 MB ⚙️ VextoProxy"},
                 {"url", good + "proxy"},
                 {"behaviorHints", proxyHints(server.webOrigin())}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", rel + ".1080p.AMZN.WEB-DL.DDP5.1.H.264.mkv\n👤 26 💾 1.3 GB ⚙️ OpenReels"},
                 {"url", media + "dead.mp4?q=" + tag + "1080p"}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", rel + ".1080p.HDTV.x264.mkv\n👤 15 💾 1.0 GB ⚙️ DemoTorrents"},
                 {"url", media + "stall.mp4?q=" + tag + "1080p"}});
    // Its title belongs to the episode in otherSe although it is listed under the requested one.
    // The address plays, so the mismatch can be noticed from the title alone.
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", dotted(show.originalName) + "." + otherSe
                               + ".1080p.WEB-DL.x264-VXT.mkv\n👤 30 💾 1.0 GB ⚙️ DemoTorrents"},
                 {"url", good + "other"}});
    s.push_back({{"name", "[TB download] Vexto 4k"},
                 {"title", rel + ".2160p.WEB-DL.HDR.HEVC-VXT.mkv\n👤 8 💾 6.3 GB ⚙️ DemoTorrents"},
                 {"url", good + "2160p"}});
    s.push_back({{"name", "[TB+] Vexto\n360p"},
                 {"title", rel + ".360p.HDTV.x264.mp4\n👤 4 💾 180 MB ⚙️ DemoTorrents"},
                 {"url", good + "360p"}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"},
                 {"title", rel + ".1080p.sample.mkv\n💾 45 MB ⚙️ DemoTorrents"},
                 {"url", good + "sample"}});
    s.push_back({{"name", "[TB+] Vexto\n1080p"}, {"title", rel + ".1080p.WEB-DL.mkv"}, {"url", "not a url"}});
    s.push_back({{"name", "[TB+] Vexto\n720p"},
                 {"title", rel + ".720p.HDTV.mkv"},
                 {"url", "ftp://files.vexto.invalid/" + rel + ".720p.HDTV.mkv"}});
    s.push_back({{"name", "Vexto\n1080p"},
                 {"title", rel + ".1080p.WEB-DL.x264.mkv\n👤 2 💾 1.1 GB"},
                 {"infoHash", "8b1e5c0d9a2f7e4b3c6a1d8f5e2b9c7a4d0e3f61"},
                 {"fileIdx", episode}});
    // A bare number among the objects: reading fields from an entry without checking its type
    // would fail here.
    s.push_back(42);
    s.push_back({{"name", "[TB+] Vexto Mirror\n1080p"},
                 {"title", rel + ".1080p.WEB-DL.x264-VXT.mkv\n👤 41 💾 1.1 GB ⚙️ Mirror"},
                 {"url", good + "1080p"}});
    return s;
}

int toInt(const std::string &text)
{
    // Returns -1 unless the text is one to six digits, so signs and blanks are refused and "05"
    // gives 5. The length limit keeps the value at 999999 or less, which std::stoi can convert
    // without throwing.
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return -1;
    return std::stoi(text);
}

// "stream/<type>/<id>.json"; nullopt when the path is not a stream resource.
std::optional<Json> streamAnswer(const DemoServer &server, const std::string &file)
{
    constexpr std::string_view prefix = "stream/";
    constexpr std::string_view suffix = ".json";
    // The length test comes before the suffix comparison so that the subtraction can't wrap below
    // zero and prefix and suffix can't overlap. They take 7 and 5 characters:
    // "stream/movie/tt1.json" has 21, which leaves the 9 of "movie/tt1".
    if (file.rfind(prefix, 0) != 0 || file.size() < prefix.size() + suffix.size()
        || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string rest = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string type = rest.substr(0, slash);
    const std::string id = rest.substr(slash + 1);
    // An explicit empty array, so that an unknown type, title or episode is answered with 200 and
    // "streams": [] instead of null. nullopt is kept for paths of another shape, which
    // answerSource() goes on to try as other files.
    Json streams = Json::array();
    if (type == "movie") {
        if (const CatalogueMovie *m = findMovieByImdb(id))
            streams = movieStreams(server, *m);
    } else if (type == "series") {
        const size_t a = id.find(':');
        // When there is no first colon, b must become npos too: a + 1 would wrap round to 0 and
        // restart the search. For "tt1:2:5" a is 3 and b is 5, giving season 2 and episode 5. A
        // third colon stays in the episode text, which toInt() rejects.
        const size_t b = a == std::string::npos ? a : id.find(':', a + 1);
        if (b != std::string::npos) {
            const CatalogueSeries *show = findSeriesByImdb(id.substr(0, a));
            const int season = toInt(id.substr(a + 1, b - a - 1));
            const int episode = toInt(id.substr(b + 1));
            // show is tested first because the lookup may find nothing. Malformed numbers arrive
            // as -1, so hasEpisode() has to answer false for them.
            if (show && show->hasEpisode(season, episode))
                streams = episodeStreams(server, *show, season, episode);
        }
    }
    return Json{{"streams", std::move(streams)}};
}

// ---- live TV ---------------------------------------------------------------------

std::string mainPlaylist(const DemoServer &server)
{
    const std::string web = server.webOrigin();
    const std::string media = server.mediaBase();
    // The playable channels share this one live stream; the ch value in the query is what makes
    // their addresses differ.
    const std::string live = media + "live/chan1/index.m3u8";
    const std::string logo = web + "/demo/logo/";
    // Neighbouring string literals are joined before any + is applied, so lines without a leading
    // + continue the literal above them. Each entry needs its own "\n", since an #EXTINF line
    // describes the address that follows it.
    return "#EXTM3U x-tvg-url=\"" + web + "/demo/epg.xml\"\n"
           "#EXTINF:-1 tvg-id=\"VextoNoticias.demo\" tvg-logo=\"" + logo + "noticias.png\" group-title=\"Noticias\",Vexto Noticias (1080p)\n"
           + live + "?ch=noticias\n"
           // A repeated name: its first address is dead, the second plays.
           "#EXTINF:-1 tvg-id=\"CanalFaro.demo\" tvg-logo=\"" + logo + "faro.png\" group-title=\"Cine\",Canal Faro\n"
           + media + "dead.mp4?ch=faro\n"
           "#EXTINF:-1 tvg-id=\"CanalFaro.demo\" tvg-logo=\"" + logo + "faro.png\" group-title=\"Cine\",Canal Faro\n"
           + live + "?ch=faro\n"
           "#EXTINF:-1 tvg-id=\"DeportesSur.demo\" tvg-logo=\"" + logo + "deportes.png\" group-title=\"Deportes\",Deportes Sur (720p) [Geo-blocked]\n"
           "#EXTVLCOPT:http-user-agent=VextoTV/2.0\n"
           "#EXTVLCOPT:http-referrer=" + web + "/\n"
           + live + "?ch=deportes\n"
           "#EXTINF:-1 tvg-id=\"MusicaViva.demo\" tvg-logo=\"" + logo + "musica.png\" group-title=\"Música\",Ⓢ Música Viva [Not 24/7]\n"
           + live + "?ch=musica\n"
           // The same the other way round: the second address is dead.
           "#EXTINF:-1 tvg-id=\"Cultura24.demo\" tvg-logo=\"" + logo + "cultura.png\" group-title=\"Cultura\",Cultura 24\n"
           + live + "?ch=cultura\n"
           "#EXTINF:-1 tvg-id=\"Cultura24.demo\" group-title=\"Cultura\",Cultura 24\n"
           + media + "dead.mp4?ch=cultura\n"
           "#EXTINF:-1 tvg-id=\"Infantil.demo\" tvg-name=\"Dibujos, Cuentos\" tvg-logo=\"" + logo + "infantil.png\" group-title=\"Infantil\",Dibujos Animados\n"
           + live + "?ch=infantil|User-Agent=VextoPipe%2F1.0&Referer=" + web + "/\n"
           "#EXTINF:-1 tvg-id=\"CanalNandu.demo\" tvg-logo=\"" + logo + "nandu.png\" group-title=\"Documentales\",Canal Ñandú\n"
           + live + "?ch=nandu\n"
           "#EXTINF:-1 tvg-id=\"CanalEstatico.demo\" tvg-logo=\"" + logo + "estatico.png\" group-title=\"Cine\",Canal Estático\n"
           + media + "stall.mp4?ch=estatico\n"
           "#EXTINF:-1 tvg-id=\"RadioVieja.demo\" group-title=\"Radio\",Radio Vieja\n"
           "rtmp://" + server.streamHost() + "/live/radio\n";
}

std::string extraPlaylist(const DemoServer &server)
{
    const std::string live = server.mediaBase() + "live/chan1/index.m3u8";
    // Overlaps with the other playlists on purpose: Vexto Noticias shares its tvg-id with the main
    // one under a different address, Viajes 360 has no tvg-id, and worldPlaylist() reuses the
    // ?ch=cocina address under another name. Changing any of these values undoes the matching
    // duplicate there.
    return "#EXTM3U url-tvg=\"" + server.webOrigin() + "/demo/epg-cocina.xml.gz\"\n"
           "#EXTINF:-1 tvg-id=\"VextoNoticias.demo\" group-title=\"Noticias\",Vexto Noticias\n"
           + live + "?ch=noticias-extra\n"
           "#EXTINF:-1 tvg-id=\"CocinaAbierta.demo\" tvg-logo=\"" + server.webOrigin()
           + "/demo/logo/cocina.png\" group-title=\"Estilo de vida\",Cocina Abierta (576p)\n"
           + live + "?ch=cocina\n"
           "#EXTINF:-1 group-title=\"Estilo de vida\",Viajes 360\n"
           + live + "?ch=viajes\n";
}

std::string lowerPlaylist(const DemoServer &server)
{
    const std::string live = server.mediaBase() + "live/chan1/index.m3u8";
    // The header tag is in lower case, so a reader that looks for "#EXTM3U" with case would not
    // recognise this playlist. Canal Faro repeats a tvg-id of the main playlist with an address of
    // its own.
    return "#extm3u url-tvg=\"" + server.webOrigin() + "/demo/epg-cocina.xml.gz\"\n"
           "#EXTINF:-1 tvg-id=\"Clasicos.demo\" group-title=\"Cine\",Clásicos de Siempre\n"
           + live + "?ch=clasicos\n"
           "#EXTINF:-1 tvg-id=\"CanalFaro.demo\" group-title=\"Cine\",Canal Faro\n"
           + live + "?ch=faro-lower\n";
}

// A playlist as some servers write it: a byte-order mark, CRLF line ends,
// headers as an #EXTHTTP object, and duplicates of the other playlists' channels
// by tvg-id with another "@" suffix, by name without any id, and by address.
std::string worldPlaylist(const DemoServer &server)
{
    const std::string web = server.webOrigin();
    const std::string media = server.mediaBase();
    const std::string live = media + "live/chan1/index.m3u8";
    const std::string logo = web + "/demo/logo/";
    // The "#" directly after \xBF ends the hex escape; a hexadecimal digit in that place would be
    // read as part of it. The header names two guides in one attribute, separated by a comma and a
    // space.
    std::string text = "\xEF\xBB\xBF#EXTM3U x-tvg-url=\"" + web + "/demo/epg-nombres.xml, " + web + "/demo/epg.xml\"\n"
           "#EXTINF:-1 tvg-id=\"VextoNoticias.demo@HD\" group-title=\"Noticias\",Vexto Noticias HD\n"
           "#EXTHTTP:{\"User-Agent\":\"VextoHttp/1.0\",\"Referer\":\"" + web + "/mundo\",\"Cookie\":\"x=1\"}\n"
           + live + "?ch=noticias-mundo\n"
           "#EXTINF:-1 group-title=\"Estilo de vida\",VIAJES 360 (720p)\n"
           + live + "?ch=viajes-mundo\n"
           "#EXTINF:-1 tvg-id=\"CocinaMundo.demo\" group-title=\"Estilo de vida\",Cocina en Casa\n"
           + live + "?ch=cocina\n"
           // Plays a few seconds, then buffers forever; the second address plays.
           "#EXTINF:-1 tvg-id=\"CanalEterno.demo\" tvg-logo=\"" + logo + "eterno.png\" group-title=\"Cine\",Canal Eterno\n"
           + media + "stallafter.mp4?ch=eterno\n"
           "#EXTINF:-1 tvg-id=\"CanalEterno.demo\" group-title=\"Cine\",Canal Eterno\n"
           + live + "?ch=eterno\n"
           "#EXTINF:-1 tvg-id=\"MundoDirecto.demo\" tvg-logo=\"" + logo + "mundo.png\" group-title=\"General\",Mundo Directo\n"
           + live + "?ch=mundo\n";
    std::string crlf;
    // Leaves room for the added carriage returns: the text has 14 line ends, so 32 spare
    // characters are enough without a reallocation.
    crlf.reserve(text.size() + 32);
    for (const char c : text) {
        // The text above uses bare "\n" throughout, so putting "\r" before each one gives clean
        // CRLF pairs. A "\r\n" written there would end up with two carriage returns.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

std::string kindOf(const std::string &file)
{
    if (file == "manifest.json")
        return "manifest";
    if (file == "live.json")
        return "live";
    // Has to come before the "tv/" test, which would otherwise count the guide as a playlist.
    if (file == "tv/guia.xml")
        return "guide";
    if (file.rfind("tv/", 0) == 0)
        return "playlist";
    if (file.rfind("stream/", 0) == 0)
        return "stream";
    return "other";
}

// One request below `prefix` on either host: the checks, then the file.
void answerSource(DemoServer &server, SourcesState &state, Host host, const std::string &prefix,
                  const httplib::Request &req, httplib::Response &res)
{
    // The route patterns also match the path without anything after "source" or "addon", which can
    // be shorter than the prefix. substr() throws when it starts past the end, so the start is
    // limited and the rest is then empty.
    const std::string rest = req.path.substr(std::min(prefix.size(), req.path.size()));
    const size_t slash = rest.find('/');
    // Without a slash the position is npos, so the whole rest is the key and file stays empty,
    // which ends in a 404.
    const std::string key = rest.substr(0, slash);
    const std::string file = slash == std::string::npos ? "" : rest.substr(slash + 1);
    state.count(kindOf(file));

    const auto caller = admit(server, req, res);
    if (!caller)
        return;
    // Ownership is checked before registration: an unknown key gets 404, another account's key
    // gets 403, and only the owner learns whether the source still has to be activated.
    const int owner = ownerOf(key);
    if (owner == 0)
        return answerUnknown(res);
    if (owner != caller->accountId)
        return answerJson(res, 403, refusal("vexto_source_owner_mismatch", "This source belongs to another account."));
    {
        // The lock covers just the registration check; the block ends before the playlists and
        // stream lists are built, so other requests don't wait for that. Having some registration
        // is enough: the file it names isn't compared with the one requested.
        std::lock_guard lock(state.mutex);
        auto it = state.registered.find(caller->accountId);
        if (it == state.registered.end())
            return answerJson(res, 403,
                              refusal("vexto_source_not_activated", "Add your source in My Sources first."));
        // The device is compared only while bindDevice is on; otherwise one registration serves
        // any device of the account.
        if (state.bindDevice && it->second.deviceId != caller->deviceId)
            return answerJson(res, 403,
                              refusal("vexto_source_device_mismatch", "This source is active on another device."));
    }

    const SourceAddresses addresses = sourceAddresses(server, key);
    if (file == "manifest.json")
        return answerJson(res, 200, manifest(addresses, key, host));
    // A path that isn't a stream resource gives nullopt and falls through to the checks below.
    if (auto streams = streamAnswer(server, file))
        return answerJson(res, 200, *streams);
    if (host != Host::Web)
        return answerUnknown(res);
    if (file == "live.json") {
        return answerJson(res, 200,
                          Json{{"name", "VEXTO Live"},
                               {"vexto_live_tv_sources",
                                Json::array({addresses.mainPlaylist, addresses.extraPlaylist, addresses.lowerPlaylist})},
                               {"vexto_epg_sources", Json::array({addresses.accountGuide})}});
    }
    if (file == "tv/main.m3u")
        return res.set_content(mainPlaylist(server), "audio/x-mpegurl; charset=UTF-8");
    if (file == "tv/guia.xml")
        return res.set_content(accountGuideXml(server), "application/xml; charset=UTF-8");
    if (file == "tv/lower.m3u")
        return res.set_content(lowerPlaylist(server), "audio/x-mpegurl; charset=UTF-8");
    if (file == "tv/mundo.m3u")
        return res.set_content(worldPlaylist(server), "audio/x-mpegurl; charset=UTF-8");
    if (file == "tv/extra.json") {
        // The playlist travels as base64 text in a JSON field, so a client must decode it before
        // parsing the lines.
        const std::string encoded = QByteArray::fromStdString(extraPlaylist(server)).toBase64().toStdString();
        return answerJson(res, 200, Json{{"encoding", "base64"}, {"playlist", encoded}});
    }
    answerUnknown(res);
}

// ---- my-source --------------------------------------------------------------------

void answerMySource(DemoServer &server, SourcesState &state, const httplib::Request &req, httplib::Response &res)
{
    state.count("my-source " + req.method);
    const auto caller = admit(server, req, res);
    if (!caller)
        return;
    if (req.method == "GET") {
        // Held while the answer is built, because it->second refers into the map and another
        // request could erase the entry.
        std::lock_guard lock(state.mutex);
        auto it = state.registered.find(caller->accountId);
        const bool configured = it != state.registered.end();
        return answerJson(res, 200,
                          Json{{"ok", true},
                               {"configured", configured},
                               {"source_url", configured ? it->second.address : ""}});
    }
    if (req.method == "DELETE") {
        std::lock_guard lock(state.mutex);
        // Erasing an account that has no registration does nothing, so a repeated DELETE gets the
        // same 200.
        state.registered.erase(caller->accountId);
        return answerJson(res, 200, Json{{"ok", true}, {"configured", false}});
    }
    // With exceptions switched off, malformed JSON yields a discarded value. That is not an
    // object, so address becomes empty, parsing it gives nullopt, owner is 0, and the request ends
    // in the 400 below.
    const Json body = Json::parse(req.body, nullptr, false);
    const auto url = body.is_object() ? body.find("source_url") : body.end();
    const std::string address = url != body.end() && url->is_string() ? trim(url->get<std::string>()) : "";
    const auto parsed = parseSourceAddress(server, address);
    const int owner = parsed ? ownerOf(parsed->key) : 0;
    // Tested before the file name, so another account's key gives 403 even when the file after it
    // is unknown.
    if (owner != 0 && owner != caller->accountId)
        return answerJson(res, 403, refusal("vexto_source_owner_mismatch", "This source belongs to another account."));
    // An address that could not be parsed has owner 0, and the || stops there, so parsed is
    // dereferenced only when it holds a value.
    if (owner == 0 || !isSourceFile(parsed->host, parsed->file))
        return answerJson(res, 400, refusal("vexto_source_invalid", "This is not one of your source addresses."));
    std::lock_guard lock(state.mutex);
    // Replaces any earlier entry, so with bindDevice on, registering again from a second device
    // moves the source there and the first device is refused.
    state.registered[caller->accountId] = Registration{address, caller->deviceId};
    answerJson(res, 200, Json{{"ok", true}, {"configured", true}, {"source_url", address}});
}

// ---- control ------------------------------------------------------------------------

void applyControl(SourcesState &state, const Json &change)
{
    if (!change.is_object())
        throw std::invalid_argument("expected a JSON object");
    // The whole object is checked before anything is applied, so a change with one bad setting
    // throws and leaves the state as it was. The caller must hold the mutex.
    for (auto it = change.begin(); it != change.end(); ++it) {
        const std::string &k = it.key();
        const bool isFlag = k == "reset" || k == "bindDevice" || k == "clear";
        const bool isText = k == "register" || k == "device";
        if (!isFlag && !isText)
            throw std::invalid_argument("unknown setting " + k);
        if (isFlag && !it.value().is_boolean())
            throw std::invalid_argument(k + " must be a boolean");
        if (isText && !it.value().is_string())
            throw std::invalid_argument(k + " must be a text");
    }
    if (change.contains("device") && !change.contains("register"))
        throw std::invalid_argument("device goes with register");
    // The steps run in this fixed order, whatever the order in the JSON. {"register": "...",
    // "reset": true} therefore clears everything first and ends with one registration.
    if (change.value("reset", false))
        state.reset();
    if (change.value("clear", false))
        state.registered.erase(kDemoAccountId);
    // Uses contains() because false is meaningful here: it switches the binding off. For reset and
    // clear, false is the same as leaving them out.
    if (change.contains("bindDevice"))
        state.bindDevice = change["bindDevice"].get<bool>();
    if (change.contains("register"))
        state.registered[kDemoAccountId] = Registration{change["register"].get<std::string>(),
                                                        change.value("device", std::string())};
}

// Reads the maps without locking, so the caller holds the mutex. Starting from explicit array and
// object values makes an empty state print as [] and {} instead of null.
Json stateJson(const SourcesState &state)
{
    Json sources = Json::array();
    for (const auto &[account, r] : state.registered)
        sources.push_back({{"account_id", account}, {"source_url", r.address}, {"device_id", r.deviceId}});
    Json requests = Json::object();
    for (const auto &[kind, n] : state.requests)
        requests[kind] = n;
    return Json{{"bindDevice", state.bindDevice}, {"sources", std::move(sources)}, {"requests", std::move(requests)}};
}

} // namespace

SourceAddresses sourceAddresses(const DemoServer &server, const std::string &key)
{
    const std::string web = server.webOrigin() + kSourceRestPath + key + "/";
    // The members are filled by position and are all built from strings, so swapping two of them
    // would still compile and send clients to the wrong file. New entries must follow the order of
    // the struct's declaration.
    return SourceAddresses{web + "manifest.json", server.streamOrigin() + kSourceAddonPath + key + "/manifest.json",
                           web + "live.json",     web + "tv/main.m3u",
                           web + "tv/extra.json", web + "tv/lower.m3u", web + "tv/mundo.m3u",
                           web + "tv/guia.xml"};
}

void addSourceRoutes(DemoServer &server)
{
    // The handlers outlive this function, so each one copies the shared_ptr to keep the state
    // alive. The server is captured by reference and must outlast its handlers.
    auto state = std::make_shared<SourcesState>();
    httplib::Server &web = server.listener(Listener::Web);
    httplib::Server &stream = server.listener(Listener::Stream);

    const std::string restPrefix = kSourceRestPath;
    const std::string addonPrefix = kSourceAddonPath;
    // Everything below the prefixes, so unknown keys and files get the service's own 404.
    web.Get(R"(/wp-json/vexto/v1/source(/.*)?)", [&server, state, restPrefix](const httplib::Request &req,
                                                                              httplib::Response &res) {
        answerSource(server, *state, Host::Web, restPrefix, req, res);
    });
    stream.Get(R"(/addon(/.*)?)", [&server, state, addonPrefix](const httplib::Request &req, httplib::Response &res) {
        answerSource(server, *state, Host::Stream, addonPrefix, req, res);
    });

    // One handler for three methods; answerMySource() tells them apart by req.method and treats
    // what is neither GET nor DELETE as a registration.
    auto mySource = [&server, state](const httplib::Request &req, httplib::Response &res) {
        answerMySource(server, *state, req, res);
    };
    const std::string mySourcePath = "/wp-json/vexto/v1/my-source";
    web.Get(mySourcePath, mySource);
    web.Post(mySourcePath, mySource);
    web.Delete(mySourcePath, mySource);

    // Channel logos of the playlists: a tile with the channel's name.
    web.Get(R"(/demo/logo/([a-z0-9-]+)\.png)", [state](const httplib::Request &req, httplib::Response &res) {
        Drawing drawing;
        drawing.shape = ImageShape::Poster;
        drawing.width = 240;
        // The caption is the name from the path, so "/demo/logo/faro.png" draws "faro". The seed
        // is derived from it, so a name keeps the same seed while the program runs.
        drawing.caption = req.matches[1].str();
        drawing.seed = std::hash<std::string>{}(drawing.caption);
        answerImage(res, state->logos.obtain(req.path, drawing));
    });

    addServiceControl(
        web, "/__demo/sources",
        [state](const Json &change) {
            // Taken here because applyControl() and the reset() it calls don't lock. Holding it
            // for the whole change keeps other requests from seeing a half-applied one.
            std::lock_guard lock(state->mutex);
            applyControl(*state, change);
        },
        [state] {
            std::lock_guard lock(state->mutex);
            return stateJson(*state);
        });
}

} // namespace vexto::demo
