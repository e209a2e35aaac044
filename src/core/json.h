#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vexto {

// Member order matters to us (stored lists and maps are written in a fixed
// order) and so does integer vs floating (1399.0 is not 1399).
using Json = nlohmann::ordered_json;

namespace json {

// Never throw: malformed text (including malformed UTF-8, which is replaced
// by U+FFFD first, and arrays or objects nested more than 256 deep) gives
// the fallback.
Json decodeObjectOrEmpty(const QByteArray &utf8); // anything but an object -> {}
Json decodeObjectOrEmpty(const QString &text);
Json decodeOrNull(const QByteArray &utf8);        // any JSON value, null on error
Json decodeOrNull(const QString &text);

// The same for an answer of an outside service: a large one is decoded on a
// worker thread (runOffThreadIfLarge).
QCoro::Task<Json> decodeObjectOrEmptyAsync(QByteArray utf8);
QCoro::Task<Json> decodeOrNullAsync(QByteArray utf8);

// Compact, UTF-8, member order kept.
QString dump(const Json &value);
QByteArray dumpUtf8(const Json &value);

// A flag counts as set only when it is the JSON boolean true.
bool isTrue(const Json &value);
bool isNumber(const Json &value);

// The value's text form as a Dart toString() would give it: strings as they
// are, 1399.0 -> "1399.0", 1e21 -> "1e+21", null -> "null",
// [1, a] and {k: v} with nothing quoted.
QString textOf(const Json &value);

// Integers as they are, floating numbers truncated toward zero; nullopt for
// NaN, infinities, values outside qint64 and anything that is not a number.
std::optional<qint64> truncToInt(const Json &value);

// Member lookup that never throws: nullptr when value is not an object or
// has no such member.
const Json *find(const Json &value, std::string_view key);

// textOf of a member, or absent when the member is missing (or value is not
// an object).
QString textOfMember(const Json &value, std::string_view key, const QString &absent = {});
// textOf of a member that is present and not null (a JSON null counts as
// absent here, as a missing key does); nullopt otherwise.
std::optional<QString> textOfPresent(const Json &value, std::string_view key);

// Qt <-> std UTF-8 strings.
inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString fromStd(const std::string &s) { return QString::fromStdString(s); }

} // namespace json
} // namespace vexto
