/*
 * Checks a bounded read that takes ordinary files and gives nullopt for a missing path, a folder,
 * a device, a FIFO or a file over the bound.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/regular_file.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::TempDir;

TEST(RegularFile, ReadsOrdinaryFilesWithinTheBound) {
    TempDir dir;
    const QString file = dir.write("a.json", "{\"k\": 1}");
    // The text is 8 bytes long: a bound of 8 is enough, while 7 gives nothing at all and not a cut
    // text.
    EXPECT_EQ(read_regular_file(file, 8), QByteArray("{\"k\": 1}"));
    EXPECT_EQ(read_regular_file(file, 7), std::nullopt);
    EXPECT_EQ(read_regular_file(dir.write("empty.json"), 0), QByteArray());
    EXPECT_EQ(read_regular_file(dir.path("missing.json"), 100), std::nullopt);
    EXPECT_EQ(read_regular_file(dir.mkdir("folder.json"), 100), std::nullopt);
#ifndef Q_OS_WIN
    ASSERT_TRUE(QFile::link(file, dir.path("link.json")));
    EXPECT_EQ(read_regular_file(dir.path("link.json"), 100), QByteArray("{\"k\": 1}"));
    EXPECT_EQ(read_regular_file("/dev/zero", 100), std::nullopt);  // endless, and not a file
#endif
}

TEST(RegularFile, AFifoIsNotWaitedFor) {
    TempDir dir;
    const QString fifo = dir.path("pipe.json");
    if (!testing_support::makeFifo(fifo)) GTEST_SKIP() << "no FIFOs here";
    // Starting from a value makes the final nullopt proof that the read returned.
    std::optional<QByteArray> got = QByteArray("untouched");
    EXPECT_TRUE(testing_support::finishesDespiteFifo([&] { got = read_regular_file(fifo, 100); }, fifo));
    EXPECT_EQ(got, std::nullopt);
}
