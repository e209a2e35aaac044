#include "encoding.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace vexto;

Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestEncoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // RFC 4648 section 10, both ways, in both alphabets (identical on these).
    void rfcVectors_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
        QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
        QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
        QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
        QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
        QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    }

    void rfcVectors()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, encoded);
        QCOMPARE(base64Encode(plain), encoded);
        QCOMPARE(base64Decode(encoded), std::optional<QByteArray>(plain));
        QCOMPARE(base64UrlEncode(plain), encoded);
        QCOMPARE(base64UrlDecode(encoded), std::optional<QByteArray>(plain));

        QByteArray unpadded = encoded;
        unpadded.replace('=', "");
        QCOMPARE(base64UrlEncode(plain, false), unpadded);
        QCOMPARE(base64UrlDecode(unpadded), std::optional<QByteArray>(plain));
        QCOMPARE(base64Decode(unpadded), std::optional<QByteArray>(plain));
    }

    void alphabets()
    {
        // 0xFB 0xFF 0xBF uses the two characters where the alphabets differ.
        const QByteArray bytes("\xFB\xFF\xBF", 3);
        QCOMPARE(base64Encode(bytes), QByteArray("+/+/"));
        QCOMPARE(base64UrlEncode(bytes), QByteArray("-_-_"));
        QCOMPARE(base64Decode("+/+/"), std::optional<QByteArray>(bytes));
        QCOMPARE(base64UrlDecode("-_-_"), std::optional<QByteArray>(bytes));
        // Each decoder keeps to its own alphabet.
        QCOMPARE(base64Decode("-_-_"), std::optional<QByteArray>());
        QCOMPARE(base64UrlDecode("+/+/"), std::optional<QByteArray>());
    }

    void invalidInput_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("bad character") << QByteArray("Zm9v*mFy");
        QTest::newRow("one char too many") << QByteArray("Zm9vY");
        QTest::newRow("padding in the middle") << QByteArray("Zg==Zm8=");
        QTest::newRow("padding on a full block") << QByteArray("Zm9v=");
        QTest::newRow("short padding") << QByteArray("Zg=");
        QTest::newRow("plain text") << QByteArray("#EXTM3U\n#EXTINF:-1,News");
    }

    void invalidInput()
    {
        QFETCH(QByteArray, text);
        QCOMPARE(base64Decode(text), std::optional<QByteArray>());
        QCOMPARE(base64UrlDecode(text), std::optional<QByteArray>());
    }

    void lenientUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString r(QChar(0xFFFD));
        QTest::newRow("valid") << QByteArray("Am\xC3\xA9lie \xE6\x9D\xB1") << QString::fromUtf8("Am\xC3\xA9lie \xE6\x9D\xB1");
        QTest::newRow("astral") << QByteArray("\xF0\x9F\x98\x80!") << QString::fromUtf8("\xF0\x9F\x98\x80!");
        QTest::newRow("leading BOM dropped") << QByteArray("\xEF\xBB\xBF" "#EXTM3U") << QStringLiteral("#EXTM3U");
        QTest::newRow("leading BOM dropped, bad bytes after") << QByteArray("\xEF\xBB\xBF" "a\x80") << QStringLiteral("a") + r;
        QTest::newRow("inner BOM kept") << QByteArray("a\xEF\xBB\xBF") << QStringLiteral("a") + QChar(0xFEFF);
        QTest::newRow("latin-1 byte") << QByteArray("Am\xE9lie") << QStringLiteral("Am") + r + QStringLiteral("lie");
        QTest::newRow("lone continuation") << QByteArray("a\x80" "b") << QStringLiteral("a") + r + QStringLiteral("b");
        QTest::newRow("cut sequence is one error") << QByteArray("\xE6\x9Dx") << r + QStringLiteral("x");
        QTest::newRow("cut at the end") << QByteArray("x\xF0\x9F\x98") << QStringLiteral("x") + r;
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << r + r;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << r + r + r;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << r + r + r + r;
        QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b");
    }

    void lenientUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeUtf8(bytes), text);
    }

    void randomIds()
    {
        static const QRegularExpression urlAlphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
        const QString source = randomId(18);
        QCOMPARE(source.size(), 24);
        QCOMPARE(randomId(24).size(), 32);
        QCOMPARE(randomId(16).size(), 22); // not a multiple of 3: padding dropped

        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = randomId(18);
            QVERIFY2(urlAlphabet.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 200);
        QCOMPARE(base64UrlDecode(source.toLatin1())->size(), 18);
    }

    void randomBytesLengths()
    {
        QCOMPARE(randomBytes(0).size(), 0);
        QCOMPARE(randomBytes(1).size(), 1);
        QCOMPARE(randomBytes(7).size(), 7);
        // 64 random bytes are all zero with probability 2^-512.
        QVERIFY(randomBytes(64) != QByteArray(64, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestEncoding)
#include "tst_encoding.moc"
