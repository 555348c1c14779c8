#pragma once
// Small steps every document reader shares.

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace kelvora {

// The last path component ('/' or '\\'), extension included.
QString reader_file_name(const QString& path);

// The name builder's result for (title, context, file name of path); nothing when it is empty.
std::optional<QString> build_name(const QString& title, const QString& context, const QString& path);

// A document title worth naming the file after: longer than 2 characters once trimmed and
// not one of the titles programs put there by themselves.
bool usable_meta_title(const QString& title, const QString& path);

// Names from the recognition of an image, best first: the tallest lines read with high
// confidence near the top (the structure step), then the recognized text, validated, with
// the cleaned text as title and the raw text as context. Empty when recognition finds no
// usable text.
std::vector<QString> recognition_candidates(const QImage& image, const QString& path);
// The first of those, or nothing.
std::optional<QString> name_from_recognition(const QImage& image, const QString& path);
// The same for text already recognized.
std::optional<QString> name_from_recognized_text(const QString& raw, const QString& path);

// Adds a name to a reader's candidates unless it is missing or already among them.
void add_candidate(std::vector<QString>& names, const std::optional<QString>& name);
// The reader's answer: its first candidate, or nothing.
std::optional<QString> first_candidate(const std::vector<QString>& names);

// At least `min_chars` characters once trimmed.
bool has_text(const QString& text, int min_chars = 1);

}  // namespace kelvora
