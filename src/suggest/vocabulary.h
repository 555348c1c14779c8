#pragma once
// Document-type and organization vocabulary: which kind of document a text is (quotation,
// receipt, report, ...) and who issued it. The tables are built once and shared read-only;
// every function is pure and safe from several threads. "Nothing" is an empty QString.

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace kelvora {

struct DocTypeKeyword {
    QString keyword;
    QString type;  // the normalized document type the keyword stands for
};

// Keywords in their fixed order (ties and removals follow it).
const std::vector<DocTypeKeyword>& DOC_TYPE_KEYWORDS();
// The distinct type names, in the order of their first keyword.
const QStringList& DOC_TYPE_NAMES();
// Keywords of one type in table order (empty for an unknown type).
QStringList doc_type_keywords_of(const QString& type);
// Keywords too common in running text to mark a title.
const QStringList& DOC_TYPE_WEAK_KEYWORDS();
// Every keyword and type name lower-cased, plus "invoice".
const QSet<QString>& DOC_TYPE_KEYWORDS_LOWER();
// Types that are named together with an organization.
const QStringList& DOC_TYPE_NEEDS_ORG();
// Field labels of Korean forms (never titles, keywords or organization names).
const QStringList& FORM_LABEL_TOKENS();
bool is_form_label(const QString& text);
// A whole string naming an issuing official ("역삼세무서장"); use with matches_at_start.
const QRegularExpression& ISSUER_LINE_RE();
// Corporate forms, institutions and English companies; search for all matches.
const QRegularExpression& ORG_PATTERN();
// The maker's own organization (case-insensitive search).
const QRegularExpression& SELF_ORG_PATTERNS();

// The normalized type of the earliest keyword in text (longer keyword first at the same
// position, then table order); strong_only skips the weak keywords. Empty when none.
QString _detect_doc_type(const QString& text, bool strong_only = false);
// _detect_doc_type with strong keywords only (used for the title score of a line).
QString _detect_doc_type_word(const QString& line);
// True when name is acceptable as an organization name (2 to 20 characters, no form label,
// no issuing official or tax office, no common English form word; with exclude_self never
// the maker's own organization).
bool _org_name_ok(const QString& name, bool exclude_self = false);
// The organization named in a document text (labelled values first, then corporate forms,
// institutions and English companies). Empty when none.
QString _extract_org_name(const QString& text, bool exclude_self = false);
// An organization taken from a file name or path (document-type words, dates and digit runs
// removed). Empty when none.
QString _extract_org_from_filename(const QString& filename);

}  // namespace kelvora
