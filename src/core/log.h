#pragma once

#include <QString>

namespace vexto::log {

// Debug lines of the program, written to stderr without levels. Callers pass
// the line with its prefix ("[VEXTO BOOT] ", "[VEXTO SPLASH] ", ...).
// Secrets registered with addSecret() are masked wherever they appear.
void line(const QString &text);

// Registers a value (token, password, source address, device id) that must
// never reach the log. Empty and very short values are ignored.
void addSecret(const QString &value);
void clearSecrets();

// Tests capture the lines instead of (not in addition to) stderr.
using Sink = void (*)(const QString &);
void setSink(Sink sink);

} // namespace vexto::log
