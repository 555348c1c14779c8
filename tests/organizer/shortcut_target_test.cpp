// Shortcut targets from generated Shell Link bytes, hostile and truncated ones included.
#include <gtest/gtest.h>

#include <QSet>
#include <QtEndian>
#include <memory>

#include "organizer/shortcut_target.h"

using namespace kelvora;

namespace {

void put32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }
void append16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void append32(QByteArray& b, quint32 v) {
    append16(b, quint16(v & 0xFFFF));
    append16(b, quint16(v >> 16));
}

constexpr qsizetype ID_LIST_AT = 76;
constexpr qsizetype LINK_INFO_AT = 76 + 2 + 20;  // with the ID list of make_lnk

// A shortcut as the Windows shell writes it: header, target ID list, link information with a
// volume ID and the local base path(s), and a trailing empty extra-data block. ansi_path:
// code page 949 bytes without the terminator (empty: offset 0); unicode_path empty: a header
// without the Unicode fields.
QByteArray make_lnk(const QByteArray& ansi_path, const QString& unicode_path = {}, bool id_list = true) {
    QByteArray b(76, '\0');
    put32(b, 0, 0x4C);
    const char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, char(0xC0), 0, 0, 0, 0, 0, 0, 0x46};
    b.replace(4, 16, QByteArray(clsid, 16));
    put32(b, 20, (id_list ? 0x1u : 0) | 0x2u | 0x80u);
    if (id_list) {
        const QByteArray items(20, '\x11');
        append16(b, quint16(items.size()));
        b.append(items);
    }
    const bool unicode = !unicode_path.isEmpty();
    const quint32 header = unicode ? 0x24 : 0x1C;
    QByteArray info(int(header), '\0');
    const QByteArray volume_id = QByteArray::fromHex("10000000030000000000000010000000");
    put32(info, 8, 0x1);       // VolumeIDAndLocalBasePath
    put32(info, 12, header);  // volume ID right after the header
    info.append(volume_id);
    put32(info, 16, ansi_path.isEmpty() ? 0 : quint32(info.size()));
    info.append(ansi_path);
    info.append('\0');
    put32(info, 24, quint32(info.size()));  // common path suffix: empty
    info.append('\0');
    if (unicode) {
        put32(info, 28, quint32(info.size()));
        for (const QChar c : unicode_path) append16(info, c.unicode());
        append16(info, 0);
        put32(info, 32, quint32(info.size()));
        append16(info, 0);
    }
    put32(info, 0, quint32(info.size()));
    put32(info, 4, header);
    b.append(info);
    append32(b, 0);  // terminal extra-data block
    return b;
}

const QString KOREAN_FOLDER = "D:\\자료\\프로젝트";
const QByteArray KOREAN_FOLDER_CP949 = QByteArray::fromHex("443a5cc0dab7e15cc7c1b7cec1a7c6ae");
const QString UNICODE_FOLDER = "C:\\Users\\홍길동\\プロジェクト";

struct FakeFolders {
    QSet<QString> folders;
    FolderCheck check() const {
        return [this](const QString& p) { return folders.contains(p); };
    }
};

TEST(LnkTargetFolder, Table) {
    const FakeFolders fs{{KOREAN_FOLDER, UNICODE_FOLDER, "C:\\똠방", "C:\\ab"}};
    QByteArray bad_header = make_lnk(KOREAN_FOLDER_CP949);
    bad_header[1] = 1;
    QByteArray far_offset = make_lnk(KOREAN_FOLDER_CP949);
    put32(far_offset, LINK_INFO_AT + 16, 0xFFFFFFF0u);
    QByteArray big_id_list = make_lnk(KOREAN_FOLDER_CP949);
    big_id_list[ID_LIST_AT] = big_id_list[ID_LIST_AT + 1] = char(0xFF);
    struct Case {
        const char* what;
        QByteArray data;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"code page 949 path", make_lnk(KOREAN_FOLDER_CP949), KOREAN_FOLDER},
        {"without ID list", make_lnk(KOREAN_FOLDER_CP949, {}, false), KOREAN_FOLDER},
        {"949 beyond EUC-KR", make_lnk(QByteArray::fromHex("433a5c8c63b9e6")), "C:\\똠방"},
        {"undecodable bytes dropped", make_lnk(QByteArray::fromHex("433a5cff61ff62")), "C:\\ab"},
        {"Unicode path", make_lnk({}, UNICODE_FOLDER), UNICODE_FOLDER},
        {"ANSI path gone, Unicode path there",
         make_lnk("C:\\Users\\???\\?????", UNICODE_FOLDER), UNICODE_FOLDER},
        {"a file target", make_lnk("C:\\report.pdf", "C:\\report.pdf"), ""},
        {"bad header", bad_header, ""},
        {"empty", QByteArray(), ""},
        {"header only", make_lnk(KOREAN_FOLDER_CP949).left(76), ""},
        {"ANSI offset far outside", far_offset, ""},
        {"ID list size far outside", big_id_list, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lnk_target_folder(c.data, fs.check()), c.expected);
    }

    // Without link information there is nothing to read.
    QByteArray no_info = make_lnk(KOREAN_FOLDER_CP949);
    put32(no_info, 20, 0x1);
    EXPECT_EQ(lnk_target_folder(no_info, fs.check()), "");
}

// Every prefix of a real-shaped shortcut, each in a buffer of exactly its size so that the
// sanitizers see any read beyond it: nothing, or the whole folder once the path is complete.
TEST(LnkTargetFolder, TruncatedAtEveryOffsetReadsNothingBeyondTheData) {
    const FakeFolders fs{{KOREAN_FOLDER, UNICODE_FOLDER}};
    for (const QByteArray& full : {make_lnk(KOREAN_FOLDER_CP949, UNICODE_FOLDER),
                                   make_lnk("C:\\none", UNICODE_FOLDER)}) {
        const QString expected = lnk_target_folder(full, fs.check());
        ASSERT_FALSE(expected.isEmpty());
        for (qsizetype n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            const std::unique_ptr<char[]> exact(new char[size_t(std::max<qsizetype>(n, 1))]);
            std::copy_n(full.constData(), n, exact.get());
            const QString got = lnk_target_folder(QByteArrayView(exact.get(), n), fs.check());
            EXPECT_TRUE(got.isEmpty() || got == expected) << got.toStdString();
        }
    }
}

TEST(LnkTargetFolder, HostileOffsetsAndSizes) {
    const FakeFolders fs{{KOREAN_FOLDER}};
    const QByteArray base = make_lnk(KOREAN_FOLDER_CP949, UNICODE_FOLDER);
    const qsizetype info = LINK_INFO_AT;
    // Every 32-bit field of the link information set to hostile values, one at a time.
    for (const qsizetype field : {0, 4, 12, 16, 24, 28, 32}) {
        for (const quint32 value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, quint32(base.size() - info)}) {
            QByteArray data = base;
            put32(data, info + field, value);
            const std::unique_ptr<char[]> exact(new char[size_t(data.size())]);
            std::copy_n(data.constData(), data.size(), exact.get());
            const QString got = lnk_target_folder(QByteArrayView(exact.get(), data.size()), fs.check());
            EXPECT_TRUE(got.isEmpty() || got == KOREAN_FOLDER) << field << " " << value;
        }
    }
}

TEST(ResolveLnk, ReadsNothingOffWindows) {
#ifndef Q_OS_WIN
    EXPECT_EQ(resolve_lnk("/no/such.lnk"), "");
#else
    EXPECT_EQ(resolve_lnk("C:\\no\\such.lnk"), "");
#endif
}

}  // namespace
