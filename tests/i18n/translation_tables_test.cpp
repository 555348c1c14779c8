// The shipped translation tables: every language pack complete and shaped like its keys,
// and the rows whose wording is fixed.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "i18n/translate.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

// English is not listed because the tests use it as the reference the other packs are measured
// against. Loops that should cover it as well put "en" in front of this list.
const QStringList PACK_CODES = {"ja", "zh-cn", "zh-tw", "de", "fr", "es"};

// Reads a pack through Qt's resource system. A pack that cannot be opened, or whose bytes are not
// a JSON object, gives an empty object, so the problem shows in the size and key checks of the
// caller.
QJsonObject table(const QString& code) {
    QFile f(QStringLiteral(":/i18n/%1.json").arg(code));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// What a translation must keep of its Korean key: the blanks at both ends and the
// number of line breaks.
struct Shape {
    qsizetype leading = 0, trailing = 0, breaks = 0;
    bool operator==(const Shape&) const = default;
};
// Only the plain blank counts, not tabs or wide blanks. The second loop stops where the first one
// ended, so a text made only of blanks is counted once: three blanks give 3 leading and 0
// trailing. "  예시  " gives 2, 2 and 0.
Shape shape_of(const QString& s) {
    Shape shape;
    while (shape.leading < s.size() && s[shape.leading] == ' ') ++shape.leading;
    while (shape.trailing < s.size() - shape.leading && s[s.size() - 1 - shape.trailing] == ' ') ++shape.trailing;
    shape.breaks = s.count('\n');
    return shape;
}
// Spelled out for failure messages, because Shape has no stream operator and GoogleTest would
// print its bytes.
std::string describe(const Shape& s) {
    return QStringLiteral("%1 leading blanks, %2 trailing, %3 line breaks")
        .arg(s.leading)
        .arg(s.trailing)
        .arg(s.breaks)
        .toStdString();
}

// Sorted, so a translation may put its placeholders in another order: "{2} / {1}" and "{1}: {2}"
// give the same list. Repeats are kept, so a number used twice in one language must be used twice
// in the other.
QStringList placeholders(const QString& templ) {
    QStringList out;
    static const QRegularExpression re(QStringLiteral("\\{\\d+\\}"));
    for (auto it = re.globalMatch(templ); it.hasNext();) out << it.next().captured();
    out.sort();
    return out;
}

class Tables : public ::testing::Test {
protected:
    // The locale is shared by the whole process. Resetting it here also works when an ASSERT has
    // left the test body early.
    void TearDown() override { set_locale_for_tests("ko"); }
};

}  // namespace

TEST_F(Tables, EveryTableHasEveryKeyAndTemplateInTheKeysShape) {
    const QJsonObject en = table("en");
    const QJsonObject dict = en["D"].toObject();
    const QJsonArray patterns = en["TPL_PATTERNS"].toArray();
    const QJsonArray english = en["TPL_EN"].toArray();
    // Lower limits, so new rows do not break the test. An empty or shortened table does, where the
    // loops below would otherwise pass after comparing little or nothing.
    ASSERT_GE(dict.size(), 134);
    ASSERT_GE(patterns.size(), 26);
    // Template i belongs to pattern i, and both lists are indexed together below.
    ASSERT_EQ(english.size(), patterns.size());
    for (const QJsonValue& p : patterns) {
        // With Unicode properties on, classes such as \w also match Hangul. An invalid pattern
        // never matches, so its messages would stay untranslated without any error.
        const QRegularExpression re(p["re"].toString(), QRegularExpression::UseUnicodePropertiesOption);
        EXPECT_TRUE(re.isValid()) << p["re"].toString().toStdString();
    }

    for (const QString& code : QStringList{"en"} + PACK_CODES) {
        SCOPED_TRACE(code.toStdString());
        const QJsonObject pack = code == "en" ? en : table(code);
        const QJsonObject values = pack["D"].toObject();
        // QJsonObject hands out its keys sorted, so the order of rows in a pack file does not
        // matter. For "en" this compares the table with itself; the checks that count for it are
        // those on the values.
        EXPECT_EQ(values.keys(), dict.keys()) << "the pack's keys differ from the English dictionary's";
        for (auto it = values.begin(); it != values.end(); ++it) {
            // toString() gives an empty text for a value that is not a string, so a number or null
            // in a row fails the check for emptiness too.
            const QString key = it.key(), value = it.value().toString();
            EXPECT_FALSE(value.isEmpty()) << key.toStdString();
            EXPECT_EQ(shape_of(value), shape_of(key))
                << key.toStdString() << " -> " << value.toStdString() << ": the key has "
                << describe(shape_of(key)) << ", the value " << describe(shape_of(value));
        }
        // English keeps its templates under "TPL_EN", and they are the side the others are
        // compared with.
        if (code == "en") continue;
        const QJsonArray templates = pack["TPL"].toArray();
        // Fatal, because english[i] is read by the same index. It ends the whole test, so packs
        // after the failing one are not looked at.
        ASSERT_EQ(templates.size(), patterns.size());
        for (qsizetype i = 0; i < templates.size(); ++i) {
            const QString t = templates[i].toString(), e = english[i].toString();
            EXPECT_FALSE(t.isEmpty()) << "template " << i + 1;
            EXPECT_EQ(placeholders(t), placeholders(e)) << "template " << i + 1 << ": " << t.toStdString();
            // Patterns that match a leading part end their template where the kept rest begins.
            EXPECT_EQ(t.endsWith('\n'), e.endsWith('\n')) << "template " << i + 1 << ": " << t.toStdString();
        }
    }
}

// The rows whose wording is fixed in every pack: English product titles, the example
// initials OSJ, "Language" in the language link, and the listed translations.
TEST_F(Tables, FixedRowsOfThePacks) {
    // Position i here belongs to values[i] in every row below, so a new key needs a value at the
    // same place in each language.
    const QStringList keys = {
        "Kelvora 파일도우미",
        "[Kelvora] 파일도우미",
        "파일명 자동 변경",
        "시  작",
        "[언어(Language)]",
        "  예시  ",
        "사용자: 미등록",
        "[파일] a.pdf\n\n→ C:/문서\n\n이동하시겠습니까?",
    };
    // Blanks inside a text are not part of Shape, which is why German may turn "시  작" into "Start"
    // without its two inner blanks. The user name and the path C:/문서 stay as they are.
    const struct {
        const char* code;
        QStringList values;
    } rows[] = {
        {"ja",
         {"Kelvora File Helper", "[Kelvora] File Helper", "ファイル名の自動変更", "開  始", "[言語（Language）]",
          "  例  ", "ユーザー: 미등록", "［ファイル］a.pdf\n\n→ C:/문서\n\n移動しますか？"}},
        {"zh-cn",
         {"Kelvora File Helper", "[Kelvora] File Helper", "文件名自动更改", "开  始", "[语言(Language)]", "  示例  ",
          "用户：미등록", "[文件] a.pdf\n\n→ C:/문서\n\n要移动吗？"}},
        {"zh-tw",
         {"Kelvora File Helper", "[Kelvora] File Helper", "檔名自動變更", "開  始", "[語言 (Language)]", "  範例  ",
          "使用者：미등록", "［檔案］a.pdf\n\n→ C:/문서\n\n要移動嗎？"}},
        {"de",
         {"Kelvora File Helper", "[Kelvora] File Helper", "Dateien automatisch umbenennen", "Start",
          "[Sprache (Language)]", "  Beispiele  ", "Benutzer: 미등록", "[Datei] a.pdf\n\n→ C:/문서\n\nVerschieben?"}},
        {"fr",
         {"Kelvora File Helper", "[Kelvora] File Helper", "Renommage automatique des fichiers", "Démarrer",
          "[Langue (Language)]", "  Exemples  ", "Utilisateur : 미등록",
          "[Fichier] a.pdf\n\n→ C:/문서\n\nDéplacer ?"}},
        {"es",
         {"Kelvora File Helper", "[Kelvora] File Helper", "Cambio automático de nombre de archivo", "Iniciar",
          "[Idioma (Language)]", "  Ejemplos  ", "Usuario: 미등록", "[Archivo] a.pdf\n\n→ C:/문서\n\n¿Mover?"}},
    };
    for (const auto& row : rows) {
        set_locale_for_tests(row.code);
        for (qsizetype i = 0; i < keys.size(); ++i) EXPECT_EQ(T(keys[i]), row.values[i]) << row.code;
        // Only the end is fixed: the two blanks and the initials must survive, while the label
        // before them may read as the language likes.
        EXPECT_TRUE(T("영문 이니셜:  OSJ").endsWith("  OSJ")) << row.code;
    }
}

// A move failure keeps the Korean kind word and the message in every language: the
// captured kind is not translated there, unlike in the move confirmation.
TEST_F(Tables, MoveFailureKeepsTheKindWordAndMessage) {
    for (const QString& code : QStringList{"en"} + PACK_CODES) {
        set_locale_for_tests(code);
        const QString shown = T("폴더 이동 실패:\nAccess is denied");
        EXPECT_TRUE(shown.contains("폴더")) << code.toStdString() << ": " << shown.toStdString();
        // A pack may use the plain or the full-width colon; the message after the line break must
        // be unchanged either way.
        EXPECT_TRUE(shown.endsWith(":\nAccess is denied") || shown.endsWith("：\nAccess is denied"))
            << code.toStdString() << ": " << shown.toStdString();
        // Shows that a translation took place. The untranslated text would pass both checks above,
        // as it contains the kind word and has the same ending.
        EXPECT_FALSE(shown.contains("이동 실패")) << code.toStdString();
    }
}

// Reasons reach the screen inside larger messages: the window translates the reason, or
// each report line, on its own, and the engine the rest. Names and paths stay as written.
TEST_F(Tables, ReasonsInsideMessagesAreTranslated) {
    // A function and not a list, because T works with the locale of the moment: each call builds
    // the messages anew in the language just set. The inner calls translate the reason or report
    // line first, and the outer call gets the joined text.
    const auto messages = [] {
        return QStringList{
            T(QStringLiteral("폴더 이동 실패:\n") + T("이미 그 폴더 안에 있음")),
            T("C:\\문서 (2) 에 복사했지만 원래 위치에서 지우지 못한 항목이 남아 있습니다:\nC:\\보고서 (1)\\a.pdf (삭제 거부)"),
            T(QStringLiteral("완료: 적용 2개 · 변경없음 0개 · 오류 2개\n\n") +
              T_each({"· 보고서.pdf → 오류: 이름이 너무 김", "· 문서.txt → 오류: 같은 이름 존재"}).join('\n')),
            T(QStringLiteral("되돌리기 완료: 0개 · 오류 1개\n\n") + T_each({"· 보고서.pdf: 대상 폴더를 찾을 수 없음"}).join('\n')),
            T(QStringLiteral("되돌리기 실패:\n") + T_each({"· 문서: 폴더를 자기 자신이나 그 하위 폴더로 옮길 수 없음"}).join('\n')),
            T("되돌리기 완료: 1개 복구 · 오류 0개"),
            T("전체 3개 · 선택 1개") + T(" · 충돌 2개"),
            T("복사할 수 없는 항목: C:\\문서\\fifo"),
        };
    };
    set_locale_for_tests("en");
    // The order follows the list in messages(). Counts choose singular or plural: "오류 1개" becomes
    // "1 error", while 0 and 2 give "0 errors" and "2 errors".
    EXPECT_EQ(messages(), QStringList({
                              "폴더 move failed:\nAlready in that folder",
                              "Copied to C:\\문서 (2), but items that could not be deleted remain in the original "
                              "location:\nC:\\보고서 (1)\\a.pdf (Deletion refused)",
                              "Done: 2 renamed · 0 unchanged · 2 errors\n\n· 보고서.pdf → Error: Name too long\n"
                              "· 문서.txt → Error: name already exists",
                              "Undo complete: 0 done · 1 error\n\n· 보고서.pdf: Destination folder not found",
                              "Undo failed:\n· 문서: A folder cannot be moved into itself or one of its subfolders",
                              "Undo complete: 1 restored · 0 errors",
                              "Total 3 · Selected 1 · 2 conflicts",
                              "Cannot copy this item: C:\\문서\\fifo",
                          }));
    // In every pack only the names, paths and the untranslated kind word keep their Hangul.
    for (const QString& code : PACK_CODES) {
        set_locale_for_tests(code);
        // Taken by value, since the kept words are cut out of the copy.
        for (QString shown : messages()) {
            for (const char* kept : {"폴더", "문서", "보고서"}) shown.remove(QString::fromUtf8(kept));
            // The range spans the composed Hangul syllables, so a single one left over marks a
            // part that was not translated.
            EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"))))
                << code.toStdString() << ": " << shown.toStdString();
        }
    }
}
