#pragma once
// Fixture writers for the reader tests: PDFs with Korean text, ZIP packages, OLE2 compound
// files, deflated data and hostile archives.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <utility>
#include <vector>

namespace reader_fixtures {

struct PdfText {
    QString text;
    double points = 12;   // font size
    double top = 72;      // distance of the text's top from the page's top edge, in points
    double left = 72;
    bool bold = false;
};

struct PdfSpec {
    std::vector<PdfText> texts;
    QString title;                      // document-information title
    QSizeF page_points{595.0, 842.0};  // A4
    QImage image;                       // drawn over the whole page first when set
};

// Writes a one-page PDF ("Noto Sans CJK KR"); returns the path.
QString write_pdf(const QString& path, const PdfSpec& spec);
// Saves a copy of `source` encrypted with AES-256 and the given passwords.
bool encrypt_pdf(const QString& source, const QString& target, const char* user_password,
                 const char* owner_password);

// An image of black text lines on white, `points` pixels high letters.
QImage text_image(const QStringList& lines, int points, int width, int height);

using Members = std::vector<std::pair<QString, QByteArray>>;
// A ZIP archive with these members, deflated, in this order.
QString write_zip(const QString& path, const Members& members);
// A ZIP archive with one member of `real_size` zero bytes whose headers claim `claimed_size`.
QString write_zip_bomb(const QString& path, const QString& member, qint64 real_size, qint64 claimed_size);
// An OLE2 compound file; names may contain '/' for storages ("BodyText/Section0").
QString write_ole(const QString& path, const Members& streams);

// HWP 5 and HWPX documents described paragraph by paragraph, with type sizes and tables.
// Paragraphs with a cell number sit in one table, a new cell starting wherever the number
// changes.
struct StructPara {
    QString text;
    int pt;
    int cell = -1;
};
// Four bytes, little-endian.
QByteArray le32(quint32 v);
// One HWP 5 record (a header, with the long size form when needed, then the data).
QByteArray hwp_record(int tag, int level, const QByteArray& data);
// A DocInfo char-shape record of this base size (1/100 pt).
QByteArray hwp_char_shape(int hundredths);
// A paragraph: header, text and one char-shape run.
QByteArray hwp_paragraph(const QString& text, int level, int shape_id);
// A 256-byte FileHeader stream with these properties (bit 0 compressed, 1 locked, 2 distribution).
QByteArray hwp_file_header(quint32 properties);
// The DocInfo stream and the first section, uncompressed.
std::pair<QByteArray, QByteArray> hwp_structure_streams(const std::vector<StructPara>& paras);
QString write_structured_hwp(const QString& path, const std::vector<StructPara>& paras, bool deflated,
                             quint32 extra_properties = 0, const Members& more = {});
QString write_structured_hwpx(const QString& path, const std::vector<StructPara>& paras, const Members& more = {});

QByteArray deflate_raw(const QByteArray& data);
QByteArray deflate_zlib(const QByteArray& data);
QByteArray utf16le(const QString& text);

}  // namespace reader_fixtures
