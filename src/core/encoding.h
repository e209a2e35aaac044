#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vexto {

// Base64 with the standard alphabet ("+", "/"), always padded.
QByteArray base64Encode(const QByteArray &bytes);
// Standard alphabet; missing padding is accepted, anything else that is not
// Base64 (wrong characters, stray "=", impossible length) gives nullopt.
std::optional<QByteArray> base64Decode(const QByteArray &text);

// The URL-safe alphabet ("-", "_"); with pad == false every "=" is dropped.
QByteArray base64UrlEncode(const QByteArray &bytes, bool pad = true);
// URL-safe alphabet, with or without padding; nullopt when not base64url.
std::optional<QByteArray> base64UrlDecode(const QByteArray &text);

// UTF-8 to text; each malformed sequence becomes one U+FFFD, counted by
// maximal subparts as browsers (and Dart's lenient decoder) do. A leading
// byte-order mark is dropped: it is not part of the text (a playlist served
// with one still starts with "#EXTM3U").
QString decodeUtf8(QByteArrayView bytes);

// n bytes from the operating system's cryptographically secure source.
QByteArray randomBytes(int n);

// base64url of `bytes` random bytes without "=" (18 bytes -> 24 characters,
// 24 bytes -> 32 characters).
QString randomId(int bytes);

} // namespace vexto
