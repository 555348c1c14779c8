// The walk's hand-made containers against the plain ones they stand in for.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <set>

#include "organizer/walk_containers.h"

using namespace kelvora::walk;

namespace {

// Ids count up from 0 in the order of first appearance: 5000 + 500 + 2 texts take 0 to 5501. The
// second loop interns the same texts again and must get the old ids back, and the final comparison
// shows that the repeats added nothing.
TEST(WalkContainers, TokenDictGivesEachTextOneStableId) {
    TokenDict dict;
    std::vector<QString> texts;
    // Many texts sharing their first four units, short ones, and the extension form.
    for (int i = 0; i < 5000; ++i) texts.push_back(QStringLiteral("report_%1").arg(i));
    for (int i = 0; i < 500; ++i) texts.push_back(QString(QChar(0xAC00 + i)) + QChar(0xAC00 + 2 * i));
    // These two start with a null unit and differ in one last letter, so a dictionary that stopped
    // at the null would merge them.
    texts.push_back(QChar(0) + QStringLiteral("ext.pdf"));
    texts.push_back(QChar(0) + QStringLiteral("ext.pd"));
    for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(dict.intern(texts[i]), quint32(i));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(dict.intern(texts[i]), quint32(i));
        EXPECT_EQ(dict.view(quint32(i)), texts[i]);
    }
    EXPECT_EQ(dict.strings(), texts);
}

TEST(WalkContainers, NodeSetRemembersPairs) {
    NodeSet set;
    QRandomGenerator random(7);
    std::set<std::pair<quint64, quint64>> plain;
    for (int i = 0; i < 20000; ++i) {
        // Only 3 * 5000 = 15000 pairs exist for 20000 draws, so at least 5000 inserts meet a known
        // pair and must return false. The fixed seed repeats the same draws in each run.
        const quint64 device = random.bounded(3), inode = random.bounded(5000);
        EXPECT_EQ(set.insert(device, inode), plain.insert({device, inode}).second);
    }
}

TEST(WalkContainers, NameDecoderMatchesQtOnGoodAndBadUtf8) {
    const std::vector<QByteArray> names = {
        "plain.txt",
        "보고서_2024.hwp",
        "Ärger ½ €.pdf",
        "😀 emoji 𝟏.txt",
        "bad\xff.txt",           // stray byte
        "over\xc0\xaf" "long",     // overlong slash
        "sur\xed\xa0\x80rogate", // an encoded surrogate
        "cut\xe2\x82",           // truncated at the end
        "\xf4\x90\x80\x80" "big",  // beyond U+10FFFF
    };
    NameDecoder decoder;
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(decoder.decode(std::string_view(name.constData(), size_t(name.size()))).toString(),
                  QString::fromUtf8(name));
    }
}

TEST(WalkContainers, TallyCountsAndResets) {
    Tally tally;
    tally.add(5);
    tally.add(5, 2);
    tally.add(1000);
    // 1 + 2 from the two adds; touched still lists the key once, in order of first use.
    EXPECT_EQ(tally.get(5), 3u);
    EXPECT_EQ(tally.touched(), std::vector<quint32>({5, 1000}));
    tally.clear();
    EXPECT_EQ(tally.get(5), 0u);
    EXPECT_TRUE(tally.touched().empty());
}

}  // namespace
