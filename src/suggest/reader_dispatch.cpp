/*
 * Maps a file extension to its reader functions through one fixed table, and picks the structure
 * step that suits a given file. Both lookups and the list of extensions draw on the same table, so
 * a format added there shows up in all three. The structure choice is a separate chain of
 * comparisons and has to be extended by itself.
 */
#include "suggest/reader_api.h"

#include "suggest/format_structure.h"
#include "suggest/hwp_structure.h"
#include "suggest/reader_common.h"
#include "suggest/reader_streams.h"

namespace kelvora {

namespace {

struct Entry {
    QString extension;
    DocumentReader reader;
    CandidateReader candidates;
};

// Built on first use, which C++ guarantees to happen once even with several threads, and constant
// afterwards. Pointers to its entries therefore stay valid.
const std::vector<Entry>& reader_table() {
    static const std::vector<Entry> table = {
        {".pdf", extract_from_pdf, pdf_name_candidates},      {".hwpx", extract_from_hwpx, hwpx_name_candidates},
        {".hwp", extract_from_hwp, hwp_name_candidates},      {".docx", extract_from_docx, docx_name_candidates},
        {".xlsx", extract_from_xlsx, xlsx_name_candidates},   {".pptx", extract_from_pptx, pptx_name_candidates},
        {".ppt", extract_from_pptx, pptx_name_candidates},    {".txt", extract_from_txt, txt_name_candidates},
        {".bmp", extract_from_image, image_name_candidates},  {".gif", extract_from_image, image_name_candidates},
        {".jpg", extract_from_image, image_name_candidates},  {".jpeg", extract_from_image, image_name_candidates},
        {".tif", extract_from_image, image_name_candidates},  {".tiff", extract_from_image, image_name_candidates},
        {".webp", extract_from_image, image_name_candidates}, {".png", extract_from_image, image_name_candidates},
    };
    return table;
}

// Compares exactly, so ".PDF" finds nothing; callers lower the case first.
const Entry* entry_for(const QString& extension) {
    for (const Entry& e : reader_table())
        if (e.extension == extension) return &e;
    return nullptr;
}

}  // namespace

DocumentReader reader_for_extension(const QString& extension) {
    const Entry* e = entry_for(extension);
    return e ? e->reader : nullptr;
}

CandidateReader candidates_for_extension(const QString& extension) {
    const Entry* e = entry_for(extension);
    return e ? e->candidates : nullptr;
}

// Keeps the table's order and includes ".ppt", which shares the PPTX reader.
const QStringList& reader_extensions() {
    static const QStringList list = [] {
        QStringList out;
        for (const Entry& e : reader_table()) out.append(e.extension);
        return out;
    }();
    return list;
}

// A PDF's one name: its text steps already put the largest type of page 1 first.
std::vector<QString> pdf_name_candidates(const QString& filepath) {
    std::vector<QString> names;
    // When the reader gives nothing, the list stays empty.
    add_candidate(names, extract_from_pdf(filepath));
    return names;
}

// Runs only the structure step for a file, without building a name from it. Unlike the table
// lookups it lowers the extension's case itself.
StructTitle structure_title_of(const QString& filepath) {
    // Cuts at the last dot of the whole path: for "a.b/file" this is ".b/file", which matches no
    // format and ends in the abstention below.
    const QString ext = filepath.mid(filepath.lastIndexOf(u'.')).toLower();
    // The four bytes are the signature of a ZIP entry, which marks an HWPX package carrying the
    // ".hwp" extension. If the head cannot be read, the empty array does not match and the file
    // goes to the HWP step.
    if (ext == u".hwp")
        return read_file_head(filepath, 4).value_or(QByteArray()).startsWith("PK\x03\x04") ? hwpx_structure_title(filepath)
                                                                                            : hwp_structure_title(filepath);
    if (ext == u".hwpx") return hwpx_structure_title(filepath);
    if (ext == u".docx") return docx_structure_title(filepath);
    if (ext == u".xlsx") return xlsx_structure_title(filepath);
    if (ext == u".pptx" || ext == u".ppt") return pptx_structure_title(filepath);
    if (ext == u".txt") {
        const std::optional<QString> text = _read_text_start(filepath);
        return text ? txt_structure_title(*text) : StructTitle::abstain(QStringLiteral("no text"));
    }
    // PDFs and images end up here, as does any extension not handled above.
    return StructTitle::abstain(QStringLiteral("structure comes with recognition"));
}

}  // namespace kelvora
