#include "suggest/suggestion_pipeline.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "naming/name_composer.h"
#include "platform/regular_file.h"
#include "suggest/line_tools.h"
#include "suggest/name_guard.h"
#include "suggest/reader_api.h"
#include "suggest/reader_streams.h"
#include "suggest/vocabulary.h"

namespace kelvora {

namespace {

QString file_name_of(const QString& path) {
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(sep + 1);
}

// An HWPX document saved under the old ".hwp" extension is a ZIP package, whose compressed
// bytes the HWP reader's raw scan would take for text.
bool is_zip_package(const QString& path) {
    return read_file_head(path, 4) == QByteArrayLiteral("PK\x03\x04");
}

QString strip_underscores(const QString& text) { return strip_chars(text, u"_"); }

// Rule 1: a file named as a quotation is a quotation, whatever the reader saw. Both rules
// look for the organization in the stem, so neither the folders nor the extension count.
std::optional<QString> quotation_by_name(const QString& suggested, const QString& stem) {
    if (!stem.contains(QStringLiteral("quotation"), Qt::CaseInsensitive) ||
        suggested.contains(QStringLiteral("견적서")))
        return std::nullopt;
    const QString org = _extract_org_from_filename(stem);
    return QStringLiteral("견적서_") + (org.isEmpty() ? suggested : org);
}

// Rule 2: a type repeated ("통장사본_통장사본") becomes the type and the name's organization.
std::optional<QString> undoubled_type(const QString& suggested, const QString& stem) {
    for (const QString& type : DOC_TYPE_NAMES()) {
        if (!suggested.contains(type + u'_' + type)) continue;
        const QString org = _extract_org_from_filename(stem);
        if (!org.isEmpty() && org != type) return type + u'_' + org;
        return type;
    }
    return std::nullopt;
}

// Rule 3: statements, quotations, receipts and invoices lose a trailing address and a
// trailing "name (인)" seal mark, unless too little would be left.
std::optional<QString> without_address_and_seal(const QString& suggested) {
    static const QStringList kTypes = {QStringLiteral("거래명세서"), QStringLiteral("견적서"),
                                       QStringLiteral("영수증"), QStringLiteral("Invoice")};
    if (std::none_of(kTypes.begin(), kTypes.end(), [&](const QString& t) { return suggested.contains(t); }))
        return std::nullopt;
    static const QRegularExpression address = make_regex(
        u"[_]?[\\x{AC00}-\\x{D7A3}]{2,}(?:특별시|광역시|도|시)_?[\\x{AC00}-\\x{D7A3}]{2,}(?:군|구|읍|면).*$");
    static const QRegularExpression seal = make_regex(u"[_]?[\\x{AC00}-\\x{D7A3}]{2,3}[_]?\\(인\\).*$");
    QString text = suggested;
    for (const QRegularExpression* rx : {&address, &seal}) {
        const QRegularExpressionMatch m = rx->match(text);
        if (m.hasMatch()) text.truncate(m.capturedStart());
        text = strip_underscores(text);
    }
    if (char_count(text) >= 4) return text;
    return std::nullopt;
}

}  // namespace

QString _v6_postprocess_filename(const QString& suggested, const QString& filepath) {
    const QString stem = file_stem(filepath);
    if (auto named = quotation_by_name(suggested, stem)) return *named;
    if (auto single = undoubled_type(suggested, stem)) return *single;
    if (auto trimmed = without_address_and_seal(suggested)) return *trimmed;
    return suggested;
}

bool _is_redundant_bare_type(const QString& suggestion, const QString& filepath) {
    QString type = strip_underscores(suggestion);
    if (type.compare(QStringLiteral("invoice"), Qt::CaseInsensitive) == 0) type = QStringLiteral("인보이스");
    if (!DOC_TYPE_NAMES().contains(type)) return false;

    const QString stem = file_stem(filepath).toLower();
    for (const QString& keyword : doc_type_keywords_of(type))
        if (stem.contains(keyword.toLower())) return true;

    static const QRegularExpression separators = make_regex(u"[\\s_\\-.]+");
    int informative = 0;
    for (const QString& piece : stem.split(separators, Qt::SkipEmptyParts))
        if (char_count(piece) >= 2 && !is_all_digits(piece)) ++informative;
    return informative >= 2;
}

std::optional<QString> finish_suggestion(const QString& suggested, const QString& filepath) {
    if (suggested.isEmpty()) return std::nullopt;
    const QString corrected = _v6_postprocess_filename(suggested, filepath);
    if (corrected.isEmpty() || _is_redundant_bare_type(corrected, filepath)) return std::nullopt;
    return corrected;
}

namespace {

constexpr size_t MAX_SUGGESTIONS = 3;

// The reader's candidates, best first.
std::vector<QString> read_candidates(const QString& filepath) {
    // A FIFO or device with a document's extension has nothing to read, and reading it
    // could wait forever.
    if (!is_regular_file(filepath)) return {};
    const QString ext = split_name(file_name_of(filepath), false).ext.toLower();
    CandidateReader reader = candidates_for_extension(ext);
    if (ext == QStringLiteral(".hwp") && is_zip_package(filepath)) reader = hwpx_name_candidates;
    return reader ? reader(filepath) : std::vector<QString>();
}

// A candidate as the user would see it: corrected by the file's own name, and dropped when
// it is junk or says less than that name.
std::optional<QString> checked(const QString& candidate, const QString& filepath) {
    const std::optional<QString> finished = finish_suggestion(candidate, filepath);
    if (!finished || _is_junk_name(*finished) || _says_less_than_name(*finished, filepath)) return std::nullopt;
    return finished;
}

}  // namespace

std::optional<QString> extract_suggested_filename(const QString& filepath) {
    const std::vector<QString> found = extract_suggestions(filepath);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<QString> extract_suggestions(const QString& filepath) {
    std::vector<QString> found;
    try {
        for (const QString& candidate : read_candidates(filepath)) {
            const std::optional<QString> name = checked(candidate, filepath);
            if (name && std::find(found.begin(), found.end(), *name) == found.end()) found.push_back(*name);
            if (found.size() >= MAX_SUGGESTIONS) break;
        }
    } catch (...) {
        // Readers do not throw; this only keeps a surprise away from the caller.
        found.clear();
    }
    return found;
}

}  // namespace kelvora
