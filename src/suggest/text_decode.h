#pragma once
// Byte-to-text decoding for the document readers: strict decoding by encoding name (for
// guessing a text file's encoding), lenient decoding that drops what it cannot read, and
// HTML character references.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelvora {

// Decodes `bytes` strictly as "utf-8", "cp949", "euc-kr" or "utf-16" (names compared
// without regard to case). `complete` says whether `bytes` is the whole input; when it is
// not, an incomplete sequence cut at the end is dropped instead of counting as an error.
// A UTF-8 or UTF-16 byte-order mark at the start is consumed. Returns nothing on any
// invalid sequence or for an encoding this platform cannot decode.
std::optional<QString> decode_strict(const QByteArray& bytes, const char* encoding, bool complete);

// UTF-8 with every undecodable byte dropped.
QString decode_utf8_dropping(const QByteArray& bytes);

// Code page 949 (Unified Hangul Code) with every undecodable byte dropped.
QString decode_cp949_dropping(const QByteArray& bytes);

// UTF-16 little-endian with unpaired surrogates and a final odd byte dropped.
QString decode_utf16le_dropping(const QByteArray& bytes);

// Replaces HTML character references: numeric ones (&#44032; &#xAC00;) and the common
// named ones (&amp; &lt; &nbsp; ...). Unknown names stay as written.
QString html_unescape(const QString& text);

}  // namespace kelvora
