/*
 * Turns an engine status into a single line of JSON and back; writer and parser share three keys,
 * which must change together.
 */
#include "suggest/ocr_status.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kelvora {

QByteArray ocr_status_json(const OcrStatus& status) {
    const QJsonObject object{{QStringLiteral("neural"), status.neural_available},
                             {QStringLiteral("neural_name"), status.neural_name},
                             {QStringLiteral("tesseract"), status.tesseract_available}};
    // Compact form has no line breaks, so the result stays one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<OcrStatus> parse_ocr_status(const QByteArray& line) {
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed());
    const QJsonObject object = doc.object();
    const QJsonValue neural = object.value(QStringLiteral("neural"));
    const QJsonValue tesseract = object.value(QStringLiteral("tesseract"));
    // A missing key gives an undefined value, so it fails isBool() just as 1 or "true" does.
    if (!doc.isObject() || !neural.isBool() || !tesseract.isBool()) return std::nullopt;
    // A missing or non-string name is tolerated and becomes empty.
    return OcrStatus{neural.toBool(), object.value(QStringLiteral("neural_name")).toString(), tesseract.toBool()};
}

}  // namespace kelvora
