/*
 * Encodes and decodes the one-line JSON messages exchanged with the document worker. Requests pass
 * from request_line to parse_request, answers from answer_line to parse_answer. Compact JSON
 * escapes line breaks inside strings, so the final newline is the only one in a message.
 */
#include "suggest/worker_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace kelvora {

QByteArray request_line(const QString& path) {
    const QByteArray array = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
    // QJsonDocument writes only arrays and objects, so the path is wrapped in an array and the
    // brackets are cut off again: ["a"] becomes "a".
    return array.mid(1, array.size() - 2) + '\n';
}

std::optional<QString> parse_request(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + line + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    const QJsonArray items = doc.array();
    // Wrapping the line in brackets would also accept "a","b" as two items, hence the size test.
    if (items.size() != 1 || !items.at(0).isString()) return std::nullopt;
    return items.at(0).toString();
}

QByteArray answer_line(const std::optional<QString>& path, const std::vector<QString>& candidates) {
    QJsonArray answer{path ? QJsonValue(*path) : QJsonValue(QJsonValue::Null),
                      candidates.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(candidates.front())};
    if (candidates.size() > 1) {
        QJsonArray others;
        for (size_t i = 1; i < candidates.size(); ++i) others.append(candidates[i]);
        answer.append(others);
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
}

// No value means the line must not be used for this path; an empty list is a valid answer without
// suggestions.
std::optional<QStringList> parse_answer(const QByteArray& line, const QString& path) {
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isArray()) return std::nullopt;
    const QJsonArray answer = doc.array();
    if (answer.size() < 2 || answer.size() > 3 || !answer.at(0).isString() || answer.at(0).toString() != path)
        return std::nullopt;
    QStringList candidates;
    const QString best = answer.at(1).toString();  // null gives ""
    if (best.isEmpty()) return candidates;
    // In a two-element answer at(2) is undefined and toArray gives an empty array, so the loop
    // does not run.
    candidates.append(best);
    // Further candidates only beside a best one; blanks and repeats are dropped.
    for (const QJsonValue& other : answer.at(2).toArray()) {
        const QString text = other.toString();
        if (!text.isEmpty() && !candidates.contains(text)) candidates.append(text);
    }
    return candidates;
}

}  // namespace kelvora
