// vexto-probe rank: stream ranking as a filter.
#include "probe_commands.h"

#include "ranking.h"

#include <iostream>
#include <iterator>

namespace vexto::probe {

namespace {

// A missing key and a value that cannot be turned into a whole number both give 0, so callers
// cannot tell them from a real 0.
int intOf(const Json &input, const char *key)
{
    const Json *v = json::find(input, key);
    return v ? int(json::truncToInt(*v).value_or(0)) : 0;
}

int probeRank(const QStringList &args)
{
    if (!args.isEmpty()) {
        printUsage("rank");
        return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const Json input = json::decodeOrNull(QByteArray::fromStdString(text));
    // Unparsable input is null by now and ends here too, with 1.
    if (!input.is_object()) {
        std::cerr << "vexto-probe rank: stdin is not a JSON object\n";
        return 1;
    }

    // Titles the caller does not know come as null.
    QStringList titles;
    // A null title stays in the list as an empty string, so the titles after it keep their
    // positions: ["A", null, "B"] gives three entries. A missing or non-array value leaves the
    // list empty.
    if (const Json *t = json::find(input, "titles"); t && t->is_array())
        for (const Json &title : *t)
            titles << (title.is_null() ? QString() : json::textOf(title));

    OpcionesFuentes opciones;
    opciones.temporada = intOf(input, "temporada");
    opciones.episodio = intOf(input, "episodio");
    // Assigned only when the key is present, so otherwise the default of OpcionesFuentes stands;
    // temporada and episodio are overwritten either way.
    if (const Json *e = json::find(input, "esEpisodio"))
        opciones.esEpisodio = json::isTrue(*e);

    const Json *streams = json::find(input, "streams");
    Json out = Json::array();
    // Without "streams" the ranking runs on an empty array. The records are printed in the order
    // it returns them, with no sorting here.
    for (const FuentePuntuada &r : extraerFuentesPuntuadas(streams ? *streams : Json::array(), titles, opciones)) {
        Json headers = Json::object();
        for (const auto &[name, value] : r.fuente.headers)
            headers[name.toStdString()] = value.toStdString();
        out.push_back(Json{{"url", r.fuente.url.toStdString()},
                           {"headers", std::move(headers)},
                           {"requiereDescarga", r.fuente.requiereDescarga},
                           {"esCam", r.fuente.esCam},
                           {"esBajaResolucion", r.fuente.esBajaResolucion},
                           {"score", r.score}});
    }
    std::cout << json::dumpUtf8(out).toStdString() << '\n' << std::flush;
    return 0;
}

// The help text starts with the command's synopsis, because printUsage() puts it straight after
// the program name.
const Registration reg{{"rank", &probeRank,
                        "rank: stdin one JSON object {\"streams\": [...], \"titles\": [...], \"temporada\", "
                        "\"episodio\", \"esEpisodio\"} -> stdout the ranked records as a JSON array of "
                        "{url, headers, requiereDescarga, esCam, esBajaResolucion, score}"}};

} // namespace

} // namespace vexto::probe
