// The raw scan of HWP bytes takes nothing from the compound file's own structures or from
// random bytes: measured on generated tables of damaged documents and random files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>
#include <random>

#include "reader_fixtures_test.h"
#include "suggest/name_builder.h"
#include "suggest/reader_api.h"
#include "support/test_support.h"

using namespace kelvora;
using namespace reader_fixtures;

namespace {

std::optional<QString> builder(const QString& text, const QString& file) {
    const QString name = _clean_filename_structured(text, QString(), 50, file);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// Summary information as the word processor stores it: a property set whose strings are
// UTF-16 (title, subject, author, keywords, comments, last author, program).
QByteArray summary_information(const QStringList& strings) {
    QByteArray properties;
    QByteArray index;
    const qsizetype index_bytes = 8 + 8 * strings.size();
    for (qsizetype i = 0; i < strings.size(); ++i) {
        index += le32(quint32(i + 2)) + le32(quint32(index_bytes + properties.size()));
        QByteArray value = le32(0x1F) + le32(quint32(strings[i].size() + 1)) + utf16le(strings[i]) + QByteArray(2, '\0');
        value.append(QByteArray((4 - value.size() % 4) % 4, '\0'));
        properties += value;
    }
    const QByteArray section = le32(quint32(index_bytes + properties.size())) + le32(quint32(strings.size())) + index + properties;
    QByteArray header("\xfe\xff\x00\x00\x05\x01\x02\x00", 8);
    header += QByteArray(16, '\0') + le32(1) + QByteArray("\xe0\x85\x9f\xf2\xf9\x4f\x68\x10\xab\x91\x08\x00\x2b\x27\xb3\xd9", 16) +
              le32(48);
    return header + section;
}

// Summary strings unlike any body text, so that a name taken from them shows.
const QStringList SUMMARY = {"요약정보 제목문자열", "요약정보 주제", "user", "Administrator", "hancom", "요약정보 설명"};

// Strings the container itself holds: its stream names, the file header's signature and the
// summary information's strings. A name made of a piece of one of these is junk.
bool from_container(const QString& name) {
    static const QStringList own = QStringList{"Root Entry", "FileHeader", "DocInfo", "BodyText", "Section0",
                                               "Section1", "PrvText", "PrvImage", "DocOptions", "_LinkDoc",
                                               "Scripts", "JScriptVersion", "DefaultJScript", "BinData",
                                               "HwpSummaryInformation", "HWP Document File"} +
                                   SUMMARY;
    const QString flat = QString(name).replace('_', ' ').trimmed();
    for (const QString& s : own)
        if (QString(s).replace('_', ' ').contains(flat, Qt::CaseInsensitive)) return true;
    return false;
}

// Damage of the kinds files meet: cut short, the header sector lost, blocks overwritten
// with random bytes, scattered bit errors, and everything shifted by one byte.
QByteArray damaged(const QByteArray& original, int kind, std::mt19937& random) {
    QByteArray b = original;
    const auto noise = [&](qsizetype at, qsizetype n) {
        for (qsizetype i = at; i < std::min(b.size(), at + n); ++i) b[i] = char(random() & 0xFF);
    };
    switch (kind % 5) {
    case 0: b.truncate(qsizetype(random() % quint32(b.size()))); break;
    case 1: noise(0, 512); break;
    case 2:
        for (int i = 0; i < 4; ++i) noise(qsizetype(random() % quint32(b.size())) & ~qsizetype(511), 512);
        break;
    case 3:
        for (qsizetype i = 0; i < b.size() / 100; ++i) b[qsizetype(random() % quint32(b.size()))] ^= char(1 << (random() % 8));
        break;
    case 4: b.prepend('\x01'); break;
    }
    return b;
}

// Generated documents: compressed or stored, with or without a preview, all with summary
// information.
QStringList generated_documents(const QString& folder) {
    QStringList out;
    const std::vector<std::vector<StructPara>> bodies = {
        {{"2024년도 사업계획서", 20}, {"1. 추진 배경", 11}, {"지역 산업의 경쟁력을 높이기 위하여", 11}},
        {{"회의록", 16}, {"일시: 2024. 3. 15.", 10}, {"참석자: 홍길동, 김철수", 10}},
        {{"Annual Report", 18}, {"Summary of the year", 11}},
    };
    int n = 0;
    for (const auto& body : bodies) {
        for (bool deflated : {true, false}) {
            for (bool preview : {true, false}) {
                Members more = {{"\x05HwpSummaryInformation", summary_information(SUMMARY)}};
                if (preview) more.push_back({"PrvText", utf16le(body.front().text + "\r\n" + body.back().text)});
                out.append(write_structured_hwp(QDir(folder).filePath(QString("doc%1.hwp").arg(n++)), body, deflated, 0, more));
            }
        }
    }
    return out;
}

}  // namespace

TEST(HwpRawScan, DamagedDocumentsAndRandomFilesGiveNoJunk) {
    testing_support::TempDir dir;
    std::mt19937 random(20240401);
    QStringList originals = generated_documents(dir.path());
    const QString corpus = testing_support::corpusDir();
    if (!corpus.isEmpty())
        for (const QString& name : QDir(corpus).entryList({"*.hwp"}, QDir::Files)) originals.append(QDir(corpus).filePath(name));

    // Damaged copies: names are welcome when they come from the text, never from the container.
    int copies = 0, named = 0;
    QStringList junk;
    for (const QString& original : originals) {
        QFile in(original);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << original.toStdString();
        const QByteArray bytes = in.readAll();
        for (int kind = 0; kind < 20; ++kind) {
            const QString copy = dir.write(QString("damaged%1.hwp").arg(copies++), damaged(bytes, kind, random));
            const std::optional<QString> name = extract_from_hwp(copy);
            named += name.has_value();
            if (name && from_container(*name)) junk.append(QString("%1 <- %2 damaged %3").arg(*name, QFileInfo(original).fileName()).arg(kind));
            else QFile::remove(copy);
        }
    }
    std::cout << "damaged copies: " << copies << ", named " << named << ", from the container " << junk.size()
              << " (" << junk.join(", ").toStdString() << ")\n";
    EXPECT_TRUE(junk.isEmpty());

    // Random bytes, alone or behind a compound file's signature, as the raw scan sees them.
    constexpr int RANDOM_FILES = 10'000;
    int random_named = 0;
    QStringList random_names;
    for (int i = 0; i < RANDOM_FILES; ++i) {
        QByteArray bytes(32768, '\0');
        for (char& b : bytes) b = char(random() & 0xFF);
        if (i % 2) bytes.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
        const std::optional<QString> segment = _extract_text_from_hwp_raw(bytes);
        if (const std::optional<QString> name = segment ? builder(*segment, "scan.hwp") : std::nullopt) {
            ++random_named;
            random_names.append(*name);
        }
    }
    std::cout << "random files: " << RANDOM_FILES << ", named " << random_named << " (" << random_names.join(", ").toStdString()
              << ")\n";
    EXPECT_LE(random_named * 1000, RANDOM_FILES);
}
