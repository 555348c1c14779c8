/*
 * Checks that requests and answers survive being written as one line of JSON and read back. The
 * same awkward path serves both directions: a request parses back to the path, and an answer
 * parses back to its candidates only when the reader names the path it was written for.
 */
#include <gtest/gtest.h>

#include "suggest/worker_protocol.h"

using namespace kelvora;

namespace {
// Mixes quotes, a backslash, a tab, Korean text and a character that QString stores as a surrogate
// pair.
const QString PATH = QStringLiteral("/d/\"견적\" \\ \t😀.pdf");
}

TEST(WorkerProtocol, RequestsRoundTrip) {
    const QByteArray line = request_line(PATH);
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1) << "a line break in a path is escaped";
    EXPECT_EQ(parse_request(line.chopped(1)), PATH);
    for (const char* junk : {"not json", "[\"a\"]", "42", "\"a\" \"b\"", ""})
        EXPECT_EQ(parse_request(junk), std::nullopt) << junk;
}

// One to three candidates travel; further ones only beside a best one.
TEST(WorkerProtocol, AnswersCarryEveryCandidateBestFirst) {
    const std::vector<std::vector<QString>> cases = {
        {}, {"견적서_한빛상사"}, {"견적서_한빛상사", "거래명세서"}, {"견적서_한빛상사", "거래명세서", "한빛상사"}};
    for (const std::vector<QString>& candidates : cases) {
        SCOPED_TRACE(candidates.size());
        const QByteArray line = answer_line(PATH, candidates);
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_EQ(parse_answer(line, PATH), QStringList(candidates.begin(), candidates.end()));
        EXPECT_EQ(parse_answer(line, "/d/other.pdf"), std::nullopt);
    }
    // The single-candidate answer keeps the two-element form.
    EXPECT_EQ(answer_line(PATH, {"회의록"}), "[" + request_line(PATH).chopped(1) + ",\"회의록\"]\n");
    EXPECT_EQ(answer_line(std::nullopt, {}), "[null,null]\n");

    const QByteArray odd = R"(["/a.pdf","best",["","best","second",7]])";
    EXPECT_EQ(parse_answer(odd, "/a.pdf"), (QStringList{"best", "second"})) << "blanks and repeats dropped";
    // A null best means no candidates, so the list beside it is ignored; the answer still counts
    // as valid and gives an empty list, not nullopt.
    EXPECT_EQ(parse_answer(R"(["/a.pdf",null,["stray"]])", "/a.pdf"), QStringList{});
    for (const char* junk : {"not json", "[\"/a.pdf\"]", "[\"/a.pdf\",\"x\",[],4]", "{}"})
        EXPECT_EQ(parse_answer(junk, "/a.pdf"), std::nullopt) << junk;
}
