#include "translation.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace vexto {

namespace {

using Five = std::array<const char16_t *, 5>;

const QString kBrand = QStringLiteral("VEXTO DAZIR");

// Built once; every lookup afterwards is a single hash probe.
const QHash<QString, std::array<QString, 5>> &table()
{
    static const auto hash = [] {
        QHash<QString, std::array<QString, 5>> h;
        const auto rows = translationTable();
        h.reserve(qsizetype(rows.size()));
        for (const TranslationRow &row : rows) {
            std::array<QString, 5> values;
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = QString::fromUtf16(row.values[i]);
            // insert replaces an existing entry, so if a key occurs in two rows the later row
            // wins.
            h.insert(QString::fromUtf16(row.key), values);
        }
        return h;
    }();
    return hash;
}

// How a matched pattern becomes the result; X is the captured part.
enum class Shape {
    Greeting,    // L + ", " + X
    SavedTitles, // n + " " + singular/plural word
    Plural,      // X + " " + the singular or the plural word, by the language's rule for the number X
    Count,       // X + " " + L
    Top,         // "TOP " + X + " • " + L
    Template,    // L with the placeholder replaced by X
    Prefix,      // L + " " + X
    Episode,     // L + " " + X, upper-cased when the source is all capitals
    PrefixTr,    // L + " " + translation of X
    AudioLabel,  // table's "Audio" + ": " + translation of X
    EpisodeLabel, // "Series • T2 E5 — Name" with the language's letter for the season
    EpisodeNumber, // "T2 E5" alone, the same way
};

struct Rule
{
    QRegularExpression re;
    Shape shape;
    Five words;                             // Plural: the plural words
    const char16_t *placeholder = nullptr;
    Five singular = {};                     // Plural: the singular words
};

// Every pattern must cover the whole text: \A...\z, so that a trailing line
// break does not count as the end the way "$" would let it.
QRegularExpression whole(const char16_t *pattern,
                         QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf16(pattern)), options);
}

const Five kSavedSingular = {u"saved title", u"título salvo", u"titre enregistré", u"titolo salvato",
                             u"gespeicherter Titel"};
const Five kSavedPlural = {u"saved titles", u"títulos salvos", u"titres enregistrés", u"titoli salvati",
                           u"gespeicherte Titel"};

// Tried in this order; the first match wins.
const std::vector<Rule> &rules()
{
    static const std::vector<Rule> list = [] {
        std::vector<Rule> r;
        r.push_back({whole(uR"(HOLA, (.+))"), Shape::Greeting,
                     {u"HELLO", u"OLÁ", u"BONJOUR", u"CIAO", u"HALLO"}});
        r.push_back({whole(uR"((\d+) títulos guardados)"), Shape::SavedTitles, {}});
        // The source writes "1 CANAL DISPONIBLE" and "1 temporada"; the
        // number decides either way.
        r.push_back({whole(uR"((\d+) (?:CANALES DISPONIBLES|CANAL DISPONIBLE))"), Shape::Plural,
                     {u"CHANNELS AVAILABLE", u"CANAIS DISPONÍVEIS", u"CHAÎNES DISPONIBLES",
                      u"CANALI DISPONIBILI", u"VERFÜGBARE SENDER"},
                     nullptr,
                     {u"CHANNEL AVAILABLE", u"CANAL DISPONÍVEL", u"CHAÎNE DISPONIBLE",
                      u"CANALE DISPONIBILE", u"VERFÜGBARER SENDER"}});
        r.push_back({whole(uR"((\d+) (?:temporadas|temporada))"), Shape::Plural,
                     {u"seasons", u"temporadas", u"saisons", u"stagioni", u"Staffeln"},
                     nullptr,
                     {u"season", u"temporada", u"saison", u"stagione", u"Staffel"}});
        r.push_back({whole(uR"(TOP (\d+) • EE\. UU\.)"), Shape::Top,
                     {u"USA", u"EUA", u"ÉTATS-UNIS", u"STATI UNITI", u"USA"}});
        r.push_back({whole(uR"(Puedes crear un máximo de (\d+) perfiles\.)"), Shape::Template,
                     {u"You can create up to {n} profiles.", u"Você pode criar até {n} perfis.",
                      u"Vous pouvez créer jusqu’à {n} profils.", u"Puoi creare fino a {n} profili.",
                      u"Du kannst bis zu {n} Profile erstellen."},
                     u"{n}"});
        r.push_back({whole(uR"(¿Quieres eliminar el perfil (.+)\?)"), Shape::Template,
                     {u"Do you want to delete the {name} profile?", u"Deseja excluir o perfil {name}?",
                      u"Voulez-vous supprimer le profil {name}\u202F?", u"Vuoi eliminare il profilo {name}?",
                      u"Möchtest du das Profil {name} löschen?"},
                     u"{name}"});
        r.push_back({whole(uR"(Temporada (\d+))"), Shape::Prefix,
                     {u"Season", u"Temporada", u"Saison", u"Stagione", u"Staffel"}});
        r.push_back({whole(uR"(Episodio (\d+))", QRegularExpression::CaseInsensitiveOption), Shape::Episode,
                     {u"Episode", u"Episódio", u"Épisode", u"Episodio", u"Episode"}});
        r.push_back({whole(uR"(Continuar en (.+))"), Shape::Prefix,
                     {u"Continue at", u"Continuar em", u"Continuer à", u"Continua da", u"Fortsetzen bei"}});
        // The time is minutes and seconds ("0:18", "75:03"): said as a point
        // in the film, not as "minute 0:18".
        r.push_back({whole(uR"(¿Deseas continuar viendo desde (.+) o ver desde el principio\?)"),
                     Shape::Template,
                     {u"Would you like to continue from {time} or start from the beginning?",
                      u"Deseja continuar de {time} ou assistir desde o início?",
                      u"Voulez-vous reprendre à {time} ou regarder depuis le début\u202F?",
                      u"Vuoi continuare da {time} o guardare dall’inizio?",
                      u"Möchtest du bei {time} fortfahren oder von vorne beginnen?"},
                     u"{time}"});
        r.push_back({whole(uR"(¿Deseas continuar desde (.+) o comenzar el episodio desde el principio\?)"),
                     Shape::Template,
                     {u"Would you like to continue from {time} or start the episode from the beginning?",
                      u"Deseja continuar de {time} ou iniciar o episódio desde o início?",
                      u"Voulez-vous reprendre à {time} ou commencer l’épisode depuis le début\u202F?",
                      u"Vuoi continuare da {time} o iniziare l’episodio dall’inizio?",
                      u"Möchtest du bei {time} fortfahren oder die Folge von vorne beginnen?"},
                     u"{time}"});
        r.push_back({whole(uR"(Probando fuente (.+))"), Shape::Prefix,
                     {u"Trying source", u"Testando fonte", u"Essai de la source", u"Prova della fonte",
                      u"Quelle wird getestet"}});
        r.push_back({whole(uR"(Señal (.+))"), Shape::Prefix,
                     {u"Signal", u"Sinal", u"Signal", u"Segnale", u"Signal"}});
        r.push_back({whole(uR"(Audio cambiado a: (.+))"), Shape::PrefixTr,
                     {u"Audio changed to:", u"Áudio alterado para:", u"Audio changé en\u00A0:", u"Audio cambiato in:",
                      u"Audio geändert zu:"}});
        r.push_back({whole(uR"(Audio: (.+))"), Shape::AudioLabel, {}});
        r.push_back({whole(uR"(Subtítulo: (.+))"), Shape::PrefixTr,
                     {u"Subtitle:", u"Legenda:", u"Sous-titre\u00A0:", u"Sottotitolo:", u"Untertitel:"}});
        // The programme guide: the time left on air, and what comes next.
        r.push_back({whole(uR"(Quedan (\d+ h \d+ min|\d+ h|\d+ min))"), Shape::Template,
                     {u"{t} left", u"Faltam {t}", u"Encore {t}", u"Mancano {t}", u"Noch {t}"}, u"{t}"});
        r.push_back({whole(uR"(Después: (.+))"), Shape::Prefix,
                     {u"Next:", u"Depois:", u"Ensuite\u00A0:", u"Dopo:", u"Danach:"}});
        r.push_back({whole(uR"(Brillo (.+))"), Shape::Prefix,
                     {u"Brightness", u"Brilho", u"Luminosité", u"Luminosità", u"Helligkeit"}});
        r.push_back({whole(uR"(Volumen (.+))"), Shape::Prefix,
                     {u"Volume", u"Volume", u"Volume", u"Volume", u"Lautstärke"}});
        r.push_back({whole(uR"(No encontramos resultados para “(.+)”\.)"), Shape::Template,
                     {u"We found no results for “{q}”.", u"Não encontramos resultados para “{q}”.",
                      u"Aucun résultat trouvé pour «\u00A0{q}\u00A0».", u"Nessun risultato trovato per “{q}”.",
                      u"Keine Ergebnisse für „{q}“ gefunden."},
                     u"{q}"});
        // A player title: the series, the episode label and maybe its name.
        r.push_back({whole(uR"((.+?) • T(\d+) E(\d+)((?: — .*)?))"), Shape::EpisodeLabel,
                     {u"S", u"T", u"S", u"S", u"S"}});
        r.push_back({whole(uR"(T(\d+) E(\d+))"), Shape::EpisodeNumber, {u"S", u"T", u"S", u"S", u"S"}});
        // Compile (and JIT) now rather than on the first text that misses the table.
        for (const Rule &rule : r)
            rule.re.optimize();
        return r;
    }();
    return list;
}

QString word(const Five &words, int i)
{
    return QString::fromUtf16(words[size_t(i)]);
}

// Whether a count takes the singular: one, and in French nought as well.
bool singular(const QString &numero, int i)
{
    bool ok = false;
    const qulonglong n = numero.toULongLong(&ok);
    if (!ok)
        return false;
    return n == 1 || (i == 2 && n == 0);
}

QString applyRule(const Rule &rule, const QString &text, const QRegularExpressionMatch &m, int i,
                  const QString &code)
{
    const QString x = m.captured(1);
    const QString l = rule.words[0] ? word(rule.words, i) : QString();
    switch (rule.shape) {
    case Shape::Greeting:
        return l + QStringLiteral(", ") + x;
    case Shape::SavedTitles: {
        bool ok = false;
        qlonglong n = x.toLongLong(&ok);
        if (!ok)
            n = 0;
        return QString::number(n) + QChar(u' ') + word(n == 1 ? kSavedSingular : kSavedPlural, i);
    }
    case Shape::Plural:
        return x + QChar(u' ') + word(singular(x, i) ? rule.singular : rule.words, i);
    case Shape::Count:
        return x + QChar(u' ') + l;
    case Shape::Top:
        return QStringLiteral("TOP ") + x + QStringLiteral(" • ") + l;
    case Shape::Template:
        return QString(l).replace(QString::fromUtf16(rule.placeholder), x);
    case Shape::Prefix:
        return l + QChar(u' ') + x;
    case Shape::Episode: {
        const QString result = l + QChar(u' ') + x;
        return text == text.toUpper() ? result.toUpper() : result;
    }
    case Shape::PrefixTr:
        return l + QChar(u' ') + traducirTextoVexto(x, code);
    case Shape::AudioLabel: {
        const auto it = table().constFind(QStringLiteral("Audio"));
        const QString label = it != table().constEnd() ? it->at(size_t(i)) : QStringLiteral("Audio");
        // French sets the colon apart with a no-break space.
        return label + (i == 2 ? QStringLiteral(u"\u00A0: ") : QStringLiteral(": ")) + traducirTextoVexto(x, code);
    }
    case Shape::EpisodeLabel:
        return x + QStringLiteral(" • ") + l + m.captured(2) + QStringLiteral(" E") + m.captured(3) + m.captured(4);
    case Shape::EpisodeNumber:
        return l + x + QStringLiteral(" E") + m.captured(2);
    }
    return text;
}

} // namespace

// The comparison is exact: "EN" or "pt-BR" gives -1, and traducirTextoVexto then leaves the text
// in Spanish.
int indiceIdiomaVexto(const QString &code)
{
    if (code == u"en")
        return 0;
    if (code == u"pt")
        return 1;
    if (code == u"fr")
        return 2;
    if (code == u"it")
        return 3;
    if (code == u"de")
        return 4;
    return -1;
}

// "en" has no branch of its own; it shares the final return with the unknown codes.
QString nombreIdiomaAplicacion(const QString &code)
{
    if (code == u"es")
        return QStringLiteral("Español");
    if (code == u"pt")
        return QStringLiteral("Português");
    if (code == u"fr")
        return QStringLiteral("Français");
    if (code == u"it")
        return QStringLiteral("Italiano");
    if (code == u"de")
        return QStringLiteral("Deutsch");
    return QStringLiteral("English");
}

QString traducirTextoVexto(const QString &text, const QString &code)
{
    // The wordmark reads the same in every language, whatever its case or blanks.
    const QString trimmed = text.trimmed();
    if (trimmed.toUpper() == kBrand)
        return kBrand;

    const int i = indiceIdiomaVexto(code);
    if (i < 0 || trimmed.isEmpty())
        return text;

    const auto &hash = table();
    if (const auto it = hash.constFind(text); it != hash.constEnd())
        return it->at(size_t(i));

    for (const Rule &rule : rules()) {
        const QRegularExpressionMatch m = rule.re.match(text);
        if (m.hasMatch())
            return applyRule(rule, text, m, i, code);
    }
    return text;
}

} // namespace vexto
