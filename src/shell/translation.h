#pragma once

#include <QString>

#include <array>
#include <span>

namespace vexto {

// Interface texts are written in Spanish in the sources and translated at
// display time. Translation is a pure function of (text, language code):
// an exact-match table first, then a fixed list of patterns for texts that
// carry numbers, names or times. Anything unknown comes back unchanged.

// Position of a language in every translation list: "en" 0, "pt" 1, "fr" 2,
// "it" 3, "de" 4; -1 for Spanish (the source) and any other code.
int indiceIdiomaVexto(const QString &code);

// Display name of an interface language; unknown codes get "English".
QString nombreIdiomaAplicacion(const QString &code);

// The text to show for a Spanish source text in the given language.
QString traducirTextoVexto(const QString &text, const QString &code);

// One row of the exact-match table: the Spanish key and its translations in
// the order English, Portuguese, French, Italian, German.
struct TranslationRow
{
    const char16_t *key;
    std::array<const char16_t *, 5> values;
};

// The exact-match table in its source order (tests and tools inspect it).
std::span<const TranslationRow> translationTable();

} // namespace vexto
