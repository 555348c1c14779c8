// The whole road of a scanned quotation: the batch window lists it, the document worker
// reads it, and the preview shows the suggested name with initials and date.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "platform/folder_entry.h"
#include "rename/content_analysis.h"
#include "rename/ui/batch_preview_model.h"
#include "rename/ui/batch_rename_dialog.h"
#include "settings/config.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

// The addressee line names a company too, 케이랩, so a suggestion holding 한빛상사 shows that the
// supplier line was picked and not simply the first company in the text.
void write_quotation(const QString& path) {
    testing_support::write_text_pdf(path, {{"견적서", 28},
                                           {"수신: 케이랩 귀하", 11},
                                           {"상호: 한빛상사", 11},
                                           {"대표자: 김한빛", 11},
                                           {"품목: 복합기 토너 3종", 11},
                                           {"합계 금액: 1,250,000원", 11}});
}

}  // namespace

TEST(ContentRoad, QuotationPdfPreviewsAsTypeSupplierInitialsAndDate) {
#if defined(KELVORA_NO_MUPDF) && defined(KELVORA_NO_POPPLER)
    // Skips only when both engines are left out, since one of them is enough to read the PDF.
    GTEST_SKIP() << "a build without the PDF engines";
#endif
    testing_support::ScopedHome home;
    testing_support::TempDir dir;
    const QString pdf = dir.path("scan0001.pdf");
    write_quotation(pdf);
    dir.write("notes.xls", "not analysed");
    const QDateTime feb5(QDate(2026, 2, 5), QTime(12, 0));
    // The time is set after the PDF is written, because writing would move it to now. 5 February
    // 2026 is what appears as 260205 in the names below.
    ASSERT_TRUE(testing_support::setModified(pdf, feb5));

    const NameConfig osj{"오세진", "OSJ", "osj", ""};
    RenameOptions stored;
    BatchOptions batch = default_batch_options(osj, {});
    batch.use_initials = true;  // initials choice defaults to "OSJ"
    batch.add_date = true;
    batch.use_content = true;
    stored.set_batch(batch);
    // The options must be on disk before the dialog is built: it reads them while opening, and the
    // next check expects a running analysis.
    ASSERT_TRUE(save_options_config(stored));

    QPointer<QWidget> window = new QWidget(nullptr, Qt::Window);
    auto* dialog = new BatchRenameDialog(window, dir.path(), list_rename_entries(dir.path(), {}).value_or(FolderEntries{}),
                                         osj, QStringLiteral(KELVORA_SUGGEST_EXE));
    ASSERT_TRUE(dialog->analysis()->active()) << "the stored option starts the analysis at opening";
    EXPECT_EQ(dialog->analysis()->total(), 1) << "only the PDF is a content target";
    // No event loop has run since opening, so the worker's answer cannot have arrived and the
    // count still stands at 0 of 1.
    EXPECT_EQ(dialog->analysis_status()->text(), "내용 분석 중… 0/1");

    // Waiting keeps the event loop turning, which lets the answer in; it gives up after 60
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->analysis()->active(); }, 60000));
    EXPECT_EQ(dialog->analysis_status()->text(), "분석 완료 · 추천 1개");
    // Suggestions are keyed by full path and hold the bare stem. The preview adds initials, date
    // and extension.
    EXPECT_EQ(dialog->suggestions().value(pdf), "견적서_한빛상사");
    const QModelIndex row = dialog->model()->index(1, BatchPreviewModel::NewName);  // after notes.xls
    EXPECT_EQ(dialog->model()->data(row, BatchPreviewModel::RawRole).toString(), "견적서_한빛상사_OSJ_260205.pdf");

    // Turning the option off previews by the rules again; on again, the stored result at once.
    dialog->content_check()->click();
    // The stem falls back to scan0001, while initials and date stay because they are separate
    // options.
    EXPECT_EQ(dialog->model()->data(row, BatchPreviewModel::RawRole).toString(), "scan0001_OSJ_260205.pdf");
    dialog->content_check()->click();
    EXPECT_FALSE(dialog->analysis()->active()) << "nothing left to analyse";
    EXPECT_EQ(dialog->analysis_status()->text(), "분석 완료 · 추천 1개");
    EXPECT_EQ(dialog->model()->data(row, BatchPreviewModel::RawRole).toString(), "견적서_한빛상사_OSJ_260205.pdf");
    delete window.data();
}
