#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Subcommands of vexto-probe, the developer tool that runs the program's pure
// functions on stdin/stdout. A subcommand lives in its own probe_<name>.cpp
// and registers itself there, so adding one touches no other file:
//
//   namespace {
//   int run(const QStringList &args) { ... }
//   const vexto::probe::Registration reg{{"name", &run, "name <arg>: one-line help"}};
//   }
//
// args are the words after the subcommand name. Return 0 on success, 2 for a
// usage error (after printing usage(command) to stderr), 1 for bad input.

namespace vexto::probe {

using CommandFn = int (*)(const QStringList &args);

struct Command
{
    const char *name;
    CommandFn run;
    const char *help; // one line, starting with the command's synopsis
};

struct Registration
{
    explicit Registration(const Command &command);
};

// Registered commands, sorted by name.
std::vector<Command> commands();

// Prints the usage of one command (or of the tool when null) to stderr.
void printUsage(const char *command = nullptr);

// One line of stdin without its line ending (LF or CRLF); false at the end.
bool readLine(std::string &line);

// A text as one JSON string literal (UTF-8, control characters escaped).
std::string jsonString(const QString &text);

int probeTranslate(const QStringList &args);

} // namespace vexto::probe
