#include "suggest/reader_api.h"

#include <utility>

namespace kelvora {

namespace {

const std::vector<std::pair<QString, DocumentReader>>& reader_table() {
    static const std::vector<std::pair<QString, DocumentReader>> table = {
        {".pdf", extract_from_pdf},    {".hwpx", extract_from_hwpx}, {".hwp", extract_from_hwp},
        {".docx", extract_from_docx},  {".xlsx", extract_from_xlsx}, {".pptx", extract_from_pptx},
        {".ppt", extract_from_pptx},   {".txt", extract_from_txt},   {".bmp", extract_from_image},
        {".gif", extract_from_image},  {".jpg", extract_from_image}, {".jpeg", extract_from_image},
        {".tif", extract_from_image},  {".tiff", extract_from_image}, {".webp", extract_from_image},
        {".png", extract_from_image},
    };
    return table;
}

}  // namespace

DocumentReader reader_for_extension(const QString& extension) {
    for (const auto& [ext, reader] : reader_table())
        if (ext == extension) return reader;
    return nullptr;
}

const QStringList& reader_extensions() {
    static const QStringList list = [] {
        QStringList out;
        for (const auto& entry : reader_table()) out.append(entry.first);
        return out;
    }();
    return list;
}

}  // namespace kelvora
