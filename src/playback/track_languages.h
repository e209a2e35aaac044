#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace vexto {

// Language codes of audio and subtitle tracks arrive as free text (es, spa,
// es-419, pt_BR, und, ...). These functions reduce them and name them.

// Base code, two letters where a three-letter form is known (spa -> es,
// pt_BR -> pt, es-419 -> es); "" for a null or blank code.
QString normalizarCodigoIdioma(const QString &code);

// Whether the base of the code is es, spa or esp (es_ES, ES-es yes; es419 no).
bool codigoDeclaradoEspanol(const QString &code);

// Spanish name of the language: "Español latino" for es-419 / es-la, a name
// from the table by the whole code or its base, else the code in upper case;
// "Desconocido" for a null or blank code.
QString nombreIdioma(const QString &code);

// What tells apart the rows of a track dialog that would read the same
// ("English", "English"): for each label, "" when no other row has it;
// otherwise the row's own description (an audio track's title) when it is
// not blank, differs from the label and no other row of that label has it;
// else the row's place among the rows of that label, "1", "2", ...
// descripciones may be shorter than etiquetas (missing ones are blank).
QStringList detallesDistintivos(const QStringList &etiquetas, const QStringList &descripciones = {});

// Total case-insensitive occurrences of the words in text between two word
// boundaries (\b), word characters being the ASCII letters, digits and
// underscore only: "señor" in "el señor." counts, "señores" does not.
int contarMarcadoresIdioma(const QString &text, const QStringList &words);

// Marker words of the subtitle language check.
const QStringList &marcadoresEspanol();
const QStringList &marcadoresIngles();
const QStringList &marcadoresPortugues();
const QStringList &marcadoresFrances();

// How much of a subtitle file the language check looks at.
inline constexpr int kBytesVerificacionSubtitulo = 60000;
// Time the subtitle server has to start answering the check.
inline constexpr int kLimiteVerificacionSubtituloMs = 5000;

// The code to use for a subtitle declared as declaredCode whose file starts
// with firstBytes (only the first kBytesVerificacionSubtitulo are read). A
// subtitle declared Spanish that is clearly English, Portuguese or French
// gets "en", "pt" or "fr"; anything else keeps the declared code.
QString idiomaDeTextoSubtitulo(const QString &declaredCode, const QByteArray &firstBytes);

// One subtitle a subtitles addon offers: its address and declared language.
struct SubtituloOfrecido
{
    QString url;
    QString idioma; // "und" when the answer gives none
};

// The subtitles of an addon answer body {"subtitles": [{url, lang}, ...]}:
// objects with an address the media engine accepts, the first of each
// address, in the answer's order; none for anything unreadable.
QList<SubtituloOfrecido> subtitulosDeRespuesta(const QByteArray &cuerpo);

// Downloads the start of the subtitle at url and applies
// idiomaDeTextoSubtitulo. Codes that do not declare Spanish come back
// unchanged without a request; any failure (non-http URL, network, time-out,
// a status other than 200/206) keeps the declared code. Never throws.
// limitMs: time for the answer to start (and, after that, for each chunk).
QCoro::Task<QString> verificarIdiomaSubtitulo(QString declaredCode, QString url,
                                              int limitMs = kLimiteVerificacionSubtituloMs);

} // namespace vexto
