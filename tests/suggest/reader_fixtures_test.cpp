/*
 * Builds the input documents for the reader tests: PDFs through Qt and MuPDF, ZIP packages through
 * libzip, compound files through libgsf, and one archive put together byte by byte so that its
 * headers can lie. The structured writers turn the same list of paragraphs into HWP or HWPX: type
 * sizes first become shape ids, then the paragraphs refer to those ids while a running cell number
 * opens and closes the table. Their parts end in write_ole or write_zip, which give an empty
 * string when the output cannot be created.
 */
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include "reader_fixtures_test.h"

#include <QFile>
#include <QFont>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>

#include <cstring>
#include <map>

#include <zip.h>
#include <zlib.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace reader_fixtures {

QString write_pdf(const QString& path, const PdfSpec& spec) {
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the positions and sizes of the spec
    // reach the painter unscaled; with zero margins the origin is the corner of the page.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(spec.page_points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!spec.title.isEmpty()) writer.setTitle(spec.title);
    QPainter painter(&writer);
    if (!spec.image.isNull())
        painter.drawImage(QRectF(QPointF(0, 0), spec.page_points), spec.image);
    for (const PdfText& t : spec.texts) {
        QFont font(QStringLiteral("Noto Sans CJK KR"));
        // Pixels equal points here; the cast drops fractions, so 10.5 becomes 10.
        font.setPixelSize(int(t.points));
        font.setBold(t.bold);
        painter.setFont(font);
        // The box reaches to the right page edge and is two font sizes high; TextDontClip lets
        // text that needs more room run out of it instead of being cut.
        painter.drawText(QRectF(t.left, t.top, spec.page_points.width() - t.left, t.points * 2),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, t.text);
    }
    // Ending the painter completes the PDF, so the file can be read as soon as the path is
    // returned.
    painter.end();
    return path;
}

// MuPDF reports errors by jumping from fz_try to fz_catch, so a source that does not open or a
// target that cannot be saved ends as false. Both outcomes pass the same two drops, the document
// before the context it belongs to.
bool encrypt_pdf(const QString& source, const QString& target, const char* user_password,
                 const char* owner_password) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return false;
    pdf_document* doc = nullptr;
    bool ok = true;
    const QByteArray in = QFile::encodeName(source), out = QFile::encodeName(target);
    // Locals changed between fz_try and fz_catch may lose their values in the longjmp unless
    // fz_var marks them.
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, in.constData());
        pdf_write_options opts = pdf_default_write_options;
        opts.do_encrypt = PDF_ENCRYPT_AES_256;
        opts.permissions = -1;
        // Copying at most one byte less than the field holds leaves the closing zero of the
        // default options in place; a longer password is cut.
        std::strncpy(opts.upwd_utf8, user_password, sizeof opts.upwd_utf8 - 1);
        std::strncpy(opts.opwd_utf8, owner_password, sizeof opts.opwd_utf8 - 1);
        pdf_save_document(ctx, doc, out.constData(), &opts);
    }
    fz_catch(ctx) ok = false;
    pdf_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return ok;
}

QImage text_image(const QStringList& lines, int points, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(points);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Margins are five letter heights and lines are two apart. With 20-pixel letters the first
    // line starts at y = 100 and the seventh at 340, ending at 380, so the image must be at least
    // that high or the last lines fall outside it.
    int y = 5 * points;
    for (const QString& line : lines) {
        painter.drawText(QRect(5 * points, y, width - 10 * points, points * 2), Qt::AlignLeft | Qt::AlignTop, line);
        y += points * 2;
    }
    painter.end();
    return image;
}

QString write_zip(const QString& path, const Members& members) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return QString();
    for (const auto& [name, data] : members) {
        // libzip keeps the buffer until zip_close: hand it a copy it frees itself.
        void* copy = std::malloc(size_t(std::max<qsizetype>(data.size(), 1)));
        std::memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* src = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier member, so the last of two
        // duplicates wins.
        zip_file_add(archive, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    // libzip reads the sources and writes the archive only here.
    zip_close(archive);
    return path;
}

namespace {

void put16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& b, quint32 v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

QByteArray deflate_with(const QByteArray& data, int window_bits) {
    z_stream z{};
    // A negative window size gives bare deflate data, a positive one adds the zlib header and
    // checksum. deflateBound sizes the output for the worst case, so one Z_FINISH call has room to
    // complete.
    deflateInit2(&z, 9, Z_DEFLATED, window_bits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

}  // namespace

QString write_zip_bomb(const QString& path, const QString& member, qint64 real_size, qint64 claimed_size) {
    // Deflate zeros chunk by chunk; the archive itself stays small.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray packed;
    char buffer[1 << 16];
    uLong crc = crc32(0, nullptr, 0);
    // The condition includes zero so that a real_size of 0 still gets one pass with Z_FINISH and
    // yields a valid empty stream. For 64 MiB there are 64 passes of 1 MiB; the last one leaves 0,
    // finishes the stream and breaks out.
    for (qint64 left = real_size; left >= 0;) {
        const qint64 n = std::min<qint64>(left, zeros.size());
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(n));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(n);
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            packed.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH) break;
    }
    deflateEnd(&z);

    const QByteArray name = member.toUtf8();
    QByteArray file;
    // These 26 bytes are the same in the local and the central header, which keeps both telling
    // the same claimed size. Checksum and packed size are the true ones. The fields are 32 bits
    // wide and no ZIP64 records are written, so sizes must stay below 4 GiB.
    auto common = [&](QByteArray& b) {
        put16(b, 20);  // version needed
        put16(b, 0);   // flags
        put16(b, 8);   // deflate
        put16(b, 0);   // time
        put16(b, 0x21);  // date 1980-01-01
        put32(b, quint32(crc));
        put32(b, quint32(packed.size()));
        put32(b, quint32(claimed_size));
        put16(b, quint32(name.size()));
        put16(b, 0);  // extra
    };
    put32(file, 0x04034b50);
    common(file);
    file += name;
    file += packed;
    // The end record needs this offset to lead a reader to the central directory: 30 header bytes
    // plus the name and the packed data.
    const quint32 central_at = quint32(file.size());
    QByteArray central;
    put32(central, 0x02014b50);
    put16(central, 20);  // made by
    common(central);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, 0);  // local header offset
    central += name;
    file += central;
    put32(file, 0x06054b50);
    put16(file, 0);
    put16(file, 0);
    put16(file, 1);
    put16(file, 1);
    put32(file, quint32(central.size()));
    put32(file, central_at);
    put16(file, 0);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return QString();
    out.write(file);
    return path;
}

QString write_ole(const QString& path, const Members& streams) {
    gsf_init();
    GsfOutput* sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    if (!sink) return QString();
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    // Storages by their path with a closing slash: "BodyText/Section0" creates "BodyText/" once,
    // and later streams under that path reuse it. They stay open until all streams are written.
    QMap<QString, GsfOutfile*> storages;
    for (const auto& [name, data] : streams) {
        GsfOutfile* parent = root;
        const QStringList parts = name.split(QLatin1Char('/'));
        QString prefix;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            prefix += parts[i] + QLatin1Char('/');
            if (!storages.contains(prefix))
                storages[prefix] = GSF_OUTFILE(gsf_outfile_new_child(parent, parts[i].toUtf8().constData(), TRUE));
            parent = storages[prefix];
        }
        GsfOutput* child = gsf_outfile_new_child(parent, parts.last().toUtf8().constData(), FALSE);
        gsf_output_write(child, size_t(data.size()), reinterpret_cast<const guint8*>(data.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    // Inner storages first.
    const QStringList keys = storages.keys();
    // The map sorts its keys and a parent's path is a prefix of its children's, so "A/" comes
    // before "A/B/". Walking backwards therefore closes children before the storage that holds
    // them.
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
        gsf_output_close(GSF_OUTPUT(storages[*it]));
        g_object_unref(storages[*it]);
    }
    gsf_output_close(GSF_OUTPUT(root));  // closes the sink as well
    g_object_unref(root);
    g_object_unref(sink);
    return path;
}

QByteArray deflate_raw(const QByteArray& data) { return deflate_with(data, -15); }
QByteArray deflate_zlib(const QByteArray& data) { return deflate_with(data, 15); }

QByteArray utf16le(const QString& text) {
    QByteArray out;
    // Goes by UTF-16 units, so a character beyond U+FFFF takes four bytes. No byte order mark or
    // terminator is added.
    for (const QChar c : text) put16(out, c.unicode());
    return out;
}

QByteArray le32(quint32 v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray hwp_record(int tag, int level, const QByteArray& data) {
    const qsizetype n = data.size();
    // The header packs the tag into bits 0-9, the level into bits 10-19 and the size into the top
    // 12. A size of 0xFFF marks the long form, so data of exactly 4095 bytes already needs the
    // extra length field. Tag 67, level 1 and 6 bytes give 0x00600443. Tag and level are not
    // masked and must stay below 1024.
    if (n >= 0xFFF) return le32(quint32(tag) | quint32(level) << 10 | 0xFFFu << 20) + le32(quint32(n)) + data;
    return le32(quint32(tag) | quint32(level) << 10 | quint32(n) << 20) + data;
}

QByteArray hwp_char_shape(int hundredths) {
    QByteArray data(72, 0);
    data.replace(42, 4, le32(quint32(hundredths)));
    return hwp_record(21, 0, data);
}

QByteArray hwp_paragraph(const QString& text, int level, int shape_id) {
    // The text and shape records sit one level below the header record, which makes them its
    // children. The explicit length 2 keeps the zero byte of the closing carriage return.
    return hwp_record(66, level, QByteArray(22, 0)) + hwp_record(67, level + 1, utf16le(text) + QByteArray("\x0d\x00", 2)) +
           hwp_record(68, level + 1, le32(0) + le32(quint32(shape_id)));
}

QByteArray hwp_file_header(quint32 properties) {
    QByteArray h("HWP Document File");
    h.resize(256, 0);
    h.replace(32, 4, le32(0x05000300));
    h.replace(36, 4, le32(properties));
    return h;
}

// DocInfo and the first section of an HWP document, uncompressed.
std::pair<QByteArray, QByteArray> hwp_structure_streams(const std::vector<StructPara>& paras) {
    // Type size to shape id, numbered by first appearance. The records are appended in the same
    // order, so an id is also the position of its record: sizes 20, 10, 20 give ids 0, 1, 0 and
    // records of 2000 and 1000.
    std::map<int, int> shape_of;
    QByteArray docinfo;
    for (const StructPara& p : paras) {
        if (!shape_of.count(p.pt)) {
            const int id = int(shape_of.size());
            shape_of[p.pt] = id;
            docinfo += hwp_char_shape(p.pt * 100);
        }
    }
    QByteArray section;
    // The cell being filled, or -1 outside a table. Cells -1, 0, 0, 1 give a plain paragraph, the
    // table anchor, a cell with two paragraphs and a cell with one. A plain paragraph resets it,
    // so cells after that start a new table.
    int cell = -1;
    for (const StructPara& p : paras) {
        if (p.cell < 0) {
            section += hwp_paragraph(p.text, 0, shape_of[p.pt]);
            cell = -1;
            continue;
        }
        if (cell < 0) {  // the paragraph that anchors the table, then its control
            // Shape 0 exists here, since the first loop has made a record for at least this
            // paragraph.
            section += hwp_paragraph(QString(), 0, 0) + hwp_record(71, 1, QByteArray(" lbt", 4));
        }
        if (p.cell != cell) section += hwp_record(72, 2, QByteArray(34, 0));
        cell = p.cell;
        section += hwp_paragraph(p.text, 2, shape_of[p.pt]);
    }
    return {docinfo, section};
}

QString write_structured_hwp(const QString& path, const std::vector<StructPara>& paras, bool deflated,
                             quint32 extra_properties, const Members& more) {
    auto [docinfo, section] = hwp_structure_streams(paras);
    if (deflated) {
        docinfo = deflate_raw(docinfo);
        section = deflate_raw(section);
    }
    // Bit 0 has to agree with the deflating above, because it tells a reader whether to inflate
    // DocInfo and the section. The header itself stays plain, and streams in `more` go in as
    // given, so the caller packs them.
    Members streams = {{"FileHeader", hwp_file_header((deflated ? 1u : 0u) | extra_properties)},
                                        {"DocInfo", docinfo},
                                        {"BodyText/Section0", section}};
    streams.insert(streams.end(), more.begin(), more.end());
    return write_ole(path, streams);
}

namespace {

QString hwpx_run(const StructPara& p, const std::map<int, int>& ids) {
    // The text goes in with the last arg call, so a "%1" inside it is not taken for a placeholder.
    // at() throws for a size that has no id.
    return QStringLiteral("<hp:run charPrIDRef=\"%1\"><hp:t>%2</hp:t></hp:run>").arg(ids.at(p.pt)).arg(p.text.toHtmlEscaped());
}

}  // namespace

QString write_structured_hwpx(const QString& path, const std::vector<StructPara>& paras, const Members& more) {
    std::map<int, int> ids;
    QString header = QStringLiteral("<?xml version=\"1.0\"?><hh:head xmlns:hh=\"urn:hh\"><hh:charProperties>");
    for (const StructPara& p : paras) {
        if (ids.count(p.pt)) continue;
        const int id = int(ids.size());
        ids[p.pt] = id;
        header += QStringLiteral("<hh:charPr id=\"%1\" height=\"%2\"/>").arg(id).arg(p.pt * 100);
    }
    header += QStringLiteral("</hh:charProperties></hh:head>");
    QString body = QStringLiteral("<?xml version=\"1.0\"?><hs:sec xmlns:hs=\"urn:hs\" xmlns:hp=\"urn:hp\">");
    int cell = -1;
    for (const StructPara& p : paras) {
        if (p.cell < 0 && cell >= 0) body += QStringLiteral("</hp:p></hp:subList></hp:tc></hp:tr></hp:tbl></hp:run></hp:p>");
        if (p.cell < 0) {
            body += QStringLiteral("<hp:p>") + hwpx_run(p, ids) + QStringLiteral("</hp:p>");
            cell = -1;
            continue;
        }
        // Inside a table the last paragraph is left open, and whatever comes next closes it:
        // another paragraph, a new cell, or the end of the table. The first branch opens the whole
        // chain down to that paragraph.
        if (cell < 0) body += QStringLiteral("<hp:p><hp:run><hp:tbl><hp:tr><hp:tc><hp:subList><hp:p>");
        else if (p.cell != cell) body += QStringLiteral("</hp:p></hp:subList></hp:tc><hp:tc><hp:subList><hp:p>");
        else body += QStringLiteral("</hp:p><hp:p>");
        body += hwpx_run(p, ids);
        cell = p.cell;
    }
    // A document that ends inside a table has no plain paragraph to close it.
    if (cell >= 0) body += QStringLiteral("</hp:p></hp:subList></hp:tc></hp:tr></hp:tbl></hp:run></hp:p>");
    body += QStringLiteral("</hs:sec>");
    Members members = {{"mimetype", "application/hwp+zip"},
                                        {"Contents/header.xml", header.toUtf8()},
                                        {"Contents/section0.xml", body.toUtf8()}};
    members.insert(members.end(), more.begin(), more.end());
    return write_zip(path, members);
}

}  // namespace reader_fixtures
