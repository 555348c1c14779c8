#pragma once
// The line protocol between the batch window and its document worker ("kelvora-suggest
// --serve"), UTF-8, one line each way:
//   request: the file's path as a JSON string;
//   answer:  [path, best] with best null when there is no suggestion, or
//            [path, best, [other, ...]] when the file has further candidates, best first;
//            [null, null] answers a request line that is not a JSON string.
// Both ends use these functions, so the two sides cannot drift apart.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kelvora {

// The request line for a path, line break included.
QByteArray request_line(const QString& path);
// The path of a request line (without its line break), or nothing when it is not one.
std::optional<QString> parse_request(const QByteArray& line);

// The answer line for a request, line break included: path none for a request that was no
// path; candidates best first, empty for none.
QByteArray answer_line(const std::optional<QString>& path, const std::vector<QString>& candidates);

// What an answer line says about `path`: its candidates, best first (empty: none).
// Nothing when the line is no answer or answers another path.
std::optional<QStringList> parse_answer(const QByteArray& line, const QString& path);

}  // namespace kelvora
