#pragma once
// Composing a new name for one file or folder from the rename options: initials or name,
// version mark, date token, task prefix and a base suggested from the content.
// Pure text work plus one file-system look-up (folder test and modification time).
// Every function here is safe to call from several threads.

#include <QDate>
#include <QSet>
#include <QString>
#include <optional>

namespace kelvora {

// Date format codes.
inline const QString DATE_FMT_YYMMDD = QStringLiteral("YYMMDD");
inline const QString DATE_FMT_KOREAN_SHORT = QStringLiteral("YY년M월D일");
inline const QString DATE_FMT_KOREAN_LONG = QStringLiteral("YY년MM월DD일");
inline const QString DATE_FMT_DOTTED = QStringLiteral("YY.MM.DD");
inline const QString DATE_FMT_CUSTOM = QStringLiteral("custom");

// What to add to a name. Empty texts mean "none".
struct NameOptions {
    QString initials;             // initials, the Korean name or a custom text
    bool do_bump_version = false; // add "_v1" or raise the existing number
    QString suggested_base;       // base suggested from the content
    QString task_prefix;          // put in square brackets in front
    bool do_add_date = true;
    bool date_at_front = false;
    QString date_format = DATE_FMT_YYMMDD;
    QString custom_date;          // used by the format "custom"
};

// Extensions (lower case, with the dot) that decide content analysis.
const QSet<QString>& DOCUMENT_EXTS();
const QSet<QString>& IMAGE_EXTS();
const QString& HWP_EXT();
const QSet<QString>& CONTENT_SUGGEST_EXTS();

struct NameParts {
    QString base;
    QString ext;  // with the dot and its letter case; empty for folders and dot-less names
};
// A folder's base is its whole name; a file splits at its last full stop, leading full
// stops never starting an extension.
NameParts split_name(const QString& name, bool is_dir);

bool has_date_pattern(const QString& name);
bool has_version_pattern(const QString& name);
// Raises the leftmost version number by one (ASCII digits, no leading zeros); a name
// without a version mark comes back unchanged.
QString bump_version(const QString& name);
// Whether `base` holds `initials` as a whole token, ignoring letter case.
bool has_initials_token(const QString& base, const QString& initials);

// The date token of a format code for a given day (custom: the trimmed custom text).
QString format_date_token(const QString& fmt, const QDate& day, const QString& custom_date = {});
// The date token dated by the last modification of `filepath` (local time), or today when
// no path is given or it does not exist.
QString format_date_str(const QString& fmt = DATE_FMT_YYMMDD, const QString& filepath = {},
                        const QString& custom_date = {});

// The composition itself, given whether the entry is a folder and its date token
// (empty: no date). A name with decomposed Hangul (NFD) is composed to NFC first. Returns
// nothing when the name would not change.
std::optional<QString> compose_new_name(const QString& original_name, bool is_dir,
                                        const QString& date_token, const NameOptions& options);

// The new name of the entry at `filepath`, or nothing when it needs no change.
std::optional<QString> generate_new_name(const QString& original_name, const QString& filepath,
                                         const NameOptions& options);

}  // namespace kelvora
