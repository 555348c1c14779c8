/*
 * Checks how the interface language is chosen and how Korean texts are turned into that language.
 * The choice comes from an override file, with the system language behind it; those tests work in
 * a ScopedHome, write the file through set_locale or write_override, and read it back with
 * get_locale. The text tests set the language directly with set_locale_for_tests and compare what
 * T returns for whole texts, phrase patterns and counts. The current language is shared by the
 * whole process, so tests that change it put Korean back. The last test joins both halves through
 * install, which decides only once.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "i18n/language_choice.h"
#include "i18n/translate.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;
using testing_support::ScopedHome;

namespace {

// A Korean text and what T must return for it in the language the test has set.
struct Row {
    const char* in;
    const char* out;
};

// Forces a language for one test and returns to Korean afterwards.
class Lang : public ::testing::Test {
protected:
    // GoogleTest calls this even after a failed assertion, so a language set by one test does not
    // leak into the next.
    void TearDown() override { set_locale_for_tests("ko"); }
};

// Writes the bytes as they are, which lets a test store blanks, capitals or unknown codes that
// set_locale would not write. The folder needs no preparation because _cfg_path makes it. A failed
// ASSERT_TRUE leaves only this helper; the calling test goes on.
void write_override(const QByteArray& bytes) {
    QFile f(_cfg_path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(Langs, OrderAndPacks) {
    EXPECT_EQ(LANGS(), QStringList({"ko", "en", "ja", "zh-cn", "zh-tw", "de", "fr", "es"}));
    for (const char* code : {"ja", "zh-cn", "zh-tw", "de", "fr", "es"}) EXPECT_TRUE(has_pack(code)) << code;
    // Korean is the language the texts are written in and English has its own dictionary, so
    // neither counts as a pack.
    EXPECT_FALSE(has_pack("ko"));
    EXPECT_FALSE(has_pack("en"));
    QStringList values;
    for (const LanguageChoice& c : language_choices()) values << c.value;
    // The choices are "auto" followed by the codes in the order of LANGS, so a new language has to
    // be added to both expected lists.
    EXPECT_EQ(values, QStringList({"auto", "ko", "en", "ja", "zh-cn", "zh-tw", "de", "fr", "es"}));
}

// In a Windows LANGID the low ten bits give the language and the bits above them the region.
// 0x0407 and 0x0807 share 0x07 and both map to de. Chinese needs the region too: 0x0804 and 0x0404
// share 0x04 but give zh-cn and zh-tw. A language without a translation, as in the last row, falls
// back to en.
TEST(OsLang, LangidMapping) {
    const struct {
        unsigned id;
        const char* code;
    } rows[] = {
        {0x0412, "ko"},    {0x0411, "ja"},    {0x0404, "zh-tw"}, {0x0C04, "zh-tw"}, {0x1404, "zh-tw"},
        {0x0804, "zh-cn"}, {0x1004, "zh-cn"}, {0x0407, "de"},    {0x0807, "de"},    {0x040C, "fr"},
        {0x0C0A, "es"},    {0x080A, "es"},    {0x0409, "en"},    {0x0809, "en"},    {0x0416, "en"},
    };
    for (const auto& r : rows) EXPECT_EQ(lang_from_langid(r.id), r.code) << std::hex << r.id;
#ifndef Q_OS_WIN
    // Off Windows the system language is fixed to Korean, which keeps the expected values below
    // that use _os_lang the same on each such machine.
    EXPECT_EQ(_os_lang(), "ko");
#endif
}

TEST(Override, PathUnderAppDataElseHome) {
    ScopedHome home;
    const QString path = _cfg_path();
    EXPECT_EQ(path, home.path("AppData/Roaming") + "/Kelvora/tools/files/uilang.txt");
    EXPECT_TRUE(QFileInfo(path).absoluteDir().exists());  // folder made, file not
    EXPECT_FALSE(QFile::exists(path));

    // An empty APPDATA counts as absent, so the path starts at the home folder itself.
    qputenv("APPDATA", "");
    EXPECT_EQ(_cfg_path(), home.path() + "/Kelvora/tools/files/uilang.txt");
}

TEST(Override, GetLocaleReadsCleanedCode) {
    // The content is trimmed and lowercased before it is compared with the known codes, so " EN\n"
    // gives en. A blank inside is kept, which makes "e n" an unknown code. A nullptr marks the
    // rows that must end at the system language.
    const struct {
        QByteArray content;
        const char* expected;
    } rows[] = {
        {" EN\n", "en"},
        {"zh-TW", "zh-tw"},
        {"de", "de"},
        {"xx", nullptr},  // unknown: the system language (Korean off Windows)
        {"", nullptr},
        {"e n", nullptr},
    };
    for (const auto& r : rows) {
        ScopedHome home;
        write_override(r.content);
        EXPECT_EQ(get_locale(), r.expected ? QString(r.expected) : _os_lang()) << r.content.toStdString();
    }
    // With no file at all the answer is again the system language. The new home keeps a file from
    // the user's real settings out of the test.
    ScopedHome none;
    EXPECT_EQ(get_locale(), _os_lang());
}

TEST(Override, UnreadableOrUnwritableIsIgnored) {
    {
        ScopedHome home;
        // mkpath turns the full file path into a folder, so the name exists but can be neither
        // read nor written as a file. set_locale has to put up with that and change nothing.
        QDir().mkpath(_cfg_path());  // a folder where the file should be
        EXPECT_EQ(get_locale(), _os_lang());
        set_locale("en");
        EXPECT_EQ(get_locale(), _os_lang());
    }
    ScopedHome home;
    // Here the parent is the obstacle: APPDATA points at a regular file, so no settings folder can
    // be created below it and set_locale has nowhere to write.
    const QString blocker = home.dir().write("blocker", "x");
    qputenv("APPDATA", blocker.toLocal8Bit());  // the folder cannot be made under a file
    set_locale("ja");
    EXPECT_FALSE(QFile::exists(_cfg_path()));
    EXPECT_EQ(get_locale(), _os_lang());
}

// Opening a FIFO for reading normally waits until some program opens it for writing, so a plain
// read of the settings could hang the program at start. get_locale must return by itself and give
// the system language, as if there were no file.
TEST(Override, AFifoInPlaceOfTheFileIsIgnored) {
    ScopedHome home;
    const QString path = _cfg_path();
    if (!testing_support::makeFifo(path)) GTEST_SKIP() << "no FIFOs here";
    QString locale;
    EXPECT_TRUE(testing_support::finishesDespiteFifo([&] { locale = get_locale(); }, path));
    EXPECT_EQ(locale, _os_lang());
}

TEST(Override, SetLocaleWritesCodeOrDeletes) {
    ScopedHome home;
    set_locale("zh-cn");
    EXPECT_EQ(readFile(_cfg_path()), QByteArray("zh-cn"));  // no line break
    EXPECT_EQ(get_locale(), "zh-cn");
    set_locale("en");
    EXPECT_EQ(readFile(_cfg_path()), QByteArray("en"));
    set_locale("auto");
    EXPECT_FALSE(QFile::exists(_cfg_path()));
    set_locale("auto");  // nothing to delete
    // The fr file is written first so that there is something to lose: an unknown code must delete
    // the earlier choice, just as "auto" does, and not leave fr in force.
    set_locale("fr");
    set_locale("xx");
    EXPECT_FALSE(QFile::exists(_cfg_path()));
    EXPECT_EQ(preselected_language(), "auto");
}

// Cleans the stored code as get_locale does, but answers a missing or unknown one with "auto" and
// not with the system language, so the result is one of the values in language_choices.
TEST(Override, Preselection) {
    ScopedHome home;
    EXPECT_EQ(preselected_language(), "auto");
    write_override(" EN\n");
    EXPECT_EQ(preselected_language(), "en");
    write_override("klingon");
    EXPECT_EQ(preselected_language(), "auto");
}

TEST_F(Lang, KoreanShowsTextsAsWritten) {
    set_locale_for_tests("ko");
    // The last text fits the move question pattern that other languages translate, so this also
    // shows that patterns are not applied in Korean.
    for (const char* s : {"시  작", "언어 설정", "사용자: 홍길동", "[파일] a.pdf\n\n→ D:/x\n\n이동하시겠습니까?"})
        EXPECT_EQ(T(s), s);
}

// Every phrase pattern once, in English.
TEST_F(Lang, EnglishPhrasePatterns) {
    set_locale_for_tests("en");
    // Only the fixed wording of a phrase is translated. Names, paths and system messages are
    // captured and put back untouched, so Korean can remain in the result, as in "User: 홍길동". Some
    // patterns also translate a captured word, such as 파일 to File in the move question, while "폴더
    // move failed" keeps its word as captured.
    const Row rows[] = {
        {"사용자: 홍길동", "User: 홍길동"},
        {"사용자: 미등록", "User: 미등록"},
        {"폴더 1,234개 · 파일 배치 56,789건 학습됨", "1,234 folders · 56,789 file placements learned"},
        {"폴더 스캔 실패:\n[WinError 5] 액세스가 거부되었습니다", "Folder scan failed:\n[WinError 5] 액세스가 거부되었습니다"},
        {"'연구과제'을(를) 삭제하시겠습니까?", "Delete '연구과제'?"},
        {"폴더를 열 수 없습니다:\nno such folder", "Cannot open the folder:\nno such folder"},
        {"분석 완료 · 추천 12개", "Analysis complete · 12 suggestions"},
        {"내용 분석 중… 3/10", "Analyzing content… 3/10"},
        {"전체 20개 · 선택 5개", "Total 20 · Selected 5"},
        {"전체 7개 · 되돌리기 가능 2개", "Total 7 · Undoable 2"},
        {"● 폴더 1,024개 · 파일 배치 8,192건 학습 준비됨", "● 1,024 folders · 8,192 file placements learned, ready"},
        {"● 폴더 512개 준비됨", "● 512 folders ready"},
        {"  정리할 파일/폴더  (14개)  ", "  Files/Folders to Organize  (14)  "},
        {"폴더 이동 실패:\n권한 없음", "폴더 move failed:\n권한 없음"},
        {"Kelvora 파일도우미의 새 버전 v2.5.0 이(가) 나왔습니다.\n지금 버전 v2.4.2 을(를) 그대로 사용하셔도 되고,\n"
         "원하시면 지금 업데이트하실 수 있습니다.",
         "A new version of Kelvora File Helper (v2.5.0) is available.\nYou can keep using v2.4.2 as it is, or update now "
         "if you like."},
        {"'a.pdf'\n\n→ C:/Users/kim/Desktop\n\n원래 위치로 되돌리시겠습니까?",
         "'a.pdf'\n\n→ C:/Users/kim/Desktop\n\nRestore it to its original location?"},
        {"[파일] a.pdf\n\n→ D:/문서/견적\n\n이동하시겠습니까?", "[File] a.pdf\n\n→ D:/문서/견적\n\nMove it?"},
        {"[폴더] 2024 자료\n\n→ D:/보관\n\n이동하시겠습니까?", "[Folder] 2024 자료\n\n→ D:/보관\n\nMove it?"},
        {"↩  되돌리기 (3)", "↩  Undo (3)"},
        {"가장 최근 일괄 변경(4개)을 원래 이름으로 되돌리시겠습니까?",
         "Undo the most recent batch rename (4 items) back to the original names?"},
        {"되돌리기 실패:\nfile exists", "Undo failed:\nfile exists"},
        {"모든 항목 정리 완료!  (9개 이동)", "All items organized!  (9 moved)"},
        {"선택한 6개 항목의 이름을 변경하시겠습니까?", "Rename the 6 selected items?"},
        {"선택한 2개를 원래 이름으로 되돌리시겠습니까?", "Restore the 2 selected items to their original names?"},
        {"선택한 2개를 원위치로 되돌리시겠습니까?", "Restore the 2 selected items to their original locations?"},
        {"이름: 오세진\n이니셜(대문자): OSJ\n이니셜(소문자): osj\n\n다음 실행부터 3가지 옵션으로 선택할 수 있습니다.",
         "Name: 오세진\nInitials (uppercase): OSJ\nInitials (lowercase): osj\n\nFrom the next run you can choose among "
         "these three options."},
        {"이름: 오세진\n이니셜: OSJ / osj", "Name: 오세진\nInitials: OSJ / osj"},
        {"정리할 파일/폴더가 없습니다.\n바탕화면: C:/Users/kim/Desktop",
         "There are no files or folders to organize.\n바탕화면: C:/Users/kim/Desktop"},
        // Failures to write the settings files keep the system's message after the line break.
        {"이름 저장 실패:\nPermission denied", "Could not save the name:\nPermission denied"},
        {"목록 저장 실패:\nDisk full", "Could not save the list:\nDisk full"},
        {"설정 저장 실패:\n액세스가 거부되었습니다", "Could not save the settings:\n액세스가 거부되었습니다"},
    };
    for (const Row& r : rows) EXPECT_EQ(T(r.in), QString(r.out)) << r.in;
}

TEST_F(Lang, EnglishDictionaryIsWholeText) {
    set_locale_for_tests("en");
    // A key must match the whole text, blanks included: "시  작" with two blanks is found, with one
    // blank it is not, and a leading blank makes " 언어 설정" unknown. Unknown texts come back
    // unchanged. Two keys may share one translation, as both "After" rows show.
    const Row rows[] = {
        {"시  작", "Start"},
        {"▶  시작", "▶  Start"},
        {"언어 설정", "Language"},
        {"  예시  ", "  Examples  "},
        {"변경 후", "After"},
        {"처리 후", "After"},
        {"시 작", "시 작"},  // one blank: another text
        {" 언어 설정", " 언어 설정"},
        {"한국어", "한국어"},
        {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(T(r.in), QString(r.out)) << r.in;
    // A null QString equals an empty one under ==, so the "" row above cannot tell them apart;
    // isNull checks that null stays null.
    EXPECT_TRUE(T(QString()).isNull());
}

// Pack dictionary, English dictionary, pack template else English template, as written.
TEST_F(Lang, PackLookupOrder) {
    const struct {
        const char* lang;
        const char* in;
        const char* out;
    } rows[] = {
        {"de", "시  작", "Start"},
        {"ja", "시  작", "開  始"},
        {"zh-cn", "시  작", "开  始"},
        {"ja", "파일명 자동 변경", "ファイル名の自動変更"},
        {"fr", "Kelvora 파일도우미", "Kelvora File Helper"},
        {"es", "[언어(Language)]", "[Idioma (Language)]"},
        {"de", "언어 설정", "Sprache"},
        {"en", "언어 설정", "Language"},
        {"de", "사용자: 홍길동", "Benutzer: 홍길동"},
        {"fr", "사용자: 홍길동", "Utilisateur : 홍길동"},
        {"de", "전체 3개 · 선택 1개", "Gesamt 3 · Ausgewählt 1"},
        {"en", "전체 3개 · 선택 1개", "Total 3 · Selected 1"},
        {"de", "[파일] a.pdf\n\n→ D:/x\n\n이동하시겠습니까?", "[Datei] a.pdf\n\n→ D:/x\n\nVerschieben?"},
        {"ja", "[파일] a.pdf\n\n→ D:/x\n\n이동하시겠습니까?", "［ファイル］a.pdf\n\n→ D:/x\n\n移動しますか？"},
        {"zh-tw", "日本語", "日本語"},
    };
    for (const auto& r : rows) {
        // The same text is asked for in de and right afterwards in en, giving Sprache and then
        // Language. Anything kept from the former language would show up here as a wrong result.
        set_locale_for_tests(r.lang);
        EXPECT_EQ(T(r.in), QString(r.out)) << r.lang << " " << r.in;
    }
}

TEST_F(Lang, TemplateSubstitution) {
    // The arguments of _tpl_sub are the pattern, the groups to translate, the template and the
    // text. The language is set first because listed groups are translated into the current one.
    set_locale_for_tests("en");
    // Placeholders up to the last group that took part; a skipped group is empty.
    EXPECT_EQ(_tpl_sub("^(?:(x)|(y))(z)?", {}, "[{1}][{2}][{3}]", "y!"), "[][y][{3}]!");
    // Captured text is never substituted again.
    EXPECT_EQ(_tpl_sub("^(.+)/(.+)$", {}, "{1}-{2}", "{2}/b"), "{2}-b");
    // With group 1 listed, the captured 파일 becomes File; with an empty list, in the next check, it
    // stays Korean. Only the matched part is replaced, so " a.pdf" behind the bracket is kept.
    EXPECT_EQ(_tpl_sub("^\\[(.+?)\\]", {1}, "<{1}>", "[파일] a.pdf"), "<File> a.pdf");
    EXPECT_EQ(_tpl_sub("^\\[(.+?)\\]", {}, "<{1}>", "[파일] a.pdf"), "<파일> a.pdf");
    EXPECT_EQ(_tpl_sub("^abc", {}, "x", "zabc"), "zabc");  // matches at the start only
    // The group covers the whole text, so it stays 파일 although it is listed for translation.
    EXPECT_EQ(_tpl_sub("^(.+)$", {1}, "<{1}>", "파일"), "<파일>");  // no endless self-translation
}

// Counts in a translated text: written in the language's number format, with the word in
// the singular or plural the language asks for. Names that look like numbers stay as they are.
TEST_F(Lang, CountsTakeTheLanguagesNumbersAndSingular) {
    // Each count in a text picks its own form, as in "1,046 folders · 1 file placement". A comma
    // in the Korean text is read as grouping and written anew, so both 1046 and 1,046 become 1.046
    // in German. Zero takes the plural in German but the singular in French. The singular can
    // reach words further on: "items to their original names" becomes "item to its original name".
    // A user or file name such as 1046 is not a count and gets no grouping.
    const struct {
        const char* lang;
        const char* korean;
        const char* shown;
    } rows[] = {
        {"en", " · 충돌 1개", " · 1 conflict"},
        {"en", " · 충돌 2개", " · 2 conflicts"},
        {"en", "폴더 1,046개 · 파일 배치 1건 학습됨", "1,046 folders · 1 file placement learned"},
        {"en", "되돌리기 완료: 3개 · 오류 1개", "Undo complete: 3 done · 1 error"},
        {"en", "선택한 1개를 원래 이름으로 되돌리시겠습니까?", "Restore the 1 selected item to its original name?"},
        {"de", " · 충돌 1개", " · 1 Konflikt"},
        {"de", " · 충돌 0개", " · 0 Konflikte"},
        {"de", "전체 1046개 · 선택 1개", "Gesamt 1.046 · Ausgewählt 1"},
        {"de", "폴더 1,046개 · 파일 배치 2,000건 학습됨", "1.046 Ordner · 2.000 Dateiablagen gelernt"},
        {"fr", " · 충돌 0개", " · 0 conflit"},
        {"fr", " · 충돌 2개", " · 2 conflits"},
        {"es", " · 충돌 1개", " · 1 conflicto"},
        {"es", "분석 완료 · 추천 12개", "Análisis completado · 12 sugerencias"},
        {"ja", " · 충돌 1개", " · 競合 1 件"},
        {"ja", "폴더 1,046개 · 파일 배치 1건 학습됨", "フォルダー 1,046 件 · ファイル配置 1 件を学習済み"},
        {"de", "· 1046: 오류: 같은 이름 존재", "· 1046: Fehler: Name existiert bereits"},
        {"de", "사용자: 1046", "Benutzer: 1046"},
    };
    for (const auto& row : rows) {
        set_locale_for_tests(row.lang);
        EXPECT_EQ(T(row.korean), QString::fromUtf8(row.shown)) << row.lang << ": " << row.korean;
    }
    // French groups thousands with a blank.
    set_locale_for_tests("fr");
    // The kind of blank is left open, so the text is checked in pieces: "Total 1" and "046" must
    // be there, but not joined directly, by a comma or by a point.
    const QString french = T("전체 1046개 · 선택 1개");
    EXPECT_TRUE(french.startsWith("Total 1") && french.contains("046") && !french.contains("1046") &&
                !french.contains("1,046") && !french.contains("1.046"))
        << french.toStdString();
}

// Qt names its files with an underscore and a capital region, so zh-cn has to become zh_CN; codes
// without a region are used as they are.
TEST(QtTranslations, FileNames) {
    EXPECT_EQ(qt_translation_name("ko"), "qtbase_ko");
    EXPECT_EQ(qt_translation_name("de"), "qtbase_de");
    EXPECT_EQ(qt_translation_name("zh-cn"), "qtbase_zh_CN");
    EXPECT_EQ(qt_translation_name("zh-tw"), "qtbase_zh_TW");
}

// Runs once per process: decides the language from the override file and loads Qt's texts.
TEST(Install, DecidesOnceAndLoadsQtTexts) {
    ScopedHome home;
    // The file must be written before install runs, because install reads the language from it.
    // This also has to be the first install call in the process, since a later one changes
    // nothing.
    set_locale("de");
    install();
    EXPECT_EQ(LOCALE(), "de");
    EXPECT_EQ(T("시  작"), "Start");
    // This text belongs to Qt and not to the program's tables, so "Abbrechen" shows that Qt's own
    // German translation was loaded.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    set_locale("fr");
    // The file now says fr, yet the language stays de: a new choice takes effect only when the
    // program is started again.
    install();  // already decided
    EXPECT_EQ(LOCALE(), "de");
    // This test does not use the Lang fixture, so it puts Korean back itself for whatever runs
    // after it.
    set_locale_for_tests("ko");
}
