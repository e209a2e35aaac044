// The programme guides (XMLTV) of the demo channels, on the web listener. The
// programmes are made around the moment of the request (from midnight UTC of
// the day before to three days after it, each day's schedule its own), so a
// running program always finds something on air; the same moment always gets
// the same guide.
//
// GET /demo/epg.xml            the main playlist's channels, by tvg-id: Vexto Noticias
//                              (titles in Spanish and English), Canal Faro, Deportes Sur,
//                              Música Viva, Cultura 24, Dibujos Animados, Canal Ñandú, Canal
//                              Estático; times written in +0100, an "&amp;" entity and a CDATA
//                              description. Named by tv/main.m3u's x-tvg-url (and by tv/mundo.m3u).
// GET /demo/epg-cocina.xml.gz  gzip bytes as application/octet-stream, no Content-Encoding (the
//                              program tells gzip by the bytes): Cocina Abierta, Clásicos de
//                              Siempre. Named by the url-tvg of tv/extra.json and tv/lower.m3u.
// GET /demo/epg-nombres.xml    channels whose ids are no playlist's tvg-id, known only by their
//                              display-name: "Viajes 360" (no tvg-id in the playlists), "Mundo
//                              Directo" (a tvg-id no guide has); times in -0300.
//                              Named, after /demo/epg.xml, by tv/mundo.m3u's comma-separated
//                              x-tvg-url.
// and, below each account's source directory, tv/guia.xml: the account's own guide, behind
// the source's session and registration checks (service_sources.h answers it with
// accountGuideXml): Canal Eterno. Listed by the source manifests' "vexto_epg_sources".
//
// Control (POST /__demo/epg on the web listener, GET shows the state):
//   {"reset": true,              the system clock again, counts cleared
//    "now": 1700000000}          guides made around this moment (seconds since 1970)
//                                instead of the system clock's
// State: {"now": seconds | null, "requests": {"epg.xml": n, "epg-cocina.xml.gz": n,
//         "epg-nombres.xml": n, "guia.xml": n}} (the account's counted once its checks pass)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "demo_server.h"
#include "services.h"

namespace vexto::demo {
namespace {

using Json = nlohmann::ordered_json;

struct Programme {
    const char *title;
    const char *titleEn;  // nullptr: Spanish only
    int minutes;
    const char *category;
    const char *description;
    bool episodes;  // numbered by the day, as a series
};

struct Channel {
    const char *id;
    const char *name;
    std::vector<Programme> schedule;  // repeated through each day, shifted by the day
};

const std::vector<Channel> &mainChannels()
{
    static const std::vector<Channel> c = {
        {"VextoNoticias.demo", "Vexto Noticias",
         {{"Noticias de la mañana", "Morning News", 60, "Noticias", "Lo más importante del día, con el tiempo y el tráfico.", false},
          {"Edición mediodía", "Midday Edition", 30, "Noticias", "Las noticias del mediodía.", false},
          {"Economía al día", "Business Today", 30, "Noticias", "Mercados, empresas y consumo.", false},
          {"El tiempo", "Weather", 15, "Noticias", "La previsión para los próximos días.", false},
          {"Entrevista", "The Interview", 45, "Noticias", "Una conversación sin prisas con quien marca la actualidad.", false}}},
        {"CanalFaro.demo", "Canal Faro",
         {{"El faro de cristal", nullptr, 105, "Cine", "Un farero descubre que la luz guía algo más que barcos.", false},
          {"Cine & Café", nullptr, 30, "Cine", "Estrenos de la semana comentados.", false},
          {"La última marea", nullptr, 95, "Cine", "Drama en un pueblo de pescadores.", false}}},
        {"DeportesSur.demo", "Deportes Sur",
         {{"Fútbol: jornada en directo", nullptr, 120, "Deportes", "Los partidos de la jornada, minuto a minuto.", false},
          {"Resumen deportivo", nullptr, 30, "Deportes", "Goles, canastas y récords del día.", false},
          {"Baloncesto", nullptr, 90, "Deportes", "Partido de la liga.", false}}},
        {"MusicaViva.demo", "Música Viva",
         {{"Éxitos de siempre", nullptr, 60, "Música", "Las canciones que no pasan de moda.", false},
          {"Sesión acústica", nullptr, 30, "Música", "Directos desde nuestro estudio.", false}}},
        {"Cultura24.demo", "Cultura 24",
         {{"Museos del mundo", nullptr, 60, "Cultura", "Un recorrido por las grandes colecciones.", true},
          {"Libros abiertos", nullptr, 30, "Cultura", "Autores y lecturas de la semana.", false},
          {"Teatro en casa", nullptr, 90, "Cultura", "Una obra completa, grabada en escena.", false}}},
        {"Infantil.demo", "Dibujos Animados",
         {{"Las aventuras de Pipo", nullptr, 25, "Infantil", "Pipo y sus amigos exploran el bosque.", true},
          {"Cuentos para dormir", nullptr, 20, "Infantil", "Historias tranquilas para acabar el día.", false},
          {"Dibujos de la mañana", nullptr, 45, "Infantil", "Una selección de series animadas.", false}}},
        {"CanalNandu.demo", "Canal Ñandú",
         {{"Pampa salvaje", nullptr, 50, "Documentales", "La vida en las llanuras del sur.", true},
          {"Aves del continente", nullptr, 40, "Documentales", "Del colibrí al cóndor.", false}}},
        {"CanalEstatico.demo", "Canal Estático",
         {{"Carta de ajuste", nullptr, 120, "General", "Emisión de pruebas.", false}}},
    };
    return c;
}

const std::vector<Channel> &cookingChannels()
{
    static const std::vector<Channel> c = {
        {"CocinaAbierta.demo", "Cocina Abierta",
         {{"Recetas en 30 minutos", nullptr, 30, "Cocina", "Platos rápidos para cada día.", true},
          {"Mercado y temporada", nullptr, 30, "Cocina", "Lo mejor de cada estación.", false},
          {"Gran concurso de cocina", nullptr, 60, "Cocina", "Diez cocineros, una sola plaza.", true}}},
        {"Clasicos.demo", "Clásicos de Siempre",
         {{"Sesión doble", nullptr, 180, "Cine", "Dos clásicos del cine, uno tras otro.", false},
          {"Cine mudo", nullptr, 60, "Cine", "Con música en directo.", false}}},
    };
    return c;
}

const std::vector<Channel> &namedChannels()
{
    static const std::vector<Channel> c = {
        {"demo-viajes", "Viajes 360",
         {{"Rutas por el mundo", nullptr, 60, "Viajes", "Destinos para ir con mochila.", true},
          {"Hoteles con historia", nullptr, 30, "Viajes", "Dormir en un castillo, un faro o un tren.", false}}},
        {"demo-mundo", "Mundo Directo",
         {{"Mundo en directo", nullptr, 60, "Noticias", "Conexiones con corresponsales de todo el mundo.", false},
          {"Debate", nullptr, 60, "Actualidad", "Cuatro voces, un tema.", false}}},
    };
    return c;
}

const std::vector<Channel> &accountChannels()
{
    static const std::vector<Channel> c = {
        {"CanalEterno.demo", "Canal Eterno",
         {{"Maratón de series", nullptr, 50, "Series", "Capítulos seguidos de nuestra serie del mes.", true},
          {"Película de la noche", nullptr, 110, "Cine", "Una película elegida por los espectadores.", false}}},
    };
    return c;
}

std::string escape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// "YYYYMMDDhhmmss ±hhmm" of a UTC moment written in a zone `offsetMinutes` east of UTC.
std::string xmltvTime(std::int64_t seconds, int offsetMinutes)
{
    std::int64_t local = seconds + std::int64_t(offsetMinutes) * 60;
    const std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const std::int64_t rest = local - days * 86400;
    // Civil date from days since 1970 (H. Hinnant's algorithm).
    std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char buffer[96];
    const int off = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    std::snprintf(buffer, sizeof buffer, "%04lld%02lld%02lld%02lld%02lld%02lld %c%02d%02d", (long long)y, (long long)m,
                  (long long)d, (long long)(rest / 3600), (long long)(rest / 60 % 60), (long long)(rest % 60),
                  offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return buffer;
}

std::string guideXml(const std::vector<Channel> &channels, std::int64_t now, int offsetMinutes)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                      "<tv generator-info-name=\"vexto-demo-server\">\n";
    for (const Channel &c : channels) {
        out += "  <channel id=\"" + escape(c.id) + "\">\n    <display-name lang=\"es\">" + escape(c.name)
               + "</display-name>\n  </channel>\n";
    }
    const std::int64_t day = 86400;
    const std::int64_t today = (now >= 0 ? now / day : (now - day + 1) / day) * day;
    for (size_t ci = 0; ci < channels.size(); ++ci) {
        const Channel &c = channels[ci];
        for (std::int64_t d = today - day; d < today + 4 * day; d += day) {
            const std::int64_t dayNumber = d / day;
            size_t k = size_t(dayNumber + std::int64_t(ci)) % c.schedule.size();
            int episode = 1;
            for (std::int64_t t = d; t < d + day; ++k) {
                const Programme &p = c.schedule[k % c.schedule.size()];
                const std::int64_t end = std::min(t + std::int64_t(p.minutes) * 60, d + day);
                if (end > now - 6 * 3600 && t < now + 3 * day) {
                    out += "  <programme start=\"" + xmltvTime(t, offsetMinutes) + "\" stop=\""
                           + xmltvTime(end, offsetMinutes) + "\" channel=\"" + escape(c.id) + "\">\n";
                    out += "    <title lang=\"es\">" + escape(p.title) + "</title>\n";
                    if (p.titleEn)
                        out += "    <title lang=\"en\">" + escape(p.titleEn) + "</title>\n";
                    // One description in CDATA, as some grabbers write them.
                    if (k % 5 == 0)
                        out += "    <desc lang=\"es\"><![CDATA[" + std::string(p.description) + "]]></desc>\n";
                    else
                        out += "    <desc lang=\"es\">" + escape(p.description) + "</desc>\n";
                    out += "    <category lang=\"es\">" + escape(p.category) + "</category>\n";
                    if (p.episodes)
                        out += "    <episode-num system=\"xmltv_ns\">" + std::to_string(dayNumber % 5) + "."
                               + std::to_string(episode - 1) + ".</episode-num>\n";
                    out += "  </programme>\n";
                }
                if (p.episodes)
                    ++episode;
                t = end;
            }
        }
    }
    out += "</tv>\n";
    return out;
}

std::string gzip(const std::string &plain)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(plain.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct EpgState {
    std::mutex mutex;
    std::optional<std::int64_t> now;
    std::map<std::string, int> requests;

    std::int64_t moment(const std::string &kind)
    {
        std::lock_guard lock(mutex);
        ++requests[kind];
        if (now)
            return *now;
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

// The state of each running double's guides, for the account's guide that
// the sources' routes answer.
std::mutex registryMutex;
std::map<const DemoServer *, std::weak_ptr<EpgState>> &registry()
{
    static std::map<const DemoServer *, std::weak_ptr<EpgState>> r;
    return r;
}

} // namespace

std::string accountGuideXml(const DemoServer &server)
{
    std::shared_ptr<EpgState> state;
    {
        std::lock_guard lock(registryMutex);
        auto it = registry().find(&server);
        if (it != registry().end())
            state = it->second.lock();
    }
    if (!state)
        state = std::make_shared<EpgState>();
    return guideXml(accountChannels(), state->moment("guia.xml"), 0);
}

void addEpgRoutes(DemoServer &server)
{
    auto state = std::make_shared<EpgState>();
    {
        std::lock_guard lock(registryMutex);
        registry()[&server] = state;
    }
    httplib::Server &web = server.listener(Listener::Web);
    const char *xml = "application/xml; charset=UTF-8";

    web.Get("/demo/epg.xml", [state, xml](const httplib::Request &, httplib::Response &res) {
        res.set_content(guideXml(mainChannels(), state->moment("epg.xml"), 60), xml);
    });
    web.Get("/demo/epg-cocina.xml.gz", [state](const httplib::Request &, httplib::Response &res) {
        res.set_content(gzip(guideXml(cookingChannels(), state->moment("epg-cocina.xml.gz"), 0)),
                        "application/octet-stream");
    });
    web.Get("/demo/epg-nombres.xml", [state, xml](const httplib::Request &, httplib::Response &res) {
        res.set_content(guideXml(namedChannels(), state->moment("epg-nombres.xml"), -180), xml);
    });
    addServiceControl(
        web, "/__demo/epg",
        [state](const Json &change) {
            if (!change.is_object())
                throw std::invalid_argument("expected a JSON object");
            for (auto it = change.begin(); it != change.end(); ++it) {
                if (it.key() == "reset" && it.value().is_boolean())
                    continue;
                if (it.key() == "now" && it.value().is_number_integer())
                    continue;
                throw std::invalid_argument("unknown or mistyped setting " + it.key());
            }
            std::lock_guard lock(state->mutex);
            if (change.value("reset", false)) {
                state->now.reset();
                state->requests.clear();
            }
            if (change.contains("now"))
                state->now = change["now"].get<std::int64_t>();
        },
        [state] {
            std::lock_guard lock(state->mutex);
            Json requests = Json::object();
            for (const auto &[kind, n] : state->requests)
                requests[kind] = n;
            return Json{{"now", state->now ? Json(*state->now) : Json(nullptr)}, {"requests", std::move(requests)}};
        });
}

} // namespace vexto::demo
