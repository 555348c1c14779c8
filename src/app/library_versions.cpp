#include "app/library_versions.h"

#include <gsf/gsf-utils.h>
#include <mupdf/fitz.h>
#include <poppler/cpp/poppler-version.h>
#include <tesseract/baseapi.h>
#include <zip.h>
#include <pugixml.hpp>
#include <zlib.h>

namespace kelvora {

QString library_versions() {
    QString mupdf = QStringLiteral("MuPDF ?");
    if (fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED)) {
        mupdf = QStringLiteral("MuPDF " FZ_VERSION);
        fz_drop_context(ctx);
    }
    return QStringLiteral("%1, Poppler %2, Tesseract %3, libzip %4, pugixml %5, libgsf %6.%7.%8, zlib %9")
        .arg(mupdf, QString::fromStdString(poppler::version_string()),
             QString::fromUtf8(tesseract::TessBaseAPI::Version()), QString::fromUtf8(zip_libzip_version()))
        .arg(PUGIXML_VERSION)
        .arg(libgsf_major_version).arg(libgsf_minor_version).arg(libgsf_micro_version)
        .arg(QString::fromUtf8(zlibVersion()));
}

}  // namespace kelvora
