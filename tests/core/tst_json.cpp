/*
 * Feeds JSON text to the vexto::json helpers as raw bytes and compares what comes back as display
 * text, as an integer or as a fresh dump. Most checks are tables: a slot ending in _data fills
 * rows, and QTest runs the slot of the same name once per row, which fetches the columns by name.
 * Other slots use recorded answers from the fixtures directory, read whole through one helper. The
 * last two leave the parser aside for the worker-thread helpers: which thread the work runs on,
 * how results and exceptions come back, and where the shared state is destroyed.
 */
#include "json.h"

#include "async.h"
#include "tareas.h"

#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <limits>

using vexto::Json;
namespace json = vexto::json;

// QTest columns carry their values through Qt's meta-type system, so the optional is declared to
// it here, before addColumn and QFETCH use it. An empty optional in a row means that no integer is
// expected.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestJson : public QObject
{
    Q_OBJECT

private:
    // Gives the whole file, or an empty array when it cannot be opened. Nothing fails here, so a
    // caller that depends on the content has to check for emptiness itself, as realTmdbAnswers
    // does.
    static QByteArray fixture(const char *name)
    {
        // VEXTO_FIXTURES_DIR has to be a string literal, because it is joined to the text after it
        // at compile time.
        QFile f(QStringLiteral(VEXTO_FIXTURES_DIR "/tmdb/") + QLatin1String(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

private Q_SLOTS:
    // The rows fix the text form of a value. Integers stay as written, floats keep a mark of being
    // floats, and digits are plain from 1e-6 up to 1e20, with an exponent outside that range.
    void textOf_data()
    {
        QTest::addColumn<QByteArray>("input"); // JSON text of the value
        QTest::addColumn<QString>("expected");

        QTest::newRow("string as is") << QByteArray(R"("Fight Club")") << QString::fromUtf8("Fight Club");
        QTest::newRow("empty string") << QByteArray(R"("")") << QString::fromUtf8("");
        QTest::newRow("integer") << QByteArray("550") << QString::fromUtf8("550");
        QTest::newRow("negative integer") << QByteArray("-1399") << QString::fromUtf8("-1399");
        // This is 2^64 - 1, too large for a signed 64-bit integer. Going through a double would
        // round it to 18446744073709551616, so it has to stay an unsigned integer.
        QTest::newRow("big unsigned") << QByteArray("18446744073709551615") << QString::fromUtf8("18446744073709551615");
        QTest::newRow("whole float keeps .0") << QByteArray("1399.0") << QString::fromUtf8("1399.0");
        QTest::newRow("zero float") << QByteArray("0.0") << QString::fromUtf8("0.0");
        // The sign of a zero survives, so the text cannot come from a path that turns the value
        // into an integer first.
        QTest::newRow("negative zero") << QByteArray("-0.0") << QString::fromUtf8("-0.0");
        QTest::newRow("fraction") << QByteArray("1.5") << QString::fromUtf8("1.5");
        QTest::newRow("shortest digits") << QByteArray("0.1") << QString::fromUtf8("0.1");
        QTest::newRow("popularity") << QByteArray("19.575") << QString::fromUtf8("19.575");
        // How the number was written does not matter, only its kind and value: 1e2 is read as the
        // float 100 and comes out as 100.0.
        QTest::newRow("exponent written, whole") << QByteArray("1e2") << QString::fromUtf8("100.0");
        QTest::newRow("1e20 plain") << QByteArray("1e20") << QString::fromUtf8("100000000000000000000.0");
        // First power of ten past the plain range. The exponent carries its plus sign, and the
        // mantissa gets no .0 added, unlike whole floats below this size.
        QTest::newRow("1e21 exponent") << QByteArray("1e21") << QString::fromUtf8("1e+21");
        QTest::newRow("large with digits") << QByteArray("1.5e300") << QString::fromUtf8("1.5e+300");
        QTest::newRow("small plain") << QByteArray("0.000001") << QString::fromUtf8("0.000001");
        // One step under the smallest plain value. The exponent has no leading zero, where printf
        // would write 1e-07.
        QTest::newRow("small exponent") << QByteArray("1e-7") << QString::fromUtf8("1e-7");
        QTest::newRow("small exponent digits") << QByteArray("-2.5e-8") << QString::fromUtf8("-2.5e-8");
        QTest::newRow("true") << QByteArray("true") << QString::fromUtf8("true");
        QTest::newRow("false") << QByteArray("false") << QString::fromUtf8("false");
        QTest::newRow("null") << QByteArray("null") << QString::fromUtf8("null");
        // Strings inside containers lose their quotes as well, so the result is for reading and
        // cannot be parsed back as JSON.
        QTest::newRow("array") << QByteArray(R"([1, "a", 2.0, null])") << QString::fromUtf8("[1, a, 2.0, null]");
        QTest::newRow("empty array") << QByteArray("[]") << QString::fromUtf8("[]");
        QTest::newRow("object in order") << QByteArray(R"({"b": 1, "a": "x"})") << QString::fromUtf8("{b: 1, a: x}");
        QTest::newRow("nested") << QByteArray(R"({"k": [true, {"n": 1.25}], "e": {}})") << QString::fromUtf8("{k: [true, {n: 1.25}], e: {}}");
        QTest::newRow("unicode") << QByteArray(R"("Am\u00e9lie 東京")") << QString::fromUtf8("Amélie 東京");
    }

    void textOf()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        const Json v = json::decodeOrNull(input);
        // decodeOrNull answers null both for unreadable text and for the text null. Letting null
        // through for that one input alone keeps a failed parse from being compared as if it were
        // a value.
        QVERIFY2(!v.is_null() || input == "null", input.constData());
        QCOMPARE(json::textOf(v), expected);
    }

    void textOfNonFinite()
    {
        // Not readable from JSON text, but values built in code can hold them.
        QCOMPARE(json::textOf(Json(std::numeric_limits<double>::quiet_NaN())), QStringLiteral("NaN"));
        QCOMPARE(json::textOf(Json(std::numeric_limits<double>::infinity())), QStringLiteral("Infinity"));
        QCOMPARE(json::textOf(Json(-std::numeric_limits<double>::infinity())), QStringLiteral("-Infinity"));
    }

    // Fractions are cut toward zero, so -3.99 gives -3 and not -4. A value outside the qint64
    // range, or one that is not a number, gives an empty optional instead of a clamped or guessed
    // integer.
    void truncToInt_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<std::optional<qint64>>("expected");

        QTest::newRow("integer") << QByteArray("42") << std::optional<qint64>(42);
        QTest::newRow("negative integer") << QByteArray("-42") << std::optional<qint64>(-42);
        QTest::newRow("float down") << QByteArray("3.99") << std::optional<qint64>(3);
        QTest::newRow("negative toward zero") << QByteArray("-3.99") << std::optional<qint64>(-3);
        QTest::newRow("whole float") << QByteArray("1399.0") << std::optional<qint64>(1399);
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << std::optional<qint64>(std::numeric_limits<qint64>::min());
        // This is 2^63, one past the signed maximum. It still parses as an unsigned integer, so a
        // plain cast would wrap it to a negative number.
        QTest::newRow("unsigned too big") << QByteArray("9223372036854775808") << std::optional<qint64>();
        // The qint64 maximum has no exact double and rounds up to 2^63. A check of the form value
        // <= double(max) would therefore accept this row, so the upper bound has to be strict.
        QTest::newRow("float 2^63") << QByteArray("9.223372036854775808e18") << std::optional<qint64>();
        // The lower bound is a power of two and exact as a double, so here the limit itself is
        // still a valid result.
        QTest::newRow("float -2^63") << QByteArray("-9.223372036854775808e18") << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("huge float") << QByteArray("1e300") << std::optional<qint64>();
        // Text is not parsed for digits, and in the next row true does not count as 1.
        QTest::newRow("numeric string") << QByteArray(R"("550")") << std::optional<qint64>();
        QTest::newRow("bool") << QByteArray("true") << std::optional<qint64>();
        QTest::newRow("null") << QByteArray("null") << std::optional<qint64>();
    }

    void truncToInt()
    {
        QFETCH(QByteArray, input);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(json::truncToInt(json::decodeOrNull(input)), expected);
    }

    // NaN fails every ordered comparison, so a check that asks whether the value is out of range
    // would let it through to a cast with no defined result.
    void truncToIntNonFinite()
    {
        QCOMPARE(json::truncToInt(Json(std::nan(""))), std::optional<qint64>());
        QCOMPARE(json::truncToInt(Json(-std::numeric_limits<double>::infinity())), std::optional<qint64>());
    }

    // isTrue accepts the boolean true alone, not 1 and not the text "true". isNumber takes
    // integers and floats alike, but no booleans.
    void isTrueAndIsNumber_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("isTrue");
        QTest::addColumn<bool>("isNumber");

        QTest::newRow("true") << QByteArray("true") << true << false;
        QTest::newRow("false") << QByteArray("false") << false << false;
        QTest::newRow("text true") << QByteArray(R"("true")") << false << false;
        QTest::newRow("one") << QByteArray("1") << false << true;
        QTest::newRow("float") << QByteArray("1.0") << false << true;
        QTest::newRow("null") << QByteArray("null") << false << false;
        QTest::newRow("object") << QByteArray(R"({"ok": true})") << false << false;
    }

    void isTrueAndIsNumber()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, isTrue);
        QFETCH(bool, isNumber);
        const Json v = json::decodeOrNull(input);
        QCOMPARE(json::isTrue(v), isTrue);
        QCOMPARE(json::isNumber(v), isNumber);
    }

    // Whatever is not one complete object comes out as an empty object, so callers can look up
    // members without first asking whether the decoding worked.
    void decodeObjectOrEmpty_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // dump of the result

        QTest::newRow("object") << QByteArray(R"({"ok":true,"code":"x"})") << QString::fromUtf8(R"({"ok":true,"code":"x"})");
        QTest::newRow("array") << QByteArray("[1,2]") << QString::fromUtf8("{}");
        QTest::newRow("string") << QByteArray(R"("text")") << QString::fromUtf8("{}");
        QTest::newRow("number") << QByteArray("42") << QString::fromUtf8("{}");
        QTest::newRow("null") << QByteArray("null") << QString::fromUtf8("{}");
        QTest::newRow("empty body") << QByteArray() << QString::fromUtf8("{}");
        QTest::newRow("html page") << QByteArray("<html><body>502 Bad Gateway</body></html>") << QString::fromUtf8("{}");
        QTest::newRow("truncated") << QByteArray(R"({"ok":tr)") << QString::fromUtf8("{}");
        // A valid object followed by more text is refused as a whole; the part that did parse is
        // not handed back.
        QTest::newRow("trailing garbage") << QByteArray(R"({"ok":true} x)") << QString::fromUtf8("{}");
        // The three bytes of the UTF-8 byte-order mark are skipped. The last hex escape ends at
        // the brace because a brace is not a hex digit.
        QTest::newRow("with BOM") << QByteArray("\xEF\xBB\xBF{\"a\":1}") << QString::fromUtf8(R"({"a":1})");
    }

    void decodeObjectOrEmpty()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(json::dump(json::decodeObjectOrEmpty(body)), expected);
        // The same body goes through the QString overload too, and both have to give the same
        // object.
        QCOMPARE(json::dump(json::decodeObjectOrEmpty(QString::fromUtf8(body))), expected);
    }

    // Unlike decodeObjectOrEmpty, this one keeps arrays and plain values at the root. Cut text and
    // an empty string both give null.
    void decodeOrNullKeepsAnyValue()
    {
        QCOMPARE(json::dump(json::decodeOrNull(QByteArray("[1,\"a\"]"))), QStringLiteral("[1,\"a\"]"));
        QCOMPARE(json::dump(json::decodeOrNull(QByteArray("\"x\""))), QStringLiteral("\"x\""));
        QVERIFY(json::decodeOrNull(QByteArray("{")).is_null());
        QVERIFY(json::decodeOrNull(QString()).is_null());
    }

    void nestingDepth_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");

        constexpr int kMaxNesting = 256;
        // Repeats the opener and the closer around one inner text: nested(2, "[", "1", "]") gives
        // [[1]].
        const auto nested = [](int levels, const char *open, const char *inner, const char *close) {
            return QByteArray(open).repeated(levels) + inner + QByteArray(close).repeated(levels);
        };
        // 256 levels still pass and 257 do not, so the limit is inclusive. Arrays and objects
        // count alike.
        QTest::newRow("arrays at the limit") << nested(kMaxNesting, "[", "1", "]") << true;
        QTest::newRow("arrays one past the limit") << nested(kMaxNesting + 1, "[", "1", "]") << false;
        QTest::newRow("objects one past the limit") << nested(kMaxNesting + 1, "{\"a\":", "1", "}") << false;
        // Deep enough to overflow the stack of any recursive walk.
        QTest::newRow("100k arrays") << nested(100000, "[", "", "]") << false;
        QTest::newRow("100k unclosed") << QByteArray(100000, '[') << false;
        // The C++ escapes leave a backslash, a quote, a brace, the closing quote and a bracket.
        // After the escaped quote the string goes on, so the brace is text as well. The real depth
        // is 1, which a depth count that ignores strings or escapes would miss.
        QTest::newRow("brackets inside strings do not nest")
            << QByteArray("[\"") + QByteArray(100000, '[') + "\\\"{\"]" << true;
    }

    void nestingDepth()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const Json v = json::decodeOrNull(text);
        QCOMPARE(!v.is_null(), accepted);
        // The accepted rows are written without spaces, so a dump that lost nothing has exactly
        // the length of the input.
        if (accepted)
            QCOMPARE(json::dumpUtf8(v).size(), text.size());
    }

    // The difference between 1399.0, 550 and "550" has to survive decoding and show again in the
    // dump; none is turned into another kind.
    void numbersKeepTheirKind()
    {
        const Json v = json::decodeObjectOrEmpty(QByteArray(R"({"id":1399.0,"tmdb":"550","n":550})"));
        QVERIFY(v["id"].is_number_float());
        QVERIFY(v["tmdb"].is_string());
        QVERIFY(v["n"].is_number_integer());
        QCOMPARE(json::dump(v), QStringLiteral(R"({"id":1399.0,"tmdb":"550","n":550})"));
    }

    // Members stay in the order they arrived, whether they were parsed or added one by one with
    // the index operator. A container sorted by key would put "a" before "z" and fail.
    void memberOrderSurvivesParseAndDump()
    {
        const QByteArray text = R"({"z":1,"a":{"y":2,"b":3},"m":[{"k2":1,"k1":2}]})";
        QCOMPARE(json::dumpUtf8(json::decodeOrNull(text)), text);

        Json built = Json::object();
        built["zeta"] = 1;
        built["alpha"] = 2;
        built["mid"] = 3;
        QCOMPARE(json::dump(built), QStringLiteral(R"({"zeta":1,"alpha":2,"mid":3})"));
    }

    // A broken byte sequence becomes U+FFFD, the bytes EF BF BD, and the rest of the body is still
    // decoded.
    void malformedUtf8IsReplaced_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");

        QTest::newRow("lone continuation") << QByteArray("{\"t\":\"caf\x80\"}") << QString::fromUtf8("caf\xEF\xBF\xBD");
        // 0xE9 is a whole letter in Latin-1 but opens a three-byte sequence in UTF-8. The l after
        // it is no continuation byte, so only the 0xE9 is replaced and the l stays.
        QTest::newRow("latin-1 byte") << QByteArray("{\"t\":\"Am\xE9lie\"}") << QString::fromUtf8("Am\xEF\xBF\xBDlie");
        // E6 9D are the first two of the three bytes in the last row. Cut short, they count as one
        // error and give one replacement character, not two.
        QTest::newRow("cut sequence is one error") << QByteArray("{\"t\":\"x\xE6\x9D\"}") << QString::fromUtf8("x\xEF\xBF\xBD");
        QTest::newRow("valid stays") << QByteArray("{\"t\":\"\xE6\x9D\xB1\"}") << QString::fromUtf8("\xE6\x9D\xB1");
    }

    void malformedUtf8IsReplaced()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        const Json v = json::decodeObjectOrEmpty(body);
        QCOMPARE(json::textOfMember(v, "t", QStringLiteral("<absent>")), title);
        // Whatever went in, what comes out is valid UTF-8 again.
        QCOMPARE(json::dumpUtf8(v), QString::fromUtf8(json::dumpUtf8(v)).toUtf8());
    }

    void dumpNeverThrowsOnBadUtf8()
    {
        // This string is built in code, so it has not been through the repair done when decoding.
        // The dump has to replace the 0xFF itself.
        const Json v = std::string("bad \xFF byte");
        QCOMPARE(json::dump(v), QString::fromUtf8("\"bad \xEF\xBF\xBD byte\""));
    }

    // find gives a null pointer when the member is missing and also when the value is an array or
    // null, so no type check is needed first. textOfMember then returns its fallback, and it
    // leaves spaces as they are.
    void safeMemberLookup()
    {
        const Json obj = json::decodeOrNull(QByteArray(R"({"name":"  Ana ","idx":2.0})"));
        QCOMPARE(json::textOfMember(obj, "name"), QStringLiteral("  Ana "));
        QCOMPARE(json::textOfMember(obj, "idx"), QStringLiteral("2.0"));
        QCOMPARE(json::textOfMember(obj, "missing", QStringLiteral("fallback")), QStringLiteral("fallback"));
        QVERIFY(json::find(obj, "missing") == nullptr);
        QVERIFY(json::find(Json::array({1, 2}), "name") == nullptr);
        QVERIFY(json::find(Json(), "name") == nullptr);
    }

    void realTmdbAnswers()
    {
        // A minified answer goes through parse and dump byte for byte:
        // member order ("_id" before "air_date", "id" after "overview"),
        // 0.0 ratings as floats, escapes.
        const QByteArray season = fixture("18months_tv_season_details.json").trimmed();
        QVERIFY(!season.isEmpty());
        const Json parsed = json::decodeObjectOrEmpty(season);
        QVERIFY(!parsed.empty());
        QCOMPARE(json::dumpUtf8(parsed), season);

        // A pretty-printed one keeps its member order, which is not sorted.
        const Json ids = json::decodeObjectOrEmpty(fixture("jdrouet_tv-external-ids.json"));
        QStringList keys;
        for (auto it = ids.begin(); it != ids.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"id", "imdb_id", "freebase_mid", "freebase_id", "tvdb_id", "tvrage_id",
                                    "wikidata_id", "facebook_id", "instagram_id", "twitter_id"}));
        // The fixture is pretty-printed, so it cannot be compared with a dump directly. Dumping,
        // decoding and dumping again has to settle on the same text.
        QCOMPARE(json::dump(json::decodeOrNull(json::dump(ids))), json::dump(ids));

        const Json credits = json::decodeObjectOrEmpty(fixture("jdrouet_movie-credits.json"));
        const Json &first = credits["cast"][0];
        QCOMPARE(json::textOf(first["popularity"]), QStringLiteral("19.575"));
        QCOMPARE(json::truncToInt(first["id"]), std::optional<qint64>(819));
        QCOMPARE(QString::fromStdString(first.begin().key()), QStringLiteral("adult"));
        QCOMPARE(QString::fromStdString((--first.end()).key()), QStringLiteral("order"));
    }

    // Answers of a service are decoded the same whatever their size; the
    // large ones on a worker thread, with the result (or the error) handed
    // back on the calling thread.
    void largeAnswersDecodeOffTheCallingThread()
    {
        using vexto::pruebas::resultado;
        const QByteArray pequeno = fixture("18months_tv_season_details.json");
        QByteArray grande = "{\"results\":[";
        // Each copy leaves a comma behind it, so the null added after the loop is what makes the
        // array valid: [A,A,null].
        while (grande.size() < vexto::kOffThreadBytes)
            grande += pequeno + ',';
        grande += "null]}";
        // Four kinds of answer: small, large, large but broken at its first byte, and valid
        // without being an object. The asynchronous forms must match the direct ones in failure as
        // in success.
        for (const QByteArray &texto : {pequeno, grande, QByteArray("<html>") + grande, QByteArray("[1,2]")}) {
            QCOMPARE(json::dumpUtf8(resultado(json::decodeOrNullAsync(texto))), json::dumpUtf8(json::decodeOrNull(texto)));
            QCOMPARE(json::dumpUtf8(resultado(json::decodeObjectOrEmptyAsync(texto))),
                     json::dumpUtf8(json::decodeObjectOrEmpty(texto)));
        }

        QThread *const llamador = QThread::currentThread();
        QThread *trabajo = nullptr;
        const auto donde = [&trabajo] {
            trabajo = QThread::currentThread();
            return 1;
        };
        // One byte under the limit the work runs on the calling thread; at exactly the limit it
        // moves to another one, so the limit belongs to the large side.
        QCOMPARE(resultado(vexto::runOffThreadIfLarge(vexto::kOffThreadBytes - 1, donde)), 1);
        QCOMPARE(trabajo, llamador);
        QCOMPARE(resultado(vexto::runOffThreadIfLarge(vexto::kOffThreadBytes, donde)), 1);
        QVERIFY(trabajo != llamador);

        // The exception crosses from the worker and is thrown again where the result is taken. The
        // lambda needs its written return type, since a body that only throws would be deduced as
        // void.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, resultado(vexto::runOffThread([]() -> int {
                                     throw std::runtime_error("roto");
                                 })));
    }

    // A worker that is still winding down after handing its result back
    // (here: the work's captures take a while to go) must not hold the last
    // reference to the shared state, whose Completion belongs to the calling
    // thread. The error handed back lives in that state, so where it is
    // destroyed tells where the state went.
    void handOverLeavesNothingOnTheWorker()
    {
        // Static because a local class cannot use the automatic variables of the function around
        // it, and atomic because the write may come from a worker.
        static std::atomic<QThread *> destruido{nullptr};
        struct Fallo
        {
            // Runs for each copy that dies, so the value left at the end names the thread that
            // destroyed the last one.
            ~Fallo() { destruido = QThread::currentThread(); }
        };
        struct Freno
        {
            explicit Freno(QSemaphore *s) : soltar(s) {}
            QSemaphore *soltar;
            // Holds the worker inside the destruction of the captures until the test releases it,
            // for 5 seconds at most, so a failing test cannot hang.
            ~Freno() { soltar->tryAcquire(1, 5000); }
        };
        QSemaphore soltar;
        destruido = nullptr;
        bool fallo = false;
        try {
            // The shared pointer keeps a single Freno however often the lambda is copied or moved,
            // so the wait happens once, when the last copy goes.
            vexto::pruebas::resultado(vexto::runOffThread([freno = std::make_shared<Freno>(&soltar)]() -> int {
                throw Fallo{};
            }));
        } catch (const Fallo &) {
            fallo = true;
        }
        QVERIFY(fallo);
        // By now the calling side has let go of the error. If the worker still held the state, the
        // last Fallo would be destroyed there once it is allowed to go on.
        soltar.release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        // (Compared as a flag: a worker thread may be gone by now.)
        QVERIFY2(destruido.load() == QThread::currentThread(), "the shared state went on the worker thread");
    }
};

// The coroutine and thread tests need an application object and its event loop but no windows, so
// the main without a GUI is enough.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
