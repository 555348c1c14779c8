/*
 * Builds one comma-separated line of library names and versions. Each optional engine adds its
 * part under the same macro that guards its include, so a build without that engine does not call
 * into it; libzip, pugixml and zlib are added in every build.
 */
#include "app/library_versions.h"

#ifndef KELVORA_NO_GSF
#include <gsf/gsf-utils.h>
#endif
#ifndef KELVORA_NO_MUPDF
#include <mupdf/fitz.h>
#endif
#ifndef KELVORA_NO_POPPLER
#include <poppler/cpp/poppler-version.h>
#endif
#ifndef KELVORA_NO_TESSERACT
#include <tesseract/baseapi.h>
#endif
#include <zip.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <QStringList>

namespace kelvora {

// Engines a build leaves out (see cmake/Dependencies.cmake) are not named.
QString library_versions() {
    QStringList parts;
#ifndef KELVORA_NO_MUPDF
    QString mupdf = QStringLiteral("MuPDF ?");
    // fz_new_context compares the header's FZ_VERSION with the linked library and returns null
    // when they differ, so the question mark then stays.
    if (fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED)) {
        mupdf = QStringLiteral("MuPDF " FZ_VERSION);
        fz_drop_context(ctx);
    }
    parts << mupdf;
#endif
#ifndef KELVORA_NO_POPPLER
    parts << QStringLiteral("Poppler ") + QString::fromStdString(poppler::version_string());
#endif
#ifndef KELVORA_NO_TESSERACT
    parts << QStringLiteral("Tesseract ") + QString::fromUtf8(tesseract::TessBaseAPI::Version());
#endif
    // PUGIXML_VERSION is an integer macro, so 1.14 shows as 1140.
    parts << QStringLiteral("libzip ") + QString::fromUtf8(zip_libzip_version())
          << QStringLiteral("pugixml %1").arg(PUGIXML_VERSION);
#ifndef KELVORA_NO_GSF
    parts << QStringLiteral("libgsf %1.%2.%3").arg(libgsf_major_version).arg(libgsf_minor_version).arg(libgsf_micro_version);
#endif
    parts << QStringLiteral("zlib ") + QString::fromUtf8(zlibVersion());
    return parts.join(QStringLiteral(", "));
}

}  // namespace kelvora
