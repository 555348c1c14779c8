// make_fuzz_seeds OUTPUT_DIR: a few small, well-formed inputs per fuzz target, each in
// OUTPUT_DIR/<target>/, for the fuzzers to start from.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>

#include "organizer/profile_cache.h"
#include "reader_fixtures_test.h"

using reader_fixtures::Members;
using reader_fixtures::utf16le;

namespace {

// Set once by main before the first seed is written, since seed_path builds every path from it.
QString out_dir;

// Creates the target's folder but not the file, so the path can go straight to the fixture writers
// as well as to write_seed.
QString seed_path(const QString& target, const QString& name) {
    QDir().mkpath(out_dir + '/' + target);
    return out_dir + '/' + target + '/' + name;
}

// Replaces a file left by an earlier run; one that cannot be opened is passed over without a
// message.
void write_seed(const QString& target, const QString& name, const QByteArray& bytes) {
    QFile file(seed_path(target, name));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray xml(const QString& body) { return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body).toUtf8(); }

// The one relationship always has the id rId1, which the workbook and the presentation below refer
// to by r:id. The type is only the last part of the schema address, and the target is relative to
// the folder that holds _rels: worksheets/sheet1.xml in xl/_rels means xl/worksheets/sheet1.xml.
QByteArray rels(const QString& type, const QString& target) {
    return xml(QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                              "relationships/%1\" Target=\"%2\"/></Relationships>")
                   .arg(type, target));
}

QByteArray core_title(const QString& title) {
    return xml("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" + title + "</dc:title></cp:coreProperties>");
}

// A body section record as the word processor stores a paragraph.
QByteArray hwp_record(const QString& text) {
    // The explicit lengths are needed because the bytes contain zeros: without the 6, the array
    // would end after its first byte.
    return QByteArray("\x42\x00\x00\x00\x01\x02", 6) + utf16le(text) + QByteArray("\x0d\x00\x03\x01", 4);
}

// Always 256 bytes: the 17-character signature padded to 32, four fixed bytes, the properties at
// offset 36 and 216 zeros. The properties are written low byte first on any machine, so 3 becomes
// 03 00 00 00.
QByteArray hwp_header(quint32 properties) {
    QByteArray h("HWP Document File");
    h.resize(32, '\0');
    h += QByteArray("\x00\x00\x05\x05", 4);
    for (int shift = 0; shift < 32; shift += 8) h += char((properties >> shift) & 0xFF);
    return h + QByteArray(216, '\0');
}

// The header value has to fit the section stored beside it: 1 goes with the deflated body, 0 with
// the plain one. locked.hwp sets the two lowest bits and carries the same plain record as
// stored.hwp.
void hwp_seeds() {
    const QByteArray body = hwp_record("2024년도 사업계획서 (안)");
    reader_fixtures::write_ole(seed_path("hwp_file", "compressed.hwp"),
                               {{"FileHeader", hwp_header(1)},
                                {"PrvText", utf16le("연구개발 추진 현황 미리보기 텍스트")},
                                {"BodyText/Section0", reader_fixtures::deflate_raw(body)}});
    reader_fixtures::write_ole(seed_path("hwp_file", "stored.hwp"),
                               {{"FileHeader", hwp_header(0)}, {"BodyText/Section0", body}, {"BodyText/Section1", body}});
    reader_fixtures::write_ole(seed_path("hwp_file", "locked.hwp"),
                               {{"FileHeader", hwp_header(3)}, {"BodyText/Section0", body}});
    // No OLE container here, just UTF-16 text and zeros under the .hwp name, so the target also
    // starts from a file without the usual structure.
    write_seed("hwp_file", "raw.hwp", utf16le("견적서 제출 안내") + QByteArray(8, '\0'));
    // Two bytes in front and the record's own six put the text at offset 8, which keeps its UTF-16
    // units on even offsets.
    write_seed("hwp_raw_scan", "body", QByteArray("\x01\x00", 2) + body);
    // Strings parted by one UTF-16 NUL each; the last has no terminator and runs to the end of the
    // input.
    write_seed("hwp_raw_scan", "entries", utf16le("Root Entry") + QByteArray(2, '\0') + utf16le("보고서Section1") +
                                              QByteArray(2, '\0') + utf16le("똠방각하"));
}

// Documents with type sizes and a table, for the structure step: whole files for the reader
// targets, their streams for the parser targets.
void structure_seeds() {
    using reader_fixtures::StructPara;
    // One list feeds four seeds, both whole files and both hwp_records streams, so a change here
    // shows up in all of them.
    const std::vector<StructPara> paras = {{"한빛연구원 경영지원팀", 10},
                                           {"연구장비 구매 계획", 24},
                                           {"제 목", 10, 0},
                                           {"민원사항 알림", 10, 1},
                                           {"본 계획은 다음과 같습니다.", 10}};
    reader_fixtures::write_structured_hwp(seed_path("hwp_file", "structured.hwp"), paras, true);
    reader_fixtures::write_structured_hwpx(seed_path("hwpx", "structured.hwpx"), paras);
    const auto [docinfo, section] = reader_fixtures::hwp_structure_streams(paras);
    write_seed("hwp_records", "docinfo", docinfo);
    write_seed("hwp_records", "section", section);
    QByteArray key_record(256, '\0');
    // 7 has no factor in common with 256, so the 256 entries take each byte value exactly once; i
    // = 37 gives 259, stored as 3.
    for (int i = 0; i < 256; ++i) key_record[i] = char(i * 7);
    // This is the fixtures' hwp_record with three arguments, not the one above. The 64 bytes after
    // it keep the input from ending with the record.
    write_seed("hwp_view_text", "view_text", reader_fixtures::hwp_record(28, 0, key_record) + QByteArray(64, 'x'));
    // The ids are those the section seed below points to with charPrIDRef: 1, height 2400, for its
    // heading and 0, height 1000, for the table cell.
    write_seed("hwpx_structure", "header",
               "<hh:head><hh:charPr id=\"0\" height=\"1000\"/><hh:charPr id=\"1\" height=\"2400\"/></hh:head>");
    write_seed("hwpx_structure", "section",
               xml("<hs:sec xmlns:hs=\"s\" xmlns:hp=\"p\"><hp:p><hp:run charPrIDRef=\"1\"><hp:t>사업 계획서</hp:t>"
                   "</hp:run></hp:p><hp:p><hp:run><hp:tbl><hp:tr><hp:tc><hp:subList><hp:p><hp:run charPrIDRef=\"0\">"
                   "<hp:t>제목</hp:t></hp:run></hp:p></hp:subList></hp:tc></hp:tr></hp:tbl></hp:run></hp:p></hs:sec>"));
}

void package_seeds() {
    reader_fixtures::write_zip(
        seed_path("hwpx", "section.hwpx"),
        {{"mimetype", "application/hwp+zip"},
         {"Contents/section0.xml",
          xml("<hs:sec xmlns:hs=\"s\" xmlns:hp=\"p\"><hp:p><hp:run><hp:t>사업 계획서</hp:t></hp:run></hp:p>"
              "<hp:p><hp:run><hp:t>주관기관 &amp; 한빛연구소</hp:t></hp:run></hp:p></hs:sec>")}});

    const QString w = QStringLiteral("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    // Title and body text differ in form as well as in wording: the first paragraph is centred,
    // bold and 20 pt (w:sz counts half points), the second has no formatting. The core properties
    // repeat the first paragraph's text.
    reader_fixtures::write_zip(
        seed_path("docx", "plan.docx"),
        {{"_rels/.rels", rels("officeDocument", "word/document.xml")},
         {"docProps/core.xml", core_title("연구개발계획서")},
         {"word/document.xml",
          xml("<w:document " + w + "><w:body><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/>"
                                   "<w:sz w:val=\"40\"/></w:rPr><w:t>연구개발계획서</w:t></w:r></w:p>"
                                   "<w:p><w:r><w:t>본 계획은 다음과 같습니다.</w:t></w:r></w:p></w:body></w:document>")}});

    const QString s = QStringLiteral("xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"");
    const QString r = QStringLiteral("xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"");
    // Covers three kinds of cell: A1 holds index 0 into sharedStrings.xml and so reads as the
    // budget heading, A2 carries its text inline, and B2 is the plain number 7. The core title is
    // a mere placeholder, unlike the one in plan.docx.
    reader_fixtures::write_zip(
        seed_path("xlsx", "budget.xlsx"),
        {{"_rels/.rels", rels("officeDocument", "xl/workbook.xml")},
         {"docProps/core.xml", core_title("Untitled")},
         {"xl/_rels/workbook.xml.rels", rels("worksheet", "worksheets/sheet1.xml")},
         {"xl/workbook.xml", xml("<workbook " + s + " " + r + "><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                            "</sheets></workbook>")},
         {"xl/sharedStrings.xml", xml("<sst " + s + "><si><t>2024년 예산 집행 현황</t></si></sst>")},
         {"xl/worksheets/sheet1.xml",
          xml("<worksheet " + s + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\">"
                                  "<c r=\"A2\" t=\"inlineStr\"><is><t>기획조정실</t></is></c><c r=\"B2\"><v>7</v></c>"
                                  "</row></sheetData></worksheet>")}});

    const QString p = QStringLiteral("xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                                     "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"");
    // The slide is reached in steps: .rels names the presentation, its rId1 leads through
    // presentation.xml.rels to slide1.xml. There are no core properties, so the title stands only
    // in the slide's title placeholder, at 32 pt (sz counts hundredths).
    reader_fixtures::write_zip(
        seed_path("pptx", "deck.pptx"),
        {{"_rels/.rels", rels("officeDocument", "ppt/presentation.xml")},
         {"ppt/_rels/presentation.xml.rels", rels("slide", "slides/slide1.xml")},
         {"ppt/presentation.xml", xml("<p:presentation " + p + " " + r +
                                      "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst></p:presentation>")},
         {"ppt/slides/slide1.xml",
          xml("<p:sld " + p + "><p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title\"/><p:cNvSpPr/><p:nvPr>"
                              "<p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:rPr sz=\"3200\"/>"
                              "<a:t>사업 추진 현황</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>")}});
}

// The UTF-8 and UTF-16 files hold the same text behind a byte order mark; cp949.txt has no mark,
// so only its bytes can tell the encoding.
void text_seeds() {
    const QString text = QStringLiteral("연구개발계획서\n주관기관: 한빛대학교\n");
    write_seed("txt", "utf8.txt", "\xef\xbb\xbf" + text.toUtf8());
    write_seed("txt", "cp949.txt", QByteArray("\xbf\xac\xb1\xb8\xb0\xb3\xb9\xdf \xb0\xe8\xc8\xb9\xbc\xad\n"));
    write_seed("txt", "utf16.txt", "\xff\xfe" + utf16le(text));
}

void cache_seeds() {
    using namespace kelvora;
    // QChar(0) puts a real NUL at the start of the second token. Written as a plain "\0..."
    // literal, the token would turn into an empty string.
    const std::vector<QString> tokens = {"보고서", QChar(0) + QStringLiteral("ext.pdf"), "예산"};
    const std::vector<TokenCount> counts = {{0, 2}, {1, 1}, {2, 3}};
    // Going through the program's own encoder keeps the seed in step with the cache format after a
    // rebuild.
    write_seed("profile_cache", "two_folders",
               encode_profile_cache({"/home/kim/Desktop"}, tokens, counts,
                                    {{ROOT_PARENT | 0, "보고서", 1.5, {0, 2}}, {0, "2024", 0.0, {2, 1}}}));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make_fuzz_seeds OUTPUT_DIR\n", stderr);
        return 2;
    }
    // Must come before the calls below; their own order is free, as no two of them write the same
    // file.
    out_dir = QString::fromLocal8Bit(argv[1]);
    hwp_seeds();
    structure_seeds();
    package_seeds();
    text_seeds();
    cache_seeds();
    return 0;
}
