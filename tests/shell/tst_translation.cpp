/*
 * Checks Spanish-to-other-language text translation by calling the functions of translation.h and
 * comparing their results with pinned values. Some tests walk the whole translation table and hold
 * its rows to shape and style rules, while others feed sample texts and language codes to
 * traducirTextoVexto. The list of codes links a position in a row's values to a language, and one
 * French spacing check serves both table values and pattern results. Each slot ending in _data
 * fills the columns that the slot of the same base name fetches, and Qt Test runs that slot once
 * per data row.
 */
#include "translation.h"

#include <QSet>
#include <QTest>

using namespace vexto;

namespace {

// The order is a contract: position i here must be the language of values[i] in a table row and
// the index that indiceIdiomaVexto returns. Swapping two entries would compare, say, French values
// with Italian results. Spanish is absent because it is the key itself, not a value.
const QStringList kCodes = {QStringLiteral("en"), QStringLiteral("pt"), QStringLiteral("fr"), QStringLiteral("it"),
                            QStringLiteral("de")};

// Reads up to the terminating zero, so the table's strings must be zero-terminated.
QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// What French typography misses in a text: a no-break space before ":"
// (unless it is part of a time, "0:18") and inside « », a narrow no-break
// space before ";", "?" and "!". Empty when all is well.
QString frenchSpacingFault(const QString &v)
{
    // An ordinary space equals neither of these, so "Audio : Anglais" typed with a plain space
    // counts as a fault.
    const QChar nbsp(0x00A0), narrow(0x202F);
    for (qsizetype p = 0; p < v.size(); ++p) {
        const QChar c = v[p];
        // At either end of the text the missing neighbour is a null character, which is neither a
        // digit nor one of the two spaces. A "?" at position 0 or a "«" at the very end is
        // therefore reported.
        const QChar before = p > 0 ? v[p - 1] : QChar();
        const QChar after = p + 1 < v.size() ? v[p + 1] : QChar();
        // Only the character after the colon decides whether it belongs to a time. In "Ensuite :
        // 21:30" the first colon is followed by a space and must have its no-break space, while
        // the second is followed by "3" and is skipped.
        if (c == u':' && !after.isDigit() && before != nbsp)
            return QStringLiteral("no no-break space before “:” at %1").arg(p);
        // In a run such as "?!" only the first mark needs the space; the second is accepted
        // because a mark stands before it.
        if ((c == u';' || c == u'?' || c == u'!') && before != narrow && before != u'?' && before != u'!')
            return QStringLiteral("no narrow no-break space before “%1” at %2").arg(c).arg(p);
        if (c == u'«' && after != nbsp)
            return QStringLiteral("no no-break space after “«” at %1").arg(p);
        if (c == u'»' && before != nbsp)
            return QStringLiteral("no no-break space before “»” at %1").arg(p);
    }
    return {};
}

// Needed beside the toUpper comparison in tableConventions: a text of digits or signs alone equals
// its own upper case, yet it should not count as written in capitals.
bool hasLetter(const QString &s)
{
    for (QChar c : s) {
        if (c.isLetter())
            return true;
    }
    return false;
}

} // namespace

class TstTranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these private slots through the meta-object and runs them in the order
    // declared. A _data slot is not a test of its own; its name must match the test's exactly or
    // the test gets no rows.
    void languageIndex_data();
    void languageIndex();
    void languageName_data();
    void languageName();

    void tableShape();
    void tableConventions();
    void everyRowTranslatesThroughTheFunction();

    void fixedRows_data();
    void fixedRows();

    void translate_data();
    void translate();

    void frenchPatternsKeepTheirSpaces_data();
    void frenchPatternsKeepTheirSpaces();
};

// The expected indexes are the positions in kCodes. Matching is exact, so a different case or a
// region suffix gives -1, with no fallback to the base language.
void TstTranslation::languageIndex_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("index");
    QTest::newRow("en") << "en" << 0;
    QTest::newRow("pt") << "pt" << 1;
    QTest::newRow("fr") << "fr" << 2;
    QTest::newRow("it") << "it" << 3;
    QTest::newRow("de") << "de" << 4;
    // Spanish shares -1 with unknown codes, so the index alone cannot tell the source language
    // from an unsupported one.
    QTest::newRow("es is the source") << "es" << -1;
    QTest::newRow("upper case code") << "EN" << -1;
    QTest::newRow("region suffix") << "en_US" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TstTranslation::languageIndex()
{
    QFETCH(QString, code);
    QFETCH(int, index);
    QCOMPARE(indiceIdiomaVexto(code), index);
}

// Each language is named in itself. Unknown and empty codes fall back to "English" here, whereas
// traducirTextoVexto leaves ordinary text in Spanish for such codes.
void TstTranslation::languageName_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("es") << "es" << "Español";
    QTest::newRow("en") << "en" << "English";
    QTest::newRow("pt") << "pt" << "Português";
    QTest::newRow("fr") << "fr" << "Français";
    QTest::newRow("it") << "it" << "Italiano";
    QTest::newRow("de") << "de" << "Deutsch";
    QTest::newRow("unknown") << "ja" << "English";
    QTest::newRow("empty") << "" << "English";
}

void TstTranslation::languageName()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(nombreIdiomaAplicacion(code), name);
}

void TstTranslation::tableShape()
{
    const auto rows = translationTable();
    // The row count is pinned, so adding or removing a table row means changing this number too.
    // The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(rows.size(), size_t(347));

    QSet<QString> keys;
    for (const TranslationRow &row : rows) {
        // The pointer is checked before str reads through it.
        QVERIFY(row.key);
        const QString key = str(row.key);
        // Keys are compared with their case, so "INICIO" and "Inicio" may both exist. An exact
        // duplicate could not work, since one lookup can return only one of the two rows.
        QVERIFY2(!keys.contains(key), qPrintable(QStringLiteral("duplicate key: ") + key));
        keys.insert(key);
        // One value for each entry of kCodes; the other tests index both by the same number.
        QCOMPARE(row.values.size(), size_t(5));
        for (const char16_t *v : row.values) {
            // The null test comes first so that str is not called on a missing value.
            QVERIFY2(v && !str(v).isEmpty(), qPrintable(QStringLiteral("empty translation of: ") + key));
        }
    }

    // Source order is kept, and keys differing only in case are separate rows.
    QCOMPARE(str(rows.front().key), QStringLiteral("SIEMPRE HAY MÁS POR VER"));
    QCOMPARE(str(rows.back().key), QStringLiteral("Señal"));
    QVERIFY(keys.contains(QStringLiteral("INICIO")) && keys.contains(QStringLiteral("Inicio")));

    // Counts keys that contain a line break, not the breaks themselves: a key with two of them
    // still adds 1.
    int multiLine = 0;
    for (const QString &k : std::as_const(keys))
        multiLine += k.contains(u'\n') ? 1 : 0;
    QCOMPARE(multiLine, 1);
}

// Style rules every translation of the hand-written table must keep.
void TstTranslation::tableConventions()
{
    for (const TranslationRow &row : translationTable()) {
        const QString key = str(row.key);
        // "INICIO" qualifies and "Inicio" does not. The rule runs one way only: a key in mixed
        // case may have values in capitals, as "Buscar películas y series" does with "SEARCH
        // MOVIES & SERIES".
        const bool capitals = hasLetter(key) && key == key.toUpper();
        for (size_t i = 0; i < row.values.size(); ++i) {
            const QString v = str(row.values[i]);
            // Names the key, the language code and the value in a failure message, since a bare
            // line number would not show which row broke the rule.
            const QString where = key + QStringLiteral(" [") + kCodes[qsizetype(i)] + QStringLiteral("]: ") + v;
            if (capitals)
                QVERIFY2(v == v.toUpper(), qPrintable(QStringLiteral("not in capitals: ") + where));
            // The longer wordmark is tested first because a key that holds it also holds "VEXTO".
            // In the other order the shorter test would catch both, and a value that lost "DAZIR"
            // would pass.
            if (key.contains(QStringLiteral("VEXTO DAZIR")))
                QVERIFY2(v.contains(QStringLiteral("VEXTO DAZIR")), qPrintable(where));
            else if (key.contains(QStringLiteral("VEXTO")))
                QVERIFY2(v.contains(QStringLiteral("VEXTO")), qPrintable(where));
            // A translation must break into as many lines as its key.
            QCOMPARE(v.count(u'\n'), key.count(u'\n'));
            // The opening marks belong to Spanish alone, so one in a value means it was copied
            // over from the key.
            QVERIFY2(!v.contains(u'¿') && !v.contains(u'¡'), qPrintable(where));
            // Values use the typographic apostrophe, as in "l’application".
            QVERIFY2(!v.contains(u'\''), qPrintable(QStringLiteral("straight apostrophe: ") + where));
            QVERIFY2(v.trimmed() == v, qPrintable(where));

            // The ellipsis comes before the full stop because "..." also ends in "."; with the
            // order reversed, a value ending in a single stop would satisfy an ellipsis key. The
            // last branch works the other way round: a key with none of these endings must not
            // gain a full stop in translation.
            if (key.endsWith(QStringLiteral("...")))
                QVERIFY2(v.endsWith(QStringLiteral("...")), qPrintable(where));
            else if (key.endsWith(u'.'))
                QVERIFY2(v.endsWith(u'.'), qPrintable(where));
            else if (key.endsWith(u'?'))
                QVERIFY2(v.endsWith(u'?'), qPrintable(where));
            else if (!key.endsWith(u'.'))
                QVERIFY2(!v.endsWith(u'.'), qPrintable(where));

            // French sets ? ! ; : and « » apart with spaces that never break.
            if (i == 2) {
                // Index 2 is "fr" in kCodes. The fault text is empty when the spacing is right and
                // otherwise goes into the failure message.
                const QString fault = frenchSpacingFault(v);
                QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(": ") + where));
            }
        }
    }
}

// Reading the table directly does not show that lookups reach it. This sends each key through the
// public function, so it fails if a pattern or another rule takes over a text that has its own
// row.
void TstTranslation::everyRowTranslatesThroughTheFunction()
{
    for (const TranslationRow &row : translationTable()) {
        const QString key = str(row.key);
        QCOMPARE(traducirTextoVexto(key, QStringLiteral("es")), key);
        for (qsizetype i = 0; i < kCodes.size(); ++i)
            QCOMPARE(traducirTextoVexto(key, kCodes[i]), str(row.values[size_t(i)]));
    }
}

void TstTranslation::fixedRows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("values");
    // The key doubles as the name of the data row. Values must be listed in the order of kCodes:
    // en, pt, fr, it, de.
    auto row = [](const char *key, QStringList values) { QTest::newRow(key) << QString::fromUtf8(key) << values; };
    row("INICIO", {"HOME", "INÍCIO", "ACCUEIL", "HOME", "START"});
    row("Inicio", {"Home", "Início", "Accueil", "Home", "Start"});
    row("Buscar películas y series", {"SEARCH MOVIES & SERIES", "BUSCAR FILMES E SÉRIES",
                                      "RECHERCHER DES FILMS ET DES SÉRIES", "CERCA FILM E SERIE",
                                      "FILME UND SERIEN SUCHEN"});
    row("SUSPENSO", {"THRILLERS", "SUSPENSE", "THRILLERS", "THRILLER", "THRILLER"});
    row("PARA TODA LA FAMILIA", {"FAMILY", "PARA TODA A FAMÍLIA", "POUR TOUTE LA FAMILLE", "PER TUTTA LA FAMIGLIA",
                                 "FÜR DIE GANZE FAMILIE"});
    // A key need not be Spanish; this one equals its English value.
    row("Live TV", {"Live TV", "TV ao vivo", "TV en direct", "TV in diretta", "Live-TV"});
    row("VEXTO DAZIR", {"VEXTO DAZIR", "VEXTO DAZIR", "VEXTO DAZIR", "VEXTO DAZIR", "VEXTO DAZIR"});
    row("Límite 5", {"Limit 5", "Limite 5", "Limite 5", "Limite 5", "Limit 5"});
    row("GUARDAR CAMBIOS",
        {"SAVE CHANGES", "SALVAR ALTERAÇÕES", "ENREGISTRER", "SALVA MODIFICHE", "ÄNDERUNGEN SPEICHERN"});
    row("No se pudo identificar este dispositivo. Actualiza la APK e intenta nuevamente.",
        {"This device could not be identified. Update the app and try again.",
         "Não foi possível identificar este dispositivo. Atualize o aplicativo e tente novamente.",
         "Impossible d’identifier cet appareil. Mettez l’application à jour et réessayez.",
         "Impossibile identificare questo dispositivo. Aggiorna l’app e riprova.",
         "Dieses Gerät konnte nicht erkannt werden. Aktualisiere die App und versuche es erneut."});
    row("Demasiados intentos. Espera 15 minutos antes de volver a intentarlo.",
        {"Too many attempts. Wait 15 minutes before trying again.",
         "Muitas tentativas. Aguarde 15 minutos antes de tentar novamente.",
         "Trop de tentatives. Attendez 15 minutes avant de réessayer.",
         "Troppi tentativi. Attendi 15 minuti prima di riprovare.",
         "Zu viele Versuche. Warte 15 Minuten, bevor du es erneut versuchst."});
    row("Especiales", {"Specials", "Especiais", "Hors-séries", "Speciali", "Specials"});
    row("Español latino", {"Latin American Spanish", "Espanhol latino", "Espagnol latino-américain",
                           "Spagnolo latinoamericano", "Lateinamerikanisches Spanisch"});
    row("Audio", {"Audio", "Áudio", "Audio", "Audio", "Audio"});
    row("No se pudo conectar con VEXTO DAZIR.",
        {"Could not connect to VEXTO DAZIR.", "Não foi possível conectar ao VEXTO DAZIR.",
         "Impossible de se connecter à VEXTO DAZIR.", "Impossibile connettersi a VEXTO DAZIR.",
         "Verbindung zu VEXTO DAZIR fehlgeschlagen."});
    row("Esta dirección no es compatible con VEXTO.",
        {"This address is not compatible with VEXTO.", "Este endereço não é compatível com o VEXTO.",
         "Cette adresse n’est pas compatible avec VEXTO.", "Questo indirizzo non è compatibile con VEXTO.",
         "Diese Adresse ist nicht mit VEXTO kompatibel."});
    row("Activadas", {"Enabled", "Ativadas", "Activées", "Attive", "Aktiviert"});
    row("Listo", {"Done", "Pronto", "Terminé", "Fatto", "Fertig"});
    // Dialog titles are in sentence case in every language, whatever the key's case.
    row("Continuar Reproducción",
        {"Continue playback", "Continuar reprodução", "Reprendre la lecture", "Continua riproduzione",
         "Wiedergabe fortsetzen"});
    row("Continuar reproducción",
        {"Continue playback", "Continuar reprodução", "Reprendre la lecture", "Continua riproduzione",
         "Wiedergabe fortsetzen"});
    // The narrow no-break space is written as an escape because it would look like an ordinary
    // space in the source.
    row("¿Quién está viendo?",
        {"Who’s watching?", "Quem está assistindo?", "Qui regarde\u202F?", "Chi sta guardando?", "Wer schaut gerade?"});
    // The key has straight quotes, while each value uses its own language's marks: “ ” in English,
    // « » with no-break spaces in French, „ “ in German.
    row("Tu lista está vacía.\nAgrega películas o series usando el botón \"Mi Lista\".",
        {"Your list is empty.\nAdd movies or series using the “My List” button.",
         "Sua lista está vazia.\nAdicione filmes ou séries usando o botão “Minha Lista”.",
         "Votre liste est vide.\nAjoutez des films ou des séries avec le bouton «\u00A0Ma Liste\u00A0».",
         "La tua lista è vuota.\nAggiungi film o serie con il pulsante “La Mia Lista”.",
         "Deine Liste ist leer.\nFüge Filme oder Serien über die Schaltfläche „Meine Liste“ hinzu."});
}

void TstTranslation::fixedRows()
{
    QFETCH(QString, key);
    QFETCH(QStringList, values);
    // Indexes values by position in kCodes, so every data row must carry five entries.
    for (qsizetype i = 0; i < kCodes.size(); ++i)
        QCOMPARE(traducirTextoVexto(key, kCodes[i]), values[i]);
}

void TstTranslation::translate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // The row name is separate from the text here, because the same text appears with several
    // codes and Qt Test reports failures by that name.
    auto row = [](const char *name, const char *text, const char *code, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(code) << QString::fromUtf8(expected);
    };

    // Spanish, unknown codes and blank texts come back as written.
    row("es greeting", "HOLA, ANA", "es", "HOLA, ANA");
    row("es table key", "INICIO", "es", "INICIO");
    row("es pattern", "Temporada 2", "es", "Temporada 2");
    row("unknown code", "INICIO", "ja", "INICIO");
    row("code is case-sensitive", "INICIO", "EN", "INICIO");
    row("empty code", "Inicio", "", "Inicio");
    row("empty text", "", "en", "");
    row("blank text", "   ", "de", "   ");

    // The wordmark, whatever its case or blanks, in every language.
    row("brand lower case with blanks", "  vexto dazir  ", "fr", "VEXTO DAZIR");
    // The wordmark rule applies before the language is considered. Ordinary text comes back
    // untouched for Spanish and unknown codes, but the wordmark is still trimmed and put in
    // capitals.
    row("brand in Spanish", " vexto dazir ", "es", "VEXTO DAZIR");
    row("brand unknown code", "Vexto Dazir", "xx", "VEXTO DAZIR");
    row("brand with tab and newline", "\tVEXTO dazir\n", "de", "VEXTO DAZIR");
    // The whole trimmed text must be the wordmark; one more word and it is treated as ordinary
    // text.
    row("brand inside a longer text", "vexto dazir 2", "en", "vexto dazir 2");

    // Exact match only.
    row("trailing blank misses", "Inicio ", "en", "Inicio ");
    // Table lookup does not trim, unlike the wordmark rule.
    row("leading blank misses", " INICIO", "pt", " INICIO");
    row("case differs", "inicio", "en", "inicio");

    // Greeting.
    row("greeting en", "HOLA, ANA", "en", "HELLO, ANA");
    row("greeting pt", "HOLA, Ana María", "pt", "OLÁ, Ana María");
    row("greeting needs a name", "HOLA, ", "en", "HOLA, ");
    row("greeting is case-sensitive", "Hola, Ana", "en", "Hola, Ana");

    // Saved titles, singular and plural; the count is re-printed as parsed.
    row("saved 1 en", "1 títulos guardados", "en", "1 saved title");
    row("saved 0 en", "0 títulos guardados", "en", "0 saved titles");
    row("saved 12 de", "12 títulos guardados", "de", "12 gespeicherte Titel");
    row("saved 1 de", "1 títulos guardados", "de", "1 gespeicherter Titel");
    row("saved 1 fr", "1 títulos guardados", "fr", "1 titre enregistré");
    row("saved 3 it", "3 títulos guardados", "it", "3 titoli salvati");
    row("saved 2 pt", "2 títulos guardados", "pt", "2 títulos salvos");
    // The number is converted before printing, so "01" becomes 1, which loses its zero and selects
    // the singular.
    row("saved leading zero", "01 títulos guardados", "en", "1 saved title");
    // Twenty nines do not fit the parsed number, and the count comes out as 0 with the plural
    // form. The channel count further down keeps the same digits as written.
    row("saved number too large", "99999999999999999999 títulos guardados", "en", "0 saved titles");
    row("saved needs digits", "x títulos guardados", "en", "x títulos guardados");

    // Counts, the top-10 country and the profile limit.
    row("channels it", "25 CANALES DISPONIBLES", "it", "25 CANALI DISPONIBILI");
    row("channels de", "3 CANALES DISPONIBLES", "de", "3 VERFÜGBARE SENDER");
    row("seasons fr", "3 temporadas", "fr", "3 saisons");
    row("seasons de", "2 temporadas", "de", "2 Staffeln");

    // Channels and seasons, singular and plural in every language (French
    // takes the singular for nought too); the count is printed as written.
    row("1 channel en", "1 CANAL DISPONIBLE", "en", "1 CHANNEL AVAILABLE");
    row("1 channel pt", "1 CANAL DISPONIBLE", "pt", "1 CANAL DISPONÍVEL");
    row("1 channel fr", "1 CANAL DISPONIBLE", "fr", "1 CHAÎNE DISPONIBLE");
    row("1 channel it", "1 CANAL DISPONIBLE", "it", "1 CANALE DISPONIBILE");
    row("1 channel de", "1 CANAL DISPONIBLE", "de", "1 VERFÜGBARER SENDER");
    row("1 channel es", "1 CANAL DISPONIBLE", "es", "1 CANAL DISPONIBLE");
    row("0 channels en", "0 CANALES DISPONIBLES", "en", "0 CHANNELS AVAILABLE");
    row("0 channels fr", "0 CANALES DISPONIBLES", "fr", "0 CHAÎNE DISPONIBLE");
    row("0 channels pt", "0 CANALES DISPONIBLES", "pt", "0 CANAIS DISPONÍVEIS");
    row("2 channels fr", "2 CANALES DISPONIBLES", "fr", "2 CHAÎNES DISPONIBLES");
    // The number chooses the form, not the Spanish wording: a 1 with a plural noun still gives the
    // German singular.
    row("1 written plural", "1 CANALES DISPONIBLES", "de", "1 VERFÜGBARER SENDER");
    // The value 1 selects the singular, yet the digits are printed as they came, leading zero
    // included.
    row("01 channel", "01 CANAL DISPONIBLE", "en", "01 CHANNEL AVAILABLE");
    row("huge count", "99999999999999999999 CANALES DISPONIBLES", "it", "99999999999999999999 CANALI DISPONIBILI");
    // Noun and adjective must both be singular or both plural for the pattern to match.
    row("mixed forms miss", "2 CANALES DISPONIBLE", "en", "2 CANALES DISPONIBLE");
    row("1 season en", "1 temporada", "en", "1 season");
    row("1 season pt", "1 temporada", "pt", "1 temporada");
    row("1 season fr", "1 temporada", "fr", "1 saison");
    row("1 season it", "1 temporada", "it", "1 stagione");
    row("1 season de", "1 temporada", "de", "1 Staffel");
    row("0 seasons fr", "0 temporadas", "fr", "0 saison");
    row("0 seasons it", "0 temporadas", "it", "0 stagioni");
    row("top fr", "TOP 10 • EE. UU.", "fr", "TOP 10 • ÉTATS-UNIS");
    row("top pt", "TOP 10 • EE. UU.", "pt", "TOP 10 • EUA");
    // If the dots of "EE. UU." matched any character, "EEx UU." would be translated as well.
    row("top dots are literal", "TOP 10 • EEx UU.", "fr", "TOP 10 • EEx UU.");
    row("profiles max pt", "Puedes crear un máximo de 5 perfiles.", "pt", "Você pode criar até 5 perfis.");
    row("profiles max fr", "Puedes crear un máximo de 5 perfiles.", "fr", "Vous pouvez créer jusqu’à 5 profils.");

    // Profile deletion question.
    row("delete profile de", "¿Quieres eliminar el perfil Ana?", "de", "Möchtest du das Profil Ana löschen?");
    row("delete profile en", "¿Quieres eliminar el perfil Ana?", "en", "Do you want to delete the Ana profile?");
    row("delete profile fr", "¿Quieres eliminar el perfil Los Niños?", "fr",
        "Voulez-vous supprimer le profil Los Niños\u202F?");

    // Season (case-sensitive) and episode (any case, capitals kept).
    row("season de", "Temporada 2", "de", "Staffel 2");
    row("season is case-sensitive", "TEMPORADA 2", "de", "TEMPORADA 2");
    row("episode upper fr", "EPISODIO 7", "fr", "ÉPISODE 7");
    row("episode title fr", "Episodio 7", "fr", "Épisode 7");
    row("episode lower fr", "episodio 7", "fr", "Épisode 7");
    // Only a word wholly in capitals gives a result in capitals. Lower and mixed case both give
    // the capitalised form, so "EpisoDIO 12" becomes "Episode 12".
    row("episode mixed de", "EpisoDIO 12", "de", "Episode 12");
    row("episode upper pt", "EPISODIO 1", "pt", "EPISÓDIO 1");
    row("episode upper it", "EPISODIO 4", "it", "EPISODIO 4");

    // The player's episode title: the season letter is the language's, the
    // names are data and stay.
    row("episode label en", "Serie X • T2 E10 — El piloto", "en", "Serie X • S2 E10 — El piloto");
    // Portuguese keeps the letter T, so a correct result equals the input.
    row("episode label pt", "Serie X • T2 E10 — El piloto", "pt", "Serie X • T2 E10 — El piloto");
    row("episode label de, no name", "Dark • T1 E3", "de", "Dark • S1 E3");
    row("episode label es", "Serie X • T2 E10", "es", "Serie X • T2 E10");
    // Only the label after the series name changes. The bullet in "A • B" does not end the search
    // too early, and the "T9 E9" inside the episode name stays as data.
    row("episode label, name with a bullet", "A • B • T3 E1 — C • T9 E9", "fr", "A • B • S3 E1 — C • T9 E9");
    // The label alone, as the next-episode card shows it.
    row("bare episode label en", "T3 E1", "en", "S3 E1");
    row("bare episode label pt", "T3 E1", "pt", "T3 E1");
    row("bare episode label de", "T12 E104", "de", "S12 E104");
    row("bare episode label needs both numbers", "T3 E", "en", "T3 E");

    // Resume labels and questions, source and signal labels.
    row("continue at pt", "Continuar en T1:E3", "pt", "Continuar em T1:E3");
    // A point in the film, as a person writes it: "from 0:18", not "from minute 0:18".
    row("resume movie en", "¿Deseas continuar viendo desde 0:18 o ver desde el principio?", "en",
        "Would you like to continue from 0:18 or start from the beginning?");
    // The time is copied, not converted: 75:03 does not become 1:15:03.
    row("resume movie de", "¿Deseas continuar viendo desde 75:03 o ver desde el principio?", "de",
        "Möchtest du bei 75:03 fortfahren oder von vorne beginnen?");
    row("resume movie it", "¿Deseas continuar viendo desde 1:02:03 o ver desde el principio?", "it",
        "Vuoi continuare da 1:02:03 o guardare dall’inizio?");
    row("resume movie pt", "¿Deseas continuar viendo desde 12:34 o ver desde el principio?", "pt",
        "Deseja continuar de 12:34 ou assistir desde o início?");
    row("resume episode de", "¿Deseas continuar desde 05:10 o comenzar el episodio desde el principio?", "de",
        "Möchtest du bei 05:10 fortfahren oder die Folge von vorne beginnen?");
    row("resume episode fr", "¿Deseas continuar desde 05:10 o comenzar el episodio desde el principio?", "fr",
        "Voulez-vous reprendre à 05:10 ou commencer l’épisode depuis le début\u202F?");
    row("trying source de", "Probando fuente 2/5", "de", "Quelle wird getestet 2/5");
    row("signal it", "Señal 3", "it", "Segnale 3");

    // The programme guide: the time left (minutes, hours) and the next
    // programme, whose title is data.
    row("time left en", "Quedan 25 min", "en", "25 min left");
    row("time left hours pt", "Quedan 1 h 5 min", "pt", "Faltam 1 h 5 min");
    row("time left whole hours de", "Quedan 2 h", "de", "Noch 2 h");
    // A bare number matches no form of the time left, which needs minutes, hours or both.
    row("time left needs a unit", "Quedan 25", "en", "Quedan 25");
    row("one minute left it", "Queda 1 min", "it", "Manca 1 min");
    row("next fr", "Después: 21:30 Journal", "fr", "Ensuite\u00A0: 21:30 Journal");
    // Only the leading label is translated; the same word within the title is left alone.
    row("next keeps the title", "Después: 22:00 Después: otra", "en", "Next: 22:00 Después: otra");

    // Audio and subtitle labels translate the captured track name too.
    row("audio changed de", "Audio cambiado a: Inglés", "de", "Audio geändert zu: Englisch");
    // Two lookups meet here: the pattern gives the French sentence, and the captured "Español
    // latino" is translated by itself to "Espagnol latino-américain".
    row("audio changed fr", "Audio cambiado a: Español latino", "fr",
        "Audio changé en\u00A0: Espagnol latino-américain");
    row("audio pt", "Audio: Inglés", "pt", "Áudio: Inglês");
    row("audio en", "Audio: Español", "en", "Audio: Spanish");
    // A track name without a translation is kept, and the German label equals the Spanish one, so
    // the whole text comes back unchanged.
    row("audio unknown track", "Audio: Klingon", "de", "Audio: Klingon");
    // The captured name goes through the patterns too, not just the table: "Temporada 2" becomes
    // "Stagione 2" inside the label.
    row("audio nested pattern", "Audio: Temporada 2", "it", "Audio: Stagione 2");
    row("subtitle it", "Subtítulo: Desconocido", "it", "Sottotitolo: Sconosciuto");
    row("subtitle fr", "Subtítulo: Francés", "fr", "Sous-titre\u00A0: Français");
    row("audio fr", "Audio: Inglés", "fr", "Audio\u00A0: Anglais");
    row("subtitle with brand", "Subtítulo: vexto dazir", "en", "Subtitle: VEXTO DAZIR");

    // Brightness, volume and the empty search result.
    row("brightness fr", "Brillo 80%", "fr", "Luminosité 80%");
    row("volume de", "Volumen 45%", "de", "Lautstärke 45%");
    row("volume en", "Volumen 100%", "en", "Volume 100%");
    row("no results fr", "No encontramos resultados para “Dune”.", "fr",
        "Aucun résultat trouvé pour «\u00A0Dune\u00A0».");
    row("no results de", "No encontramos resultados para “Dune”.", "de", "Keine Ergebnisse für „Dune“ gefunden.");
    // The pattern needs the curly quotes; with straight ones the text falls through and stays
    // Spanish.
    row("no results straight quotes", "No encontramos resultados para \"Dune\".", "en",
        "No encontramos resultados para \"Dune\".");

    // Patterns cover the whole text, a trailing line break included.
    row("trailing line break", "Temporada 2\n", "en", "Temporada 2\n");
    row("text after the pattern", "Temporada 2 de 3", "en", "Temporada 2 de 3");
    row("text before the pattern", "La Temporada 2", "en", "La Temporada 2");
    row("no rule", "Algo sin traducción", "en", "Algo sin traducción");
}

void TstTranslation::translate()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(traducirTextoVexto(text, code), expected);
}

// Every pattern whose French result carries punctuation sets it apart as
// French typography does.
void TstTranslation::frenchPatternsKeepTheirSpaces_data()
{
    QTest::addColumn<QString>("text");
    // The text serves as its own row name. A new pattern whose French result has such punctuation
    // needs a sample here, because tableConventions sees only table values.
    for (const char *t : {"¿Quieres eliminar el perfil Ana?",
                          "¿Deseas continuar viendo desde 0:18 o ver desde el principio?",
                          "¿Deseas continuar desde 5:10 o comenzar el episodio desde el principio?",
                          "Audio cambiado a: Inglés", "Audio: Inglés", "Subtítulo: Francés",
                          "No encontramos resultados para “Dune”."})
        QTest::newRow(t) << QString::fromUtf8(t);
}

void TstTranslation::frenchPatternsKeepTheirSpaces()
{
    QFETCH(QString, text);
    const QString fr = traducirTextoVexto(text, QStringLiteral("fr"));
    // Text that matches no rule comes back in Spanish. Checking this first reports a missing
    // translation as such, instead of as a spacing fault in Spanish text.
    QVERIFY2(fr != text, qPrintable(fr));
    const QString fault = frenchSpacingFault(fr);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(": ") + fr));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after the class because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same translation unit.
QTEST_GUILESS_MAIN(TstTranslation)
#include "tst_translation.moc"
