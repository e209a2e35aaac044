// vexto-probe top10-score: how a chart title is matched to a TMDB result.
#include "probe_commands.h"

#include "top10.h"

#include <iostream>
#include <iterator>

namespace vexto::probe {

namespace {

int probeTop10Score(const QStringList &args)
{
    if (!args.isEmpty()) {
        printUsage("top10-score");
        return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const Json input = json::decodeOrNull(QByteArray::fromStdString(text));
    // Broken JSON arrives as null and is refused here, so the lookups below work on an object.
    if (!input.is_object()) {
        std::cerr << "vexto-probe top10-score: stdin is not a JSON object\n";
        return 1;
    }
    // Surrounding spaces are cut before matching, so " Dune " is looked up as "Dune".
    const QString query = json::textOfMember(input, "query").trimmed();
    const Json *year = json::find(input, "year");
    const Json *esSerie = json::find(input, "esSerie");
    const Json *results = json::find(input, "results");
    const top10::Candidato c =
        top10::mejorCandidato(query, year ? top10::anioDeEntrada(*year) : std::nullopt, esSerie && json::isTrue(*esSerie),
                              results ? *results : Json::array());
    // Both keys are printed in every case, each null on its own when absent; with neither, the
    // line holds a null match and a null score, still with exit code 0.
    const Json out{{"match", c.elegido ? *c.elegido : Json()},
                   {"score", c.puntuacion ? Json(*c.puntuacion) : Json()}};
    std::cout << json::dumpUtf8(out).toStdString() << '\n' << std::flush;
    return 0;
}

const Registration reg{{"top10-score", &probeTop10Score,
                        "top10-score: stdin one JSON object {\"query\", \"year\", \"esSerie\", \"results\": [...]} -> "
                        "stdout {\"match\": the chosen TMDB result or null, \"score\": the best score or null}"}};

} // namespace

} // namespace vexto::probe
