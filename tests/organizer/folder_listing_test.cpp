// Native and portable listers see the same entries with the same types.
#include <gtest/gtest.h>

#include <QFile>
#include <map>

#include "organizer/folder_listing.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::TempDir;

namespace {

// Compares the native and the portable folder lister on real temporary folders: both must report
// the same names and kinds, and both must refuse to open a link found inside a folder. entries_of
// turns a listing into a map from name to kind, so the order in which a lister returns entries
// does not affect the comparison. It also lists the same handle twice, which fails if the first
// listing leaves the handle used up. A folder that cannot be opened gives an empty map.
std::map<std::string, EntryKind> entries_of(FolderLister& lister, const QString& folder) {
    FolderStat st;
    const std::unique_ptr<FolderHandle> handle = lister.open(folder, &st);
    std::map<std::string, EntryKind> out;
    if (!handle) return out;
    Listing listing;
    EXPECT_TRUE(handle->list(listing));
    for (size_t i = 0; i < listing.size(); ++i) out[std::string(listing.name_utf8(i))] = listing.kind(i);
    // A second listing of the same handle gives the same.
    Listing again;
    EXPECT_TRUE(handle->list(again));
    EXPECT_EQ(again.size(), listing.size());
    return out;
}

TEST(FolderListing, NativeAndPortableAgreeOnALargeFolder) {
    TempDir dir;
    // Long names, so that the records take several reads.
    const QString padding(60, QChar(u'가'));
    // Each padding character takes three bytes in UTF-8, so a name such as 1499_….txt is 189 bytes
    // long and the whole folder holds over 280,000 bytes of names.
    for (int i = 0; i < 1500; ++i) dir.write(QStringLiteral("big/%1_%2.txt").arg(i).arg(padding));
    dir.mkdir("big/sub");
    dir.mkdir("big/.hidden");
    const bool linked = testing_support::makeSymlink(dir.path("big/sub"), dir.path("big/link"));

    const auto native = entries_of(*make_native_lister(), dir.path("big"));
    const auto portable = entries_of(*make_portable_lister(), dir.path("big"));
    // The 1500 files, sub and .hidden make 1502 entries; the link adds one where it could be made.
    EXPECT_EQ(native.size(), linked ? 1503u : 1502u);
    EXPECT_EQ(native, portable);
    EXPECT_EQ(native.at("sub"), EntryKind::Folder);
    EXPECT_EQ(native.at(".hidden"), EntryKind::Folder);
    if (linked) {
        EXPECT_EQ(native.at("link"), EntryKind::Other);
    }
    EXPECT_EQ(native.at(QStringLiteral("7_%1.txt").arg(padding).toStdString()), EntryKind::File);
}

TEST(FolderListing, LinksAreNotOpenedAsFoldersAndStatusIsRead) {
    TempDir dir;
    dir.mkdir("parent/child");
    if (!testing_support::makeSymlink(dir.path("parent/child"), dir.path("parent/link"))) GTEST_SKIP() << "no symbolic links here";
    for (auto make : {make_native_lister, make_portable_lister}) {
        const std::unique_ptr<FolderLister> lister = make();
        FolderStat parent_st;
        const std::unique_ptr<FolderHandle> parent = lister->open(dir.path("parent"), &parent_st);
        ASSERT_TRUE(parent);
        EXPECT_GT(parent_st.mtime, 0);

        FolderStat child_st;
        EXPECT_TRUE(parent->open_entry("child", &child_st));
        EXPECT_GT(child_st.mtime, 0);
        EXPECT_EQ(parent->stat_entry("child").mtime, child_st.mtime);

        FolderStat link_st;
        EXPECT_FALSE(parent->open_entry("link", &link_st));
        EXPECT_EQ(parent->stat_entry("link").mtime, 0);  // a link's own time is not a folder's
        EXPECT_FALSE(parent->open_entry("missing", &link_st));
        // The root is opened through links.
        FolderStat via_link;
        EXPECT_TRUE(lister->open(dir.path("parent/link"), &via_link));
        // Where a lister gives no inode both sides become 0, and the canonical path below carries
        // the check.
        EXPECT_EQ(via_link.has_node ? via_link.inode : 0, child_st.has_node ? child_st.inode : 0);
        EXPECT_EQ(via_link.canonical, child_st.canonical);
    }
}

}  // namespace
