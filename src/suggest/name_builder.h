#pragma once
// Turns document text into a base name: the best title line, shortened to its keywords when
// long, with the document type in front and, for quotations, receipts and the like, the
// issuing organization behind it; saved e-mails are named after their subject.
//
// A base name has no extension, words joined by single '_', none of \ / : * ? " < > | and
// no control characters, no leading or trailing '.', '_' or '-', and 2 to max_len
// characters (code points). Every function is pure, total and safe from several threads;
// "nothing" is an empty QString.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace kelvora {

// Words that are never keywords of a title.
const QStringList& KR_STOP_WORDS();
// A particle or postposition at the end of a word (search; the leftmost match is removed).
const QRegularExpression& KR_STOP_PARTICLES();

// Keywords of a long line joined by '_' (at most max_keywords, in text order, at most
// max_total_len characters), or the first max_total_len characters of the text when no
// keyword stands out. Text of at most max_total_len characters is returned unchanged.
QString _summarize_to_keywords(const QString& text, int max_keywords = 5, int max_total_len = 44);

// A base name made from the best title line of text (any number of lines); empty when no
// line qualifies.
QString clean_filename_from_text(const QString& text, int max_len = 50);

// The subject of a printed or saved e-mail, from the trimmed non-empty lines of its text;
// empty when the text does not look like a mail.
QString _extract_email_subject(const QStringList& lines);

// The name with forbidden characters, form labels, unit fragments, page references and
// repeated words removed; empty when fewer than 2 characters remain.
QString _final_scrub_filename(const QString& name, int max_len = 50);

// True when a document's metadata title says nothing (empty, "Untitled", an application
// name, a file name, or the file's own name).
bool _useless_meta_title(const QString& title, const QString& filepath);

// The base name for a document: title is the text a reader picked as the title, context the
// surrounding text (the title is used when it is empty), filename the file's own name (last
// path component; may be empty). Empty when no name of at least 2 characters can be made.
QString _clean_filename_structured(const QString& title, const QString& context = QString(),
                                   int max_len = 50, const QString& filename = QString());

}  // namespace kelvora
