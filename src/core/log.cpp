/*
 * Masks registered secrets in each line, then passes it to the sink, or to stderr when no sink is
 * set. Secrets and sink are process-wide, and a secret affects only lines written after it is
 * added.
 */
#include "log.h"

#include <QSet>
#include <cstdio>

namespace vexto::log {
namespace {
QSet<QString> &secrets()
{
    static QSet<QString> s;
    return s;
}
Sink &sink()
{
    static Sink s = nullptr;
    return s;
}
} // namespace

void line(const QString &text)
{
    QString out = text;
    for (const QString &s : std::as_const(secrets()))
        out.replace(s, QStringLiteral("***"));
    if (Sink s = sink()) {
        s(out);
        return;
    }
    const QByteArray bytes = out.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void addSecret(const QString &value)
{
    // Masking a one-letter value would riddle ordinary text with asterisks.
    if (value.trimmed().size() >= 4)
        secrets().insert(value);
}

void clearSecrets() { secrets().clear(); }

void setSink(Sink s) { sink() = s; }

} // namespace vexto::log
