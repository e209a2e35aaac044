// vexto-probe m3u: playlists parsed and merged, before any shuffling.
#include "probe_commands.h"

#include "canales_tv.h"
#include "json.h"
#include "m3u.h"

#include <iostream>
#include <iterator>

namespace vexto::probe {

namespace {

int probeM3u(const QStringList &args)
{
    if (!args.isEmpty()) {
        printUsage("m3u");
        return 2;
    }
    // Stream buffer iterators read the raw bytes, whitespace included, which formatted input would
    // skip.
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    // Empty or broken JSON comes back as null, so the array check below rejects it with the same
    // message as a wrong type.
    const Json input = json::decodeOrNull(QByteArray::fromStdString(text));
    if (!input.is_array()) {
        std::cerr << "vexto-probe m3u: stdin is not a JSON array of playlist texts\n";
        return 1;
    }
    std::vector<std::vector<CanalTv>> listas;
    // Output is written only after the merge, so one bad element ends the run with 1 and nothing
    // on stdout.
    for (const Json &playlist : input) {
        if (!playlist.is_string()) {
            std::cerr << "vexto-probe m3u: every playlist must be a JSON string\n";
            return 1;
        }
        listas.push_back(m3u::parsearM3u(playlist.get_ref<const std::string &>()));
    }

    Json out = Json::array();
    // The parsed lists are moved into the merge, so listas must not be read afterwards.
    for (const CanalTv &canal : canales::fusionarCanales(std::move(listas))) {
        Json fuentes = Json::array();
        for (const FuenteTv &f : canal.fuentes) {
            // Headers become an object: if a name occurs twice, the later value replaces the
            // earlier.
            Json headers = Json::object();
            for (const auto &[name, value] : f.headers)
                headers[name] = value;
            fuentes.push_back(Json{{"url", f.url}, {"headers", std::move(headers)}});
        }
        out.push_back(Json{{"tvgId", canal.tvgId},
                           {"nombre", canal.nombre},
                           {"logo", canal.logo},
                           {"fuentes", std::move(fuentes)}});
    }
    std::cout << json::dumpUtf8(out).toStdString() << '\n' << std::flush;
    return 0;
}

// Constructing this static object before main() runs is what makes the command known to the
// dispatcher.
const Registration reg{{"m3u", &probeM3u,
                        "m3u: stdin a JSON array of playlist texts; stdout the merged channels in merge order"}};

} // namespace

} // namespace vexto::probe
