/*
 * Decodes JSON bytes into values, reporting bad input through a fallback value, and writes values
 * back as compact JSON or as unquoted text. Decoding goes through parse(), which tries the bytes
 * as they are and, if that fails, once more with malformed UTF-8 replaced; the public decoders
 * then turn a discarded or unsuitable result into their fallback. Text output goes through
 * appendText(), which calls itself for nested values and leaves floating numbers to doubleText().
 * The functions keep no state between calls, so the async variants can run the same decoders on
 * another thread.
 */
#include "json.h"

#include "async.h"
#include "encoding.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vexto::json {
namespace {

// No answer or stored record of ours comes near this depth.
constexpr int kMaxNesting = 256;

// Whether arrays and objects nest deeper than kMaxNesting anywhere in the
// text. Everything that walks a value (copies, dumps, textOf, the QML
// conversions) recurses once per level, so a hostile [[[[...]]]] of a few
// hundred kilobytes would run the stack out long after the parse succeeded.
bool nestsTooDeep(const char *begin, const char *end)
{
    int depth = 0;
    bool inString = false;
    for (const char *p = begin; p != end; ++p) {
        const char c = *p;
        if (inString) {
            // The character after a backslash is skipped, so in "a\"[" the escaped quote does not
            // end the string and the bracket is not counted. Text that stops at the backslash must
            // leave the loop here, or the loop's own ++p would step past end.
            if (c == '\\') {
                if (++p == end)
                    break;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The outermost bracket makes depth 1, so 256 levels pass and the 257th is refused.
            if (++depth > kMaxNesting)
                return true;
        } else if (c == ']' || c == '}') {
            // Bracket kinds are not matched and depth may drop below zero; text like that is left
            // for the parser to reject.
            --depth;
        }
    }
    return false;
}

Json parseRaw(const char *begin, const char *end)
{
    if (nestsTooDeep(begin, end))
        return Json(Json::value_t::discarded);
    try {
        // With exceptions off, a syntax error comes back as a discarded value, the same signal as
        // for text nested too deep.
        return Json::parse(begin, end, nullptr, /*allow_exceptions=*/false);
    } catch (...) {
        // Only allocation failures can get here; treat them like bad input.
        return Json(Json::value_t::discarded);
    }
}

// Pure ASCII is already valid UTF-8, so parse() uses this to skip a repair that could not change
// anything.
bool hasNonAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

Json parse(const QByteArray &utf8)
{
    Json v = parseRaw(utf8.constData(), utf8.constData() + utf8.size());
    if (!v.is_discarded())
        return v;
    // The parser refuses malformed UTF-8 outright; replace it and try again,
    // so that one bad byte in a title does not lose the whole answer.
    if (!hasNonAscii(utf8))
        return v;
    const QByteArray clean = decodeUtf8(utf8).toUtf8();
    // Unchanged bytes mean the encoding was not the problem, so a second parse would fail the same
    // way.
    if (clean == utf8)
        return v;
    return parseRaw(clean.constData(), clean.constData() + clean.size());
}

// Dart's double.toString(): the shortest digits that read back the same
// value, laid out like JavaScript's Number.prototype.toString, with ".0"
// added to whole numbers written without an exponent.
QString doubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (d == 0)
        return std::signbit(d) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    char buf[64];
    // Without a precision argument to_chars gives the shortest digits that read back the same:
    // 1399.0 becomes "1.399e+03". The sign is left out here and put back when out is started.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
    const std::string_view sci(buf, size_t(res.ptr - buf));
    const size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits += c;
    int exp10 = 0;
    const std::string_view expText = sci.substr(ePos + 1);
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0), expText.data() + expText.size(), exp10);

    const int k = int(digits.size());
    // For 1399.0 the digits are "1399" and exp10 is 3, so k = 4 and n = 4, the position of the
    // decimal point counted from the first digit.
    const int n = exp10 + 1; // value = 0.digits * 10^n
    std::string out = std::signbit(d) ? "-" : "";
    // Whole numbers: 1e20 has k = 1 and n = 21, so 20 zeros and ".0" follow the 1. 1e21 has n = 22
    // and falls through to the exponent form.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(size_t(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        // Here k is greater than n, so the point falls inside the digits: 12.5 has "125" and n =
        // 2.
        out += digits.substr(0, size_t(n));
        out += '.';
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        // 0.00012 has "12" and n = -3, giving "0." then "000" then "12". The smallest power of ten
        // written this way is 1e-6, with n = -5.
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        // The plus is written out and the minus comes from here, since the number is added as an
        // absolute value: 1.5e-7 has n = -6 and ends in "e-7".
        out += (n - 1 >= 0) ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

void appendText(QString &out, const Json &v)
{
    switch (v.type()) {
    case Json::value_t::string:
        out += QString::fromStdString(v.get_ref<const std::string &>());
        break;
    case Json::value_t::number_integer:
        out += QString::number(v.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        // Kept apart from the signed case so that values above the int64 maximum keep all their
        // digits.
        out += QString::number(v.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        out += doubleText(v.get<double>());
        break;
    case Json::value_t::boolean:
        out += v.get<bool>() ? QLatin1String("true") : QLatin1String("false");
        break;
    case Json::value_t::null:
        out += QLatin1String("null");
        break;
    case Json::value_t::array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const Json &item : v) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            appendText(out, item);
        }
        out += QLatin1Char(']');
        break;
    }
    case Json::value_t::object: {
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            // Keys and strings go in without quotes or escapes, so this text cannot be relied on
            // to parse back as JSON.
            out += QString::fromStdString(it.key());
            out += QLatin1String(": ");
            appendText(out, it.value());
        }
        out += QLatin1Char('}');
        break;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
}

} // namespace

Json decodeObjectOrEmpty(const QByteArray &utf8)
{
    Json v = parse(utf8);
    // A discarded value is not an object either, so one test covers both malformed text and a
    // valid array or number.
    return v.is_object() ? v : Json::object();
}

Json decodeObjectOrEmpty(const QString &text) { return decodeObjectOrEmpty(text.toUtf8()); }

Json decodeOrNull(const QByteArray &utf8)
{
    Json v = parse(utf8);
    // A default Json is null, so callers cannot tell malformed text from a literal null.
    return v.is_discarded() ? Json() : v;
}

Json decodeOrNull(const QString &text) { return decodeOrNull(text.toUtf8()); }

QCoro::Task<Json> decodeObjectOrEmptyAsync(QByteArray utf8)
{
    // The size is read before the bytes move into the lambda, because C++ does not fix the order
    // in which arguments are evaluated. The lambda owns the bytes while it runs.
    const qsizetype n = utf8.size();
    return runOffThreadIfLarge(n, [utf8 = std::move(utf8)] { return decodeObjectOrEmpty(utf8); });
}

QCoro::Task<Json> decodeOrNullAsync(QByteArray utf8)
{
    const qsizetype n = utf8.size();
    return runOffThreadIfLarge(n, [utf8 = std::move(utf8)] { return decodeOrNull(utf8); });
}

QByteArray dumpUtf8(const Json &value)
{
    // An indent of -1 keeps everything on one line. The replace handler writes U+FFFD for invalid
    // UTF-8 inside strings, where the default handler would throw.
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString dump(const Json &value) { return QString::fromUtf8(dumpUtf8(value)); }

bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

bool isNumber(const Json &value) { return value.is_number(); }

QString textOf(const Json &value)
{
    QString out;
    appendText(out, value);
    return out;
}

std::optional<qint64> truncToInt(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        // 9223372036854775808 and above would turn negative in the cast below.
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case Json::value_t::number_float: {
        const double t = std::trunc(value.get<double>());
        // 2^63 is exact as a double; anything from it up does not fit.
        if (!std::isfinite(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(t);
    }
    default:
        return std::nullopt;
    }
}

// The pointer refers into value and is good only while value lives unchanged: ordered_json keeps
// members in a vector, so adding or erasing one can move the others.
const Json *find(const Json &value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

QString textOfMember(const Json &value, std::string_view key, const QString &absent)
{
    // A member that is present but null gives the text "null" here, not absent; textOfPresent()
    // treats it as missing.
    const Json *m = find(value, key);
    return m ? textOf(*m) : absent;
}

std::optional<QString> textOfPresent(const Json &value, std::string_view key)
{
    const Json *m = find(value, key);
    if (!m || m->is_null())
        return std::nullopt;
    return textOf(*m);
}

} // namespace vexto::json
