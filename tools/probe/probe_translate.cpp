// vexto-probe translate: the interface translation as a filter.
#include "probe_commands.h"

#include "translation.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace vexto::probe {

// Each output line is a JSON string so that line breaks and quotes inside a
// translation survive; --json lets the input carry them the same way.
int probeTranslate(const QStringList &args)
{
    bool jsonInput = false;
    QStringList rest;
    for (const QString &a : args) {
        if (a == QLatin1String("--json"))
            jsonInput = true;
        else
            rest << a;
    }
    if (rest.size() != 1 || rest.front().startsWith(u'-')) {
        printUsage("translate");
        return 2;
    }
    const QString code = rest.front();

    std::string line;
    long lineNumber = 0;
    while (readLine(line)) {
        ++lineNumber;
        QString text;
        if (jsonInput) {
            const auto value = nlohmann::ordered_json::parse(line, nullptr, false);
            if (!value.is_string()) {
                std::cerr << "vexto-probe translate: line " << lineNumber << " is not a JSON string\n";
                return 1;
            }
            text = QString::fromStdString(value.get<std::string>());
        } else {
            text = QString::fromUtf8(line.data(), qsizetype(line.size()));
        }
        std::cout << jsonString(traducirTextoVexto(text, code)) << '\n' << std::flush;
    }
    return 0;
}

namespace {

const Registration reg{{"translate", &probeTranslate,
                        "translate <lang> [--json]: each stdin line (UTF-8 Spanish source text) -> its translation "
                        "into <lang> as one JSON string per stdout line, e.g. \"HOME\"; --json: input lines are "
                        "JSON strings too"}};

} // namespace

} // namespace vexto::probe
