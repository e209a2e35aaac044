// The OpenSubtitles-style addon on the Subtitles listener, for every IMDb id
// of the catalogue (movies and series episodes), and the SRT files it points at.
//
// GET /subtitles/<kind>/<id>.json, <kind> "movie" or "series", <id> "tt…" for a
//   movie or "tt…:<season>:<episode>" for an episode (the colons may come
//   escaped as %3A) -> {"subtitles": [{"id", "url", "lang"}, …]}; an id the
//   catalogue does not have (or of the other kind, or an episode past its
//   season) -> {"subtitles": []}. A title's list, in this order:
//     real Spanish "spa"; English text declared "spa"; "eng"; the number 42;
//     "por"; "fre"; the Spanish URL again (a repeat to drop); an entry without
//     "url"; one with an empty "lang".
//   Movie tt9900101 (the catalogue's first movie) instead starts with nine
//   entries declared "spa" under different URLs, written in: Spanish, English,
//   Spanish, Portuguese, French, Spanish, English, English, English; a client
//   that checks only the first six keeps the last three as Spanish.
// GET /files/<title>/<variant>.srt -> the SRT (application/x-subrip, UTF-8),
//   with Range; <title> is the IMDb id with ":" written "-" ("tt9900202-1-5").
//   Ten cues over the first 30 seconds, each naming the language it is written
//   in. Unknown titles or variants -> 404.
// Control: POST /__demo/subtitles {"reset": true} clears the counts; GET shows
//   {"requests": {"list": n, "files": {"/files/…": n}}}.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue.h"
#include "demo_server.h"
#include "services.h"

namespace vexto::demo {
namespace {

using Json = nlohmann::ordered_json;

// The movie whose list carries nine Spanish-declared entries.
constexpr const char *kManySpanishMovie = "tt9900101";

enum class Written { Spanish, English, Portuguese, French, None };

struct Variant {
    const char *name;   // file name without ".srt"
    Written written;    // what the text really is
    const char *label;  // first line of every cue
};

constexpr Variant kVariants[] = {
    {"es", Written::Spanish, "Español"},
    {"es-2", Written::Spanish, "Español (copia 2)"},
    {"es-3", Written::Spanish, "Español (copia 3)"},
    {"es-en", Written::English, "English (tagged spa)"},
    {"es-en-7", Written::English, "English (tagged spa, 7)"},
    {"es-en-8", Written::English, "English (tagged spa, 8)"},
    {"es-en-9", Written::English, "English (tagged spa, 9)"},
    {"es-pt", Written::Portuguese, "Português (tagged spa)"},
    {"es-fr", Written::French, "Français (tagged spa)"},
    {"en", Written::English, "English"},
    {"pt", Written::Portuguese, "Português"},
    {"fr", Written::French, "Français"},
    {"und", Written::None, "Sin idioma"},
};

const Variant *findVariant(const std::string &name)
{
    for (const Variant &v : kVariants)
        if (name == v.name)
            return &v;
    return nullptr;
}

// Ten lines per language. The language check counts marker words, so each
// text is full of its own language's and free of the others'.
const std::vector<std::string> &lines(Written w)
{
    static const std::vector<std::string> spanish{
        "El faro está encendido otra vez esta noche.", "Pero nadie sabe quién sube la escalera.",
        "Estoy seguro de que somos los únicos aquí.",  "Ahora escucha el mar, señor.",
        "Las olas traen una carta del norte.",         "¿Eres tú el guardián del faro?",
        "Porque la luz nunca se apaga.",               "También yo la vi una vez.",
        "Los barcos vuelven ahora al puerto.",         "Fin de los subtítulos en español."};
    static const std::vector<std::string> english{
        "The light is on again, and you can see it from the hill.",
        "What was that noise? I think it was the wind.",
        "Are you sure that this is the right way?",
        "We have to climb the stairs with your lamp.",
        "The letter came from the north, just like you said.",
        "Were you the keeper of this lighthouse?",
        "The light will never go out, and that is the point.",
        "I have seen this ship before, with the red sails.",
        "Just wait here, the boats will come back from the sea.",
        "That was the end of the English subtitles."};
    static const std::vector<std::string> portuguese{
        "Não acredito, mas o farol está aceso agora.", "Estou aqui com meu irmão.",
        "Isso é uma carta do seu pai.",                "Obrigado, senhor, mas não posso ficar.",
        "O barco chega agora com uma luz vermelha.",   "Meu avô dizia isso todas as noites.",
        "Aqui ninguém sobe sem uma lanterna.",         "Seu barco não voltou, senhor.",
        "Obrigado por ficar comigo agora.",            "Fim das legendas em português."};
    static const std::vector<std::string> french{
        "Bonjour monsieur, vous êtes dans le phare.", "Nous avons une lettre avec votre nom.",
        "Les bateaux rentrent maintenant.",           "Mais personne ne monte les escaliers.",
        "Des lumières dans le ciel, chaque nuit.",    "Vous venez avec nous maintenant ?",
        "Votre frère garde les clefs des portes.",    "Bonjour, nous cherchons une lanterne.",
        "Mais le vent souffle dans les voiles.",      "Fin des sous-titres en français."};
    static const std::vector<std::string> none{
        "…", "♪ ♪ ♪", "[viento]", "[olas]", "…", "♪ ♪ ♪", "[campana]", "[gaviotas]", "…", "[silencio]"};
    switch (w) {
    case Written::Spanish: return spanish;
    case Written::English: return english;
    case Written::Portuguese: return portuguese;
    case Written::French: return french;
    case Written::None: break;
    }
    return none;
}

std::string timestamp(int ms)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return buf;
}

std::string srt(const Variant &v, const std::string &title)
{
    const std::vector<std::string> &text = lines(v.written);
    std::string out;
    for (int i = 0; i < int(text.size()); ++i) {
        const int start = i * 3000 + 300;
        out += std::to_string(i + 1) + "\n" + timestamp(start) + " --> " + timestamp(start + 2500) + "\n";
        out += std::string(v.label) + (i == 0 ? " · " + title : "") + "\n" + text[size_t(i)] + "\n\n";
    }
    return out;
}

int toNumber(const std::string &text)
{
    if (text.empty() || text.size() > 4
        || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return -1;
    return std::stoi(text);
}

// A movie "tt…" or an episode "tt…<sep><season><sep><episode>" of the catalogue.
bool isKnownTitle(const std::string &kind, const std::string &id, char sep)
{
    if (kind == "movie")
        return id.find(sep) == std::string::npos && findMovieByImdb(id) != nullptr;
    if (kind != "series")
        return false;
    const size_t a = id.find(sep);
    const size_t b = a == std::string::npos ? a : id.find(sep, a + 1);
    if (b == std::string::npos)
        return false;
    const CatalogueSeries *show = findSeriesByImdb(id.substr(0, a));
    return show && show->hasEpisode(toNumber(id.substr(a + 1, b - a - 1)), toNumber(id.substr(b + 1)));
}

// The file name form of a title: "tt9900202:1:5" -> "tt9900202-1-5".
std::string fileTitle(std::string id)
{
    std::replace(id.begin(), id.end(), ':', '-');
    return id;
}

Json subtitleList(const std::string &base, const std::string &id)
{
    const std::string title = fileTitle(id);
    auto url = [&](const char *variant) { return base + "/files/" + title + "/" + variant + ".srt"; };
    auto entry = [&](const char *variant, const char *lang) {
        return Json{{"id", "vx-" + title + "-" + variant}, {"url", url(variant)}, {"lang", lang}};
    };
    Json list = Json::array();
    if (id == kManySpanishMovie) {
        for (const char *v : {"es", "es-en", "es-2", "es-pt", "es-fr", "es-3", "es-en-7", "es-en-8", "es-en-9"})
            list.push_back(entry(v, "spa"));
    } else {
        list.push_back(entry("es", "spa"));
        list.push_back(entry("es-en", "spa"));
    }
    list.push_back(entry("en", "eng"));
    list.push_back(42);
    list.push_back(entry("pt", "por"));
    list.push_back(entry("fr", "fre"));
    list.push_back(Json{{"id", "vx-" + title + "-es-again"}, {"url", url("es")}, {"lang", "spa"}});
    list.push_back(Json{{"id", "vx-" + title + "-no-url"}, {"lang", "eng"}});
    list.push_back(Json{{"id", "vx-" + title + "-und"}, {"url", url("und")}, {"lang", ""}});
    return list;
}

struct SubtitlesState {
    std::mutex mutex;
    int lists = 0;
    std::map<std::string, int> files;
};

} // namespace

void addSubtitleRoutes(DemoServer &server)
{
    httplib::Server &subs = server.listener(Listener::Subtitles);
    auto state = std::make_shared<SubtitlesState>();
    keepRangesInBounds(subs);

    subs.Get(R"(/subtitles/([^/]+)/(.+)\.json)", [&server, state](const httplib::Request &req,
                                                                 httplib::Response &res) {
        {
            std::lock_guard lock(state->mutex);
            ++state->lists;
        }
        // cpp-httplib has already decoded the path, so escaped colons arrive as ":".
        const std::string kind = req.matches[1];
        const std::string id = req.matches[2];
        Json list = isKnownTitle(kind, id, ':') ? subtitleList(server.subtitlesBase(), id) : Json::array();
        answerJson(res, 200, Json{{"subtitles", std::move(list)}});
    });

    subs.Get(R"(/files/([^/]+)/([^/]+)\.srt)", [state](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(state->mutex);
            ++state->files[req.path];
        }
        const std::string title = req.matches[1];
        const Variant *variant = findVariant(req.matches[2]);
        if (!variant || !(isKnownTitle("movie", title, '-') || isKnownTitle("series", title, '-'))) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        // Left without a status, so cpp-httplib answers a Range with 206 and the slice.
        res.set_content(srt(*variant, title), "application/x-subrip");
    });

    addServiceControl(
        subs, "/__demo/subtitles",
        [state](const Json &change) {
            const bool reset = resetRequested(change);
            std::lock_guard lock(state->mutex);
            if (reset) {
                state->lists = 0;
                state->files.clear();
            }
        },
        [state] {
            std::lock_guard lock(state->mutex);
            Json files = Json::object();
            for (const auto &[path, n] : state->files)
                files[path] = n;
            return Json{{"requests", {{"list", state->lists}, {"files", std::move(files)}}}};
        });
}

} // namespace vexto::demo
