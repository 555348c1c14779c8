#include <gtest/gtest.h>

#include "app/library_versions.h"

using namespace kelvora;

TEST(Libraries, AllDocumentLibrariesLinkAndAnswer) {
    const QString v = library_versions();
    EXPECT_TRUE(v.startsWith("MuPDF 1.")) << v.toStdString();
    EXPECT_TRUE(v.contains("Poppler ")) << v.toStdString();
    EXPECT_FALSE(v.contains("?")) << v.toStdString();
}
