#pragma once
// Small steps every document reader shares.

#include <QImage>
#include <QString>

#include <optional>

namespace kelvora {

// The last path component ('/' or '\\'), extension included.
QString reader_file_name(const QString& path);

// The name builder's result for (title, context, file name of path); nothing when it is empty.
std::optional<QString> build_name(const QString& title, const QString& context, const QString& path);

// A document title worth naming the file after: longer than 2 characters once trimmed and
// not one of the titles programs put there by themselves.
bool usable_meta_title(const QString& title, const QString& path);

// Recognized text of an image, validated, with the cleaned text as title and the raw text
// as context; nothing when recognition finds no usable text.
std::optional<QString> name_from_recognition(const QImage& image, const QString& path);

// At least `min_chars` characters once trimmed.
bool has_text(const QString& text, int min_chars = 1);

}  // namespace kelvora
