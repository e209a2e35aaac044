// vexto-probe: runs the program's pure functions from the command line, for
// developers and scripted checks. Subcommands register themselves (see
// probe_commands.h); this file only dispatches.
#include "probe_commands.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vexto::probe {

namespace {

// A static inside a function is built on first use. Registrations are constructed before main() in
// an unspecified order across source files, so a plain global list might not exist yet.
std::vector<Command> &registry()
{
    static std::vector<Command> list;
    return list;
}

} // namespace

Registration::Registration(const Command &command)
{
    // The copy holds only pointers, so the name and help texts must outlive the program's run, as
    // string literals do.
    registry().push_back(command);
}

std::vector<Command> commands()
{
    // Sorts a copy, which keeps the listing independent of the order in which the files were
    // linked.
    std::vector<Command> sorted = registry();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command &a, const Command &b) { return std::strcmp(a.name, b.name) < 0; });
    return sorted;
}

void printUsage(const char *command)
{
    // Null, or a name that matches nothing, falls through to the full list.
    for (const Command &c : commands()) {
        if (command && std::strcmp(command, c.name) == 0) {
            std::fprintf(stderr, "usage: vexto-probe %s\n", c.help);
            return;
        }
    }
    std::fprintf(stderr, "usage: vexto-probe <command> [args...]\n\ncommands:\n");
    for (const Command &c : commands())
        std::fprintf(stderr, "  %s\n", c.help);
}

bool readLine(std::string &line)
{
    // An empty line returns true with empty text, and a last line without a line ending still
    // counts; only the end of input gives false.
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

std::string jsonString(const QString &text)
{
    // Without indentation the result stays on one line, non-ASCII text is written as it is, and
    // invalid UTF-8 is replaced instead of throwing.
    return nlohmann::ordered_json(text.toStdString())
        .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace vexto::probe

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // C++ streams and stdio now buffer separately, so a command mixing both on stdout could see
    // its output reordered.
    std::ios::sync_with_stdio(false);

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        vexto::probe::printUsage();
        return 2;
    }
    const QString name = args.takeFirst();
    // Requested help goes to stdout with code 0; a missing command prints to stderr with 2.
    if (name == QLatin1String("help") || name == QLatin1String("--help") || name == QLatin1String("-h")) {
        std::printf("usage: vexto-probe <command> [args...]\n\ncommands:\n");
        for (const auto &c : vexto::probe::commands())
            std::printf("  %s\n", c.help);
        return 0;
    }
    for (const auto &c : vexto::probe::commands()) {
        if (name == QLatin1String(c.name))
            return c.run(args);
    }
    std::fprintf(stderr, "vexto-probe: unknown command '%s'\n\n", qPrintable(name));
    vexto::probe::printUsage();
    return 2;
}
