/*
 * Compares document readers run one at a time with the same readers run in parallel. Each reader's
 * answer for its own fixture file is recorded on the main thread, then every job is started
 * several times, each on its own thread, and checked against that record.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "reader_fixtures_test.h"
#include "suggest/ocr.h"
#include "suggest/reader_api.h"
#include "support/test_support.h"

using namespace kelvora;

// The batch window may leave an abandoned reader running while it starts the next one:
// readers and recognition must give the same answers when they overlap.
TEST(ReaderThreads, OverlappingCallsAgree) {
    testing_support::TempDir dir;
    reader_fixtures::PdfSpec spec;
    spec.texts = {{"2024년도 연구개발계획서", 24, 80, 72}, {"한빛연구소", 12, 140, 72}};
    const QString pdf = reader_fixtures::write_pdf(dir.path("plan.pdf"), spec);
    const QString hwp = reader_fixtures::write_ole(
        dir.path("plan.hwp"), {{"PrvText", reader_fixtures::utf16le("2024년도 사업계획서 (안) 미리보기")}});
    const QString image = dir.path("scan.png");
    ASSERT_TRUE(reader_fixtures::text_image({"사업 계획서", "한빛연구소 기획조정실"}, 28, 900, 300).save(image));

    const std::vector<std::pair<DocumentReader, QString>> jobs = {
        {extract_from_pdf, pdf}, {extract_from_hwp, hwp}, {extract_from_image, image}};
    std::vector<std::optional<QString>> expected;
    for (const auto& [reader, path] : jobs) {
        expected.push_back(reader(path));
        // A missing answer stops the test here, since two missing answers would compare equal
        // below.
        ASSERT_TRUE(expected.back().has_value()) << path.toStdString();
    }

    constexpr int ROUNDS = 3;
    // Sized before any thread starts, so each thread writes its own slot and nothing reallocates.
    // Round 2, job 1 lands in slot 7, and 7 % 3 leads back to job 1.
    std::vector<std::optional<QString>> got(jobs.size() * ROUNDS);
    std::vector<std::thread> threads;
    for (int round = 0; round < ROUNDS; ++round)
        for (size_t j = 0; j < jobs.size(); ++j)
            threads.emplace_back([&, round, j] { got[size_t(round) * jobs.size() + j] = jobs[j].first(jobs[j].second); });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(jobs[i % jobs.size()].second.toStdString());
        EXPECT_EQ(got[i], expected[i % jobs.size()]);
    }
}
