/*
 * Reduces free-form language codes to a base, names them in Spanish, and checks whether a subtitle
 * declared Spanish really is. For that check verificarIdiomaSubtitulo downloads a bounded start of
 * the file into a SumideroLimitado, and idiomaDeTextoSubtitulo counts marker words of four
 * languages in it, overriding the declared code only on a clear lead. Separate helpers tell equal
 * track labels apart and read the subtitle list in an addon's answer. The word tables and lists
 * are function-local statics, built on first use and shared afterwards.
 */
#include "track_languages.h"

#include "encoding.h"
#include "http.h"
#include "json.h"
#include "media_engine.h"

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <array>

namespace vexto {

namespace {

// Lower-cased, "_" made "-": the form both tables are keyed by.
QString unificado(const QString &code)
{
    QString t = code.toLower();
    t.replace(u'_', u'-');
    return t;
}

QString base(const QString &unified)
{
    return unified.section(u'-', 0, 0);
}

// Maps three-letter codes to two letters for normalizarCodigoIdioma. It knows fewer languages than
// nombres(), so "jpn" has a name there yet normalises to itself.
const QHash<QString, QString> &dosLetras()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("spa"), QStringLiteral("es")}, {QStringLiteral("esp"), QStringLiteral("es")},
        {QStringLiteral("eng"), QStringLiteral("en")}, {QStringLiteral("por"), QStringLiteral("pt")},
        {QStringLiteral("fra"), QStringLiteral("fr")}, {QStringLiteral("fre"), QStringLiteral("fr")},
        {QStringLiteral("ita"), QStringLiteral("it")}, {QStringLiteral("deu"), QStringLiteral("de")},
        {QStringLiteral("ger"), QStringLiteral("de")},
    };
    return table;
}

const QHash<QString, QString> &nombres()
{
    static const QHash<QString, QString> table = [] {
        struct Fila
        {
            const char *claves;
            const char *nombre;
        };
        // Keys of a row are separated by a single space and must be lower case, as lookups use the
        // output of unificado; an upper-case key would never match.
        static constexpr Fila filas[] = {
            {"es spa esp", "Español"},       {"en eng", "Inglés"},         {"pt por", "Portugués"},
            {"fr fra fre", "Francés"},       {"it ita", "Italiano"},       {"de deu ger", "Alemán"},
            {"cs ces cze", "Checo"},         {"et est", "Estonio"},        {"pl pol", "Polaco"},
            {"ru rus", "Ruso"},              {"uk ukr", "Ucraniano"},      {"tr tur", "Turco"},
            {"ar ara", "Árabe"},             {"zh zho chi", "Chino"},      {"ja jpn", "Japonés"},
            {"ko kor", "Coreano"},           {"nl nld dut", "Neerlandés"}, {"sv swe", "Sueco"},
            {"da dan", "Danés"},             {"no nor", "Noruego"},        {"fi fin", "Finés"},
            {"el ell gre", "Griego"},        {"he heb", "Hebreo"},         {"ro ron rum", "Rumano"},
            {"hu hun", "Húngaro"},           {"id ind", "Indonesio"},      {"vi vie", "Vietnamita"},
            {"th tha", "Tailandés"},         {"la lat", "Latín"},          {"und", "Desconocido"},
        };
        QHash<QString, QString> t;
        for (const Fila &f : filas) {
            const QString nombre = QString::fromUtf8(f.nombre);
            for (const QString &k : QString::fromLatin1(f.claves).split(u' '))
                t.insert(k, nombre);
        }
        return t;
    }();
    return table;
}

QStringList palabras(const char *utf8)
{
    return QString::fromUtf8(utf8).split(u' ');
}

// Keeps at most `cap` bytes; once more arrive the write comes up short, which
// makes the HTTP client stop the transfer instead of reading the whole file.
class SumideroLimitado : public QIODevice
{
public:
    explicit SumideroLimitado(qsizetype cap) : m_cap(cap) {}

    bool isSequential() const override { return true; }
    bool lleno() const { return m_data.size() >= m_cap; }
    const QByteArray &datos() const { return m_data; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        // With a cap of 60000 and 59990 bytes held, a chunk of 16 gets 10 stored and 10 returned;
        // once full, each write returns 0.
        const qint64 cabe = std::min<qint64>(len, m_cap - m_data.size());
        m_data.append(data, qsizetype(cabe));
        return cabe;
    }

private:
    qsizetype m_cap;
    QByteArray m_data;
};

} // namespace

QString normalizarCodigoIdioma(const QString &code)
{
    if (code.trimmed().isEmpty())
        return QString(QLatin1String(""));
    const QString b = base(unificado(code.trimmed()));
    // An unknown base is returned as it is: "SPA_mx" gives "spa" and then "es", while "jpn" stays
    // "jpn".
    return dosLetras().value(b, b);
}

bool codigoDeclaradoEspanol(const QString &code)
{
    const QString b = base(unificado(code));
    return b == u"es" || b == u"spa" || b == u"esp";
}

QString nombreIdioma(const QString &code)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("Desconocido");
    const QString t = unificado(code.trimmed());
    // Tested before the table, where the base "es" would give plain "Español".
    if (t == u"es-419" || t == u"es-la")
        return QStringLiteral("Español latino");
    const auto &table = nombres();
    // The whole code is tried first, then its base: "pt_BR" becomes "pt-br", is not found, and
    // "pt" gives "Portugués".
    if (const auto it = table.constFind(t); it != table.constEnd())
        return *it;
    if (const auto it = table.constFind(base(t)); it != table.constEnd())
        return *it;
    return t.toUpper();
}

int contarMarcadoresIdioma(const QString &text, const QStringList &words)
{
    // A word boundary where only ASCII letters, digits and underscore are word
    // characters, spelled out so that neither Unicode properties nor the
    // case-insensitive flag (Kelvin sign, long s) can widen that set. As with
    // \b, a word whose first or last letter is not ASCII ("aquí", "você",
    // "êtes") has no boundary next to a space on that side.
    static const QString limite = QStringLiteral(
        "(?-i:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))");
    int total = 0;
    for (const QString &w : words) {
        if (w.isEmpty())
            continue;
        // The word is escaped so that it matches literally, and the boundary is required on both
        // sides: it holds between a word character and a non-word one, in either order, or where a
        // word character starts or ends the text.
        const QRegularExpression re(limite + QRegularExpression::escape(w) + limite,
                                    QRegularExpression::CaseInsensitiveOption);
        for (auto it = re.globalMatch(text); it.hasNext(); it.next())
            ++total;
    }
    return total;
}

const QStringList &marcadoresEspanol()
{
    static const QStringList list = palabras(
        "el la los las del una pero porque estoy eres somos señor también aquí ahora");
    return list;
}

const QStringList &marcadoresIngles()
{
    static const QStringList list = palabras("the and you that this with are what have your from was were will just");
    return list;
}

const QStringList &marcadoresPortugues()
{
    static const QStringList list = palabras(
        "não você uma com meu seu isso mas agora aqui obrigado também estou senhor");
    return list;
}

const QStringList &marcadoresFrances()
{
    static const QStringList list = palabras(
        "les des une vous avec dans mais nous votre êtes bonjour monsieur maintenant");
    return list;
}

QString idiomaDeTextoSubtitulo(const QString &declaredCode, const QByteArray &firstBytes)
{
    if (!codigoDeclaradoEspanol(declaredCode))
        return declaredCode;

    QString text = decodeUtf8(QByteArrayView(firstBytes).first(
                                  std::min<qsizetype>(firstBytes.size(), kBytesVerificacionSubtitulo)))
                       .toLower();
    static const QRegularExpression etiquetas(QStringLiteral("<[^>]+>"));
    static const QRegularExpression tiempos(QStringLiteral("\\d{1,2}:\\d{2}:\\d{2}[,.]\\d{3}"));
    // A space, not nothing, takes the place of a tag, so "you<br>and" stays two words; joined as
    // "youand" neither would count.
    text.replace(etiquetas, QStringLiteral(" "));
    text.replace(tiempos, QStringLiteral(" "));

    const int espanol = contarMarcadoresIdioma(text, marcadoresEspanol());
    struct Candidato
    {
        const char *codigo;
        int cuenta;
    };
    const std::array<Candidato, 3> otros{{
        {"en", contarMarcadoresIdioma(text, marcadoresIngles())},
        {"pt", contarMarcadoresIdioma(text, marcadoresPortugues())},
        {"fr", contarMarcadoresIdioma(text, marcadoresFrances())},
    }};
    // Strictly greater only: on a tie the earlier language stays.
    Candidato mejor = otros[0];
    for (const Candidato &c : otros) {
        if (c.cuenta > mejor.cuenta)
            mejor = c;
    }
    // Both conditions must hold. With no Spanish markers the second asks for more than 2, so the
    // floor of 8 decides and keeps short texts as declared; with 10 Spanish markers it asks for
    // more than 18, so 19 English ones are needed.
    if (mejor.cuenta >= 8 && mejor.cuenta > 1.6 * espanol + 2)
        return QString::fromLatin1(mejor.codigo);
    return declaredCode;
}

// The strings are taken by value since the coroutine may outlive the caller's arguments while it
// waits for the download.
QCoro::Task<QString> verificarIdiomaSubtitulo(QString declaredCode, QString url, int limitMs)
{
    if (!codigoDeclaradoEspanol(declaredCode))
        co_return declaredCode;
    try {
        const QUrl target(url);
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || (scheme != u"http" && scheme != u"https"))
            co_return declaredCode;

        // The sink lives in the coroutine frame and the download gets its address, so it must stay
        // alive until the co_await below ends.
        SumideroLimitado sink(kBytesVerificacionSubtitulo);
        sink.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        // Byte ranges include their last position, so this asks for 60001 bytes, one more than the
        // sink holds. A server that ignores the range answers 200, and the sink's cap then ends
        // the transfer.
        const HttpHeaders headers{{QByteArrayLiteral("Range"),
                                   QByteArrayLiteral("bytes=0-") + QByteArray::number(kBytesVerificacionSubtitulo)}};
        auto tarea = Http::download(target, &sink, {}, headers, limitMs);
        const HttpResponse r = co_await std::move(tarea);
        if (r.status != 200 && r.status != 206)
            co_return declaredCode;
        // A full sink ends the transfer on purpose (reported as a failed
        // write); anything else that went wrong means no verdict.
        if (r.error != HttpError::None && !sink.lleno())
            co_return declaredCode;
        co_return idiomaDeTextoSubtitulo(declaredCode, sink.datos());
    } catch (...) {
    }
    co_return declaredCode;
}

// Compares each row with every row, itself included, counting equal labels and the row's place
// among them. Labels "English", "English", "Español" with descriptions "Commentary" and "" give
// "Commentary", "2" and "": the first has its own title, the second has none and takes its place,
// the third is alone.
QStringList detallesDistintivos(const QStringList &etiquetas, const QStringList &descripciones)
{
    QStringList detalles;
    for (qsizetype i = 0; i < etiquetas.size(); ++i) {
        const QString &etiqueta = etiquetas.at(i);
        // value(i) gives an empty string past the end, which is what lets descripciones be
        // shorter.
        const QString propia = descripciones.value(i).trimmed();
        int iguales = 0;
        int lugar = 0;
        bool propiaRepetida = false;
        for (qsizetype j = 0; j < etiquetas.size(); ++j) {
            if (etiquetas.at(j) != etiqueta)
                continue;
            ++iguales;
            if (j <= i)
                ++lugar;
            // Without j != i the row would meet its own description here and count as repeated
            // every time.
            if (j != i && descripciones.value(j).trimmed().compare(propia, Qt::CaseInsensitive) == 0)
                propiaRepetida = true;
        }
        if (iguales < 2)
            detalles.append(QString());
        else if (!propia.isEmpty() && !propiaRepetida && propia.compare(etiqueta, Qt::CaseInsensitive) != 0)
            detalles.append(propia);
        else
            detalles.append(QString::number(lugar));
    }
    return detalles;
}

QList<SubtituloOfrecido> subtitulosDeRespuesta(const QByteArray &cuerpo)
{
    QList<SubtituloOfrecido> ofrecidos;
    const Json raiz = json::decodeOrNull(cuerpo);
    // lista points into raiz, so raiz must outlive the loop.
    const Json *lista = raiz.is_object() ? json::find(raiz, "subtitles") : nullptr;
    if (!lista || !lista->is_array())
        return ofrecidos;
    QSet<QString> vistas;
    for (const Json &e : *lista) {
        if (!e.is_object())
            continue;
        const QString direccion = json::textOfPresent(e, "url").value_or(QString());
        if (direccion.isEmpty() || vistas.contains(direccion))
            continue;
        // Only what the engine would load is offered: http and https.
        if (!MediaEngine::acceptRemoteUrl(direccion, nullptr, nullptr))
            continue;
        vistas.insert(direccion);
        QString idioma = json::textOfPresent(e, "lang").value_or(QString());
        // nombreIdioma has a name for "und", "Desconocido", so an entry without a language still
        // gets a readable one.
        if (idioma.isEmpty())
            idioma = QStringLiteral("und");
        ofrecidos.append(SubtituloOfrecido{direccion, idioma});
    }
    return ofrecidos;
}

} // namespace vexto
