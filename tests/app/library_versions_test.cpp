/*
 * Checks that the library version text names both MuPDF and Poppler without a question mark; a
 * build lacking either engine skips the expectations.
 */
#include <gtest/gtest.h>

#include "app/library_versions.h"

using namespace kelvora;

TEST(Libraries, AllDocumentLibrariesLinkAndAnswer) {
    const QString v = library_versions();
#if defined(KELVORA_NO_MUPDF) || defined(KELVORA_NO_POPPLER)
    GTEST_SKIP() << "a build without the PDF engines: " << v.toStdString();
#endif
    EXPECT_TRUE(v.startsWith("MuPDF 1.")) << v.toStdString();
    EXPECT_TRUE(v.contains("Poppler ")) << v.toStdString();
    EXPECT_FALSE(v.contains("?")) << v.toStdString();
}
