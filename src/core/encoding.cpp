/*
 * Converts bytes to and from base64 text, decodes UTF-8 with a fixed rule for malformed input, and
 * makes random identifiers. Both base64 decoders share one strict helper that answers nullopt for
 * bad text, while decodeUtf8 accepts any bytes and marks errors with U+FFFD. Random identifiers
 * are system random bytes passed through the unpadded URL-safe encoder.
 */
#include "encoding.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <cstring>

namespace vexto {
namespace {

std::optional<QByteArray> decode(const QByteArray &text, QByteArray::Base64Options alphabet)
{
    // A lone character past a multiple of four can never come from an encoder.
    const qsizetype unpadded = text.size() - (text.endsWith("==") ? 2 : text.endsWith('=') ? 1 : 0);
    if (unpadded % 4 == 1)
        return std::nullopt;
    // Padding may be left out, but if present it must fill the last group of four: "QQ==" passes
    // this check, "QQ=" does not.
    if (text.endsWith('=') && text.size() % 4 != 0)
        return std::nullopt;
    auto res = QByteArray::fromBase64Encoding(text, alphabet | QByteArray::AbortOnBase64DecodingErrors);
    if (!res)
        return std::nullopt;
    return std::move(res.decoded);
}

} // namespace

QByteArray base64Encode(const QByteArray &bytes) { return bytes.toBase64(); }

std::optional<QByteArray> base64Decode(const QByteArray &text)
{
    return decode(text, QByteArray::Base64Encoding);
}

QByteArray base64UrlEncode(const QByteArray &bytes, bool pad)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding
                          | (pad ? QByteArray::KeepTrailingEquals : QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> base64UrlDecode(const QByteArray &text)
{
    return decode(text, QByteArray::Base64UrlEncoding);
}

QString decodeUtf8(QByteArrayView bytes)
{
    // Qt's decoder is the fast path; it is only redone by hand when it found
    // errors, because it may count replacement characters differently.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Stateless makes a sequence cut off at the end count as an error. One byte order mark is
    // already removed above, so the other flag keeps a second one as text.
    QStringDecoder qtDecoder(QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString fast = qtDecoder.decode(bytes);
    if (!qtDecoder.hasError())
        return fast;

    QString out;
    out.reserve(bytes.size());
    const char16_t replacement = 0xFFFD;
    char32_t cp = 0;
    int needed = 0, seen = 0;
    // Bounds for the next continuation byte. Some lead bytes narrow them to shut out overlong
    // forms, surrogates and values past U+10FFFF; they widen again after one byte.
    unsigned lower = 0x80, upper = 0xBF;
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned b = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            ++i;
            if (b < 0x80) {
                out += QChar(char16_t(b));
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0)
                    lower = 0xA0;
                if (b == 0xED)
                    upper = 0x9F; // no surrogates
                needed = 2;
                cp = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0)
                    lower = 0x90;
                if (b == 0xF4)
                    upper = 0x8F; // nothing above U+10FFFF
                needed = 3;
                cp = b & 0x07;
            } else {
                out += QChar(replacement);
            }
            continue;
        }
        // The byte is not consumed, so it is read again as a possible lead. E2 82 41 gives one
        // U+FFFD and then "A"; E0 80 gives two U+FFFD.
        if (b < lower || b > upper) {
            // The sequence so far is one error; the byte starts afresh.
            cp = 0;
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out += QChar(replacement);
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (b & 0x3F);
        if (++seen == needed) {
            const char32_t ucs4[1] = {cp};
            out += QString::fromUcs4(ucs4, 1);
            cp = 0;
            needed = seen = 0;
        }
    }
    // Input ended inside a sequence, which counts as one error however many of its bytes arrived.
    if (needed != 0)
        out += QChar(replacement);
    return out;
}

// Whole 32-bit words are drawn and the surplus dropped: 5 bytes take 2 words, of which 5 of the 8
// bytes are copied. Zero or a negative count gives an empty array.
QByteArray randomBytes(int n)
{
    if (n <= 0)
        return {};
    // QRandomGenerator::system() reads the OS source (getrandom, /dev/urandom,
    // RtlGenRandom), never a seeded PRNG.
    QList<quint32> words((n + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray out(n, Qt::Uninitialized);
    std::memcpy(out.data(), words.constData(), size_t(n));
    return out;
}

// The argument counts random bytes, not characters: 16 bytes become 22 characters.
QString randomId(int bytes)
{
    return QString::fromLatin1(base64UrlEncode(randomBytes(bytes), /*pad=*/false));
}

} // namespace vexto
