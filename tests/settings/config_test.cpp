/*
 * Exercises the load and save functions for four JSON settings files: the name record, the task
 * list, the rename options and the organizer settings. The tests point the home folder at a
 * temporary place with ScopedHome, plant raw bytes with store(), and compare results as values or,
 * through stored(), byte for byte. The byte comparisons pin member order, two-space indentation
 * and the missing final newline. Later tests expect loads of damaged, missing or blocked files to
 * fall back to defaults, and failed saves to leave the disk as it was. A ScopedHome has to exist
 * before a path is asked for, because paths are worked out at each call.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "platform/desktop.h"
#include "settings/config.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;
using testing_support::ScopedHome;

namespace {

// Worked out anew at each call: a cached path would still point into the home of an earlier test
// or table row.
QString settingsPath(const char* file) { return QDir(CONFIG_DIR()).filePath(QString::fromLatin1(file)); }

// Raw bytes, not parsed JSON, so a change in key order, escaping or indentation shows up.
QByteArray stored(const char* file) { return readFile(settingsPath(file)); }

// Spells the folder name out instead of asking CONFIG_DIR(), so the planted input does not depend
// on the code being tested. Tests call this on a fresh home, so write() has to create the folder
// as well.
void store(ScopedHome& home, const char* file, const QByteArray& bytes) {
    home.dir().write(QStringLiteral(".auto_organize/") + QString::fromLatin1(file), bytes);
}

// The damage, folder and FIFO tests loop over this list; a further settings file is covered by
// them once it is added here.
constexpr const char* ALL_FILES[] = {"rename_config.json", "task_config.json", "options_config.json",
                                     "config_v4.json"};

}  // namespace

TEST(SettingsPaths, FollowTheHomeFolderAtEachCall) {
    ScopedHome home;
    EXPECT_EQ(CONFIG_DIR(), home.path(".auto_organize"));
    EXPECT_EQ(RENAME_CONFIG_FILE(), home.path(".auto_organize/rename_config.json"));
    EXPECT_EQ(TASK_CONFIG_FILE(), home.path(".auto_organize/task_config.json"));
    EXPECT_EQ(OPTIONS_CONFIG_FILE(), home.path(".auto_organize/options_config.json"));
    EXPECT_EQ(CONFIG_FILE(), home.path(".auto_organize/config_v4.json"));
    // The second home takes over while the first is still alive. A path remembered from the calls
    // above would fail the next check.
    ScopedHome other;
    EXPECT_EQ(CONFIG_DIR(), other.path(".auto_organize"));
}

// ---- name record

TEST(RenameConfig, FirstSaveCreatesTheFolderAndWritesKoreanAsIs) {
    ScopedHome home;
    EXPECT_FALSE(load_rename_config());
    // With no typed initials they are derived from the name: 오, 세, 진 give O, S, J. There is no
    // earlier record, so the preference takes the upper-case form.
    const std::optional<NameConfig> saved = save_rename_config("오세진", std::nullopt);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (NameConfig{"오세진", "OSJ", "osj", "OSJ"}));
    EXPECT_EQ(stored("rename_config.json"), QByteArray(R"({
  "korean_name": "오세진",
  "initials_upper": "OSJ",
  "initials_lower": "osj",
  "initials_pref": "OSJ"
})"));
    EXPECT_EQ(load_rename_config(), saved);
}

TEST(RenameConfig, RewriteKeepsPreferenceAndDropsOtherKeys) {
    ScopedHome home;
    // The old record mixes a key to be kept (initials_pref), one to be replaced (korean_name) and
    // one unknown to the record (memo).
    store(home, "rename_config.json", R"({"memo": "x", "initials_pref": "OSJ", "korean_name": "오세진"})");
    const std::optional<NameConfig> saved = save_rename_config("김철수", std::nullopt);
    ASSERT_TRUE(saved);
    // The preference stays OSJ although the new name derives KCHS: an existing choice wins over
    // the fresh initials. Memo is gone, and the members are back in their fixed order.
    EXPECT_EQ(stored("rename_config.json"), QByteArray(R"({
  "korean_name": "김철수",
  "initials_upper": "KCHS",
  "initials_lower": "kchs",
  "initials_pref": "OSJ"
})"));
}

TEST(RenameConfig, TypedInitials) {
    const struct {
        // Optional, so that a null string and no value at all can both be passed; both must lead
        // to derived initials.
        std::optional<QString> typed;
        const char* upper;
        const char* lower;
    } rows[] = {
        {QStringLiteral("o.s-j"), "OSJ", "osj"},
        {QStringLiteral("O.S.J."), "OSJ", "osj"},
        {QStringLiteral("김씨"), "", ""},    // no ASCII letter: stored empty, not derived
        {QStringLiteral(" \t"), "KCHS", "kchs"},  // blank counts as not typed
        {QString(), "KCHS", "kchs"},
        {std::nullopt, "KCHS", "kchs"},
        {QStringLiteral("Ａb"), "B", "b"},   // a full-width letter is not ASCII
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed.value_or("(none)").toStdString());
        // A new home for each row keeps the record saved by the previous row from being picked up
        // as an existing one.
        ScopedHome home;
        const std::optional<NameConfig> saved = save_rename_config("김철수", row.typed);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->initials_upper, QString::fromUtf8(row.upper));
        EXPECT_EQ(saved->initials_lower, QString::fromUtf8(row.lower));
        EXPECT_EQ(load_rename_config(), saved);
    }
}

TEST(RenameConfig, RecordNeedsANonEmptyName) {
    ScopedHome home;
    // Without a name the whole record counts as absent, even though the initials are usable.
    store(home, "rename_config.json", R"({"korean_name": "", "initials_upper": "OSJ"})");
    EXPECT_FALSE(load_rename_config());
    // A number and a null read as empty text. Loading does not derive the initials from the name;
    // that happens on saving.
    store(home, "rename_config.json", R"({"korean_name": "오세진", "initials_upper": 7, "initials_lower": null})");
    EXPECT_EQ(load_rename_config(), (NameConfig{"오세진", "", "", ""}));
}

// ---- task list

TEST(TaskConfig, WritesTheListFromScratch) {
    ScopedHome home;
    EXPECT_TRUE(load_task_config().isEmpty());
    // Saving replaces the file instead of merging into it: both "other" and the old task must
    // disappear.
    store(home, "task_config.json", R"({"other": 1, "tasks": ["old"]})");
    ASSERT_TRUE(save_task_config({"2026 예산", "Kelvora \"X\""}));
    EXPECT_EQ(stored("task_config.json"), QByteArray(R"({
  "tasks": [
    "2026 예산",
    "Kelvora \"X\""
  ]
})"));
    EXPECT_EQ(load_task_config(), QStringList({"2026 예산", "Kelvora \"X\""}));
    // An empty list still writes the key, with its brackets on one line.
    ASSERT_TRUE(save_task_config({}));
    EXPECT_EQ(stored("task_config.json"), QByteArray("{\n  \"tasks\": []\n}"));
}

TEST(TaskConfig, SkipsElementsThatAreNotText) {
    ScopedHome home;
    // Unusable elements are dropped one by one and the rest keep their order; one bad entry does
    // not cost the user the whole list.
    store(home, "task_config.json", R"({"tasks": [1, "과제A", null, ["x"], "과제B"]})");
    EXPECT_EQ(load_task_config(), QStringList({"과제A", "과제B"}));
}

// ---- rename options

TEST(OptionsConfig, RewriteKeepsEveryMemberAndItsLayout) {
    ScopedHome home;
    // As an earlier version wrote it; loading and saving must give the same bytes.
    const QByteArray text = R"({
  "batch": {
    "use_initials": true,
    "future": {}
  },
  "memo": "탭\t제어\u0001 \"인용\" \\ /",
  "numbers": [
    1.5,
    -3,
    18446744073709551615,
    0.0001
  ],
  "nested": {
    "empty": [],
    "none": null,
    "deep": [
      [
        {}
      ]
    ]
  },
  "last_folder": "C:\\Users\\kim\\바탕 화면"
})";
    // The text gathers what a JSON round trip easily alters: key order, empty containers, escaped
    // control characters, an unescaped slash, and 18446744073709551615, which is above the signed
    // 64-bit range and would be rounded as a double.
    store(home, "options_config.json", text);
    ASSERT_TRUE(save_options_config(load_options_config()));
    EXPECT_EQ(stored("options_config.json"), text);
}

TEST(OptionsConfig, BatchIsWrittenAfterLastFolder) {
    ScopedHome home;
    RenameOptions options = load_options_config();
    EXPECT_TRUE(options.empty());
    options.set_last_folder("D:\\업무");
    ASSERT_TRUE(save_options_config(options));

    // Read back from disk, so the batch is appended to members that came from the file and not to
    // those still in memory.
    options = load_options_config();
    BatchOptions batch;
    batch.use_initials = true;
    batch.initials_choice = CUSTOM_INITIALS_CHOICE;
    // The blanks at both ends must survive; custom text is stored as typed.
    batch.custom_text = " 오세진 ";
    batch.task_choice = "과제";
    batch.date_format = "YY년M월D일";
    // Writes all ten members, including those left at their defaults here, such as add_date, which
    // comes out as true.
    options.set_batch(batch);
    ASSERT_TRUE(save_options_config(options));
    EXPECT_EQ(stored("options_config.json"), QByteArray(R"({
  "last_folder": "D:\\업무",
  "batch": {
    "use_initials": true,
    "initials_choice": "__CUSTOM__",
    "custom_text": " 오세진 ",
    "bump_version": false,
    "use_task": false,
    "task_choice": "과제",
    "add_date": true,
    "date_format": "YY년M월D일",
    "date_at_front": false,
    "use_content": false
  }
})"));
}

TEST(OptionsConfig, ChangingOneMemberKeepsTheOrderResettingMovesBatchLast) {
    ScopedHome home;
    // Batch stands first and holds a single member, so both a reordering and a filling-up with
    // defaults would be noticed.
    store(home, "options_config.json", R"({"batch": {"add_date": false}, "last_folder": "a", "x": 1})");
    RenameOptions options = load_options_config();
    EXPECT_EQ(options.keys(), QStringList({"batch", "last_folder", "x"}));
    // Replaces the value in place. The partial batch goes back untouched, without the nine members
    // it lacks.
    options.set_last_folder("b");
    ASSERT_TRUE(save_options_config(options));
    EXPECT_EQ(stored("options_config.json"), QByteArray(R"({
  "batch": {
    "add_date": false
  },
  "last_folder": "b",
  "x": 1
})"));

    // "옵션 초기화": remove, save, then store the defaults again.
    options = load_options_config();
    options.remove_batch();
    ASSERT_TRUE(save_options_config(options));
    // Confirms that the removal reached the disk before the defaults are stored again.
    EXPECT_EQ(load_options_config().keys(), QStringList({"last_folder", "x"}));
    options = load_options_config();
    // Since the key no longer exists, it is added at the end, after x. Setting it without removing
    // it first would have kept its old place.
    options.set_batch(default_batch_options(std::nullopt, {}));
    ASSERT_TRUE(save_options_config(options));
    EXPECT_EQ(load_options_config().keys(), QStringList({"last_folder", "x", "batch"}));
}

TEST(OptionsConfig, BatchOptionsTakeDefaultsForMissingOrMistypedMembers) {
    const NameConfig kim{"김철수", "KCHS", "kchs", "KCHS"};
    // A record whose initials are all empty, as saving "김씨" as typed initials produces.
    const NameConfig noInitials{"김철수", "", "", ""};
    const QStringList tasks{"과제A", "과제B"};

    RenameOptions none;
    BatchOptions expected;
    // The defaults depend on the arguments: the initials come from the record and the task is the
    // first in the list.
    expected.initials_choice = "KCHS";
    expected.task_choice = "과제A";
    EXPECT_FALSE(none.has_batch());
    EXPECT_EQ(none.batch(kim, tasks), expected);
    // With no initials to offer, the choice falls back to the name itself.
    EXPECT_EQ(none.batch(noInitials, {}).initials_choice, "김철수");
    EXPECT_EQ(none.batch(std::nullopt, {}), BatchOptions());

    ScopedHome home;
    // Mistyped members are not converted: 1 is not true, "yes" is not true, and 5 is not text.
    // They take their defaults while their well-typed neighbours are still used.
    store(home, "options_config.json", R"({"batch": {
        "use_initials": 1, "initials_choice": "옛값", "custom_text": 5, "bump_version": true,
        "use_task": "yes", "task_choice": "과제B", "add_date": false, "date_format": null,
        "date_at_front": true, "use_content": true}})");
    const RenameOptions options = load_options_config();
    ASSERT_TRUE(options.has_batch());
    // Members not set below are the mistyped ones: use_initials, custom_text, use_task and
    // date_format stay at their defaults.
    BatchOptions mixed;
    mixed.initials_choice = "옛값";  // used as stored, even when no longer offered
    mixed.bump_version = true;
    mixed.task_choice = "과제B";
    mixed.add_date = false;
    mixed.date_at_front = true;
    mixed.use_content = true;
    EXPECT_EQ(options.batch(kim, tasks), mixed);
    // A task that is gone gives the first one, or nothing with an empty list.
    EXPECT_EQ(options.batch(kim, {"과제C"}).task_choice, "과제C");
    EXPECT_EQ(options.batch(kim, {}).task_choice, "");

    // A batch that is no object counts as none, so the result equals that of empty options.
    store(home, "options_config.json", R"({"batch": [true]})");
    EXPECT_FALSE(load_options_config().has_batch());
    EXPECT_EQ(load_options_config().batch(kim, tasks), expected);
}

// ---- organizer settings

TEST(OrganizerConfig, DefaultsInOrder) {
    ScopedHome home;
    const OrganizerConfig fresh = default_config();
    // This order is also the order in the saved file, so it is part of the format.
    EXPECT_EQ(fresh.keys(), QStringList({"desktop_path", "source_folder", "max_results"}));
    EXPECT_EQ(fresh.desktop_path(), detect_desktop());
    EXPECT_EQ(fresh.source_folder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(fresh.max_results(), 10);
    EXPECT_FALSE(QFileInfo::exists(CONFIG_DIR()));  // writes nothing
}

TEST(OrganizerConfig, MembersAddedLaterComeLastAndUnknownOnesStay) {
    ScopedHome home;
    // The two folder members are missing and an unknown one is present, as in a file written with
    // a different set of members.
    store(home, "config_v4.json", R"({"max_results": 20, "theme": "다크"})");
    std::optional<OrganizerConfig> settings = load_config();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->max_results(), 20);
    // New members are appended in the order they are set, so desktop_path lands after theme and
    // before source_folder.
    settings->set_desktop_path("C:/Users/김/Desktop");
    settings->set_source_folder("C:/Users/김/Desktop");
    ASSERT_TRUE(save_config(*settings));
    EXPECT_EQ(stored("config_v4.json"), QByteArray(R"({
  "max_results": 20,
  "theme": "다크",
  "desktop_path": "C:/Users/김/Desktop",
  "source_folder": "C:/Users/김/Desktop"
})"));
    // An existing member changes its value without moving, so max_results stays first.
    settings->set_max_results(5);
    ASSERT_TRUE(save_config(*settings));
    EXPECT_EQ(load_config()->keys(), QStringList({"max_results", "theme", "desktop_path", "source_folder"}));
    EXPECT_EQ(load_config()->max_results(), 5);
}

TEST(OrganizerConfig, EmptyObjectIsReadAsEmpty) {
    ScopedHome home;
    // An empty object is a valid file and differs from a missing one, for which load_config()
    // gives no value at all.
    store(home, "config_v4.json", "{}");
    const std::optional<OrganizerConfig> settings = load_config();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->empty());
}

TEST(OrganizerConfig, MistypedMembersReadAsDefaults) {
    // Only a positive whole number that fits an int is taken. 20.0 is refused for its form, and
    // 9999999999 because it exceeds 2147483647; neither is rounded or clamped.
    const struct {
        const char* json;
        int max;
    } rows[] = {
        {R"({"max_results": "20"})", 10},   {R"({"max_results": 20.0})", 10}, {R"({"max_results": true})", 10},
        {R"({"max_results": 0})", 10},      {R"({"max_results": -5})", 10},   {R"({"max_results": 9999999999})", 10},
        {R"({"max_results": 20})", 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        ScopedHome home;
        store(home, "config_v4.json", row.json);
        // The file as a whole still loads; just the one member falls back to 10.
        ASSERT_TRUE(load_config());
        EXPECT_EQ(load_config()->max_results(), row.max);
    }
    ScopedHome home;
    // Mistyped folders read as empty text, not as the detected desktop or the program folder that
    // default_config() fills in.
    store(home, "config_v4.json", R"({"desktop_path": 1, "source_folder": ["C:/"]})");
    EXPECT_EQ(load_config()->desktop_path(), "");
    EXPECT_EQ(load_config()->source_folder(), "");
}

// ---- damaged files

TEST(SettingsFiles, DamagedFilesGiveDefaults) {
    // Balanced and well formed, but 100000 levels deep: a parser that recurses without a limit
    // could run out of stack here.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const struct {
        const char* label;
        // A byte array and not a C string, because the binary row starts with a zero byte and
        // needs its length of 4 given.
        QByteArray bytes;
    } rows[] = {
        {"empty", ""},
        {"not JSON", "korean_name=오세진"},
        {"truncated", "{\"korean_name\": \"오세"},
        {"array", R"(["korean_name", "오세진"])"},
        {"string", R"("오세진")"},
        {"null", "null"},
        {"number", "10"},
        {"trailing garbage", R"({"korean_name": "오세진"} x)"},
        {"invalid UTF-8", "{\"korean_name\": \"\xff\xfe\"}"},
        {"NaN", R"({"max_results": NaN, "tasks": [NaN]})"},
        {"deep nesting", "{\"x\": " + deep + "}"},
        {"binary", QByteArray("\0\1\2\3", 4)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ScopedHome home;
        // The same bytes go into all four files, so one row tries every loader.
        for (const char* file : ALL_FILES) store(home, file, row.bytes);
        EXPECT_FALSE(load_rename_config());
        EXPECT_TRUE(load_task_config().isEmpty());
        EXPECT_TRUE(load_options_config().empty());
        EXPECT_FALSE(load_config());
    }
}

TEST(SettingsFiles, MissingOrUnreadableFilesGiveDefaults) {
    ScopedHome home;
    EXPECT_FALSE(load_rename_config());
    EXPECT_TRUE(load_task_config().isEmpty());
    EXPECT_TRUE(load_options_config().empty());
    EXPECT_FALSE(load_config());
    // Now the names exist, but as folders: a check for existence alone would pass and the reading
    // would then fail.
    for (const char* file : ALL_FILES) home.dir().mkdir(QStringLiteral(".auto_organize/") + file);
    EXPECT_FALSE(load_rename_config());
    EXPECT_TRUE(load_task_config().isEmpty());
    EXPECT_TRUE(load_options_config().empty());
    EXPECT_FALSE(load_config());
}

TEST(SettingsFiles, ByteOrderMarkIsAccepted) {
    ScopedHome home;
    // The three bytes are the UTF-8 byte order mark. The brace also ends the last hex escape,
    // since it is no hex digit.
    store(home, "rename_config.json", "\xEF\xBB\xBF{\"korean_name\": \"오세진\"}");
    ASSERT_TRUE(load_rename_config());
    EXPECT_EQ(load_rename_config()->korean_name, "오세진");
}

TEST(SettingsFiles, WriteFailuresAreReportedAndChangeNothing) {
    ScopedHome home;
    // A plain file where the settings folder belongs.
    home.dir().write(".auto_organize", "not a folder");
    QString error;
    EXPECT_FALSE(save_rename_config("오세진", std::nullopt, &error));
    // The message has to name the path in the way, so that the user can find it.
    EXPECT_TRUE(error.contains(".auto_organize")) << error.toStdString();
    // Cleared between calls; otherwise a leftover message would satisfy the next check.
    error.clear();
    EXPECT_FALSE(save_task_config({"과제"}, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(save_config(default_config(), &error));
    EXPECT_FALSE(error.isEmpty());
    // Called without an error string, which must be allowed.
    EXPECT_FALSE(save_options_config(RenameOptions()));
    EXPECT_EQ(readFile(home.path(".auto_organize")), "not a folder");
    EXPECT_FALSE(load_rename_config());
}

TEST(SettingsFiles, FileThatIsAFolderIsNotReplaced) {
    ScopedHome home;
    const QString folder = home.dir().mkdir(".auto_organize/rename_config.json");
    // A file inside shows whether a failed save removed or emptied the folder.
    home.dir().write(".auto_organize/rename_config.json/keep.txt", "x");
    QString error;
    EXPECT_FALSE(save_rename_config("오세진", std::nullopt, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(readFile(folder + "/keep.txt"), "x");
}

// A leading /mnt/ and one letter become an upper-case drive, and a bare drive gets its backslash:
// /mnt/d gives D:\. The match needs the whole component, so /mntx/c just has its slashes turned.
TEST(ToWinPath, DisplayForm) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"/mnt/c/Users/kim", "C:\\Users\\kim"},
        {"/mnt/d", "D:\\"},
        {"/mnt/d/", "D:\\"},
        {"/mnt/e/자료/2026", "E:\\자료\\2026"},
        {"C:/Users/kim/Desktop", "C:\\Users\\kim\\Desktop"},
        {"C:\\Users\\kim", "C:\\Users\\kim"},
        {"/home/kim", "\\home\\kim"},
        {"/mntx/c", "\\mntx\\c"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(to_win_path(QString::fromUtf8(row.in)), QString::fromUtf8(row.out));
    }
}

// Opening a FIFO for reading normally blocks until a writer appears, so a loader that simply opens
// the path would hang.
TEST(SettingsFiles, AFifoInPlaceOfAFileCountsAsMissing) {
    for (const char* file : ALL_FILES) {
        SCOPED_TRACE(file);
        ScopedHome home;
        // The FIFO cannot be created before its folder exists.
        home.dir().mkdir(".auto_organize");
        if (!testing_support::makeFifo(settingsPath(file))) GTEST_SKIP() << "no FIFOs here";
        bool defaults = false, saved = false;
        EXPECT_TRUE(testing_support::finishesDespiteFifo(
            [&] {
                // Loading comes before saving, because the save replaces the FIFO with a regular
                // file and later loads would no longer meet it.
                defaults = !load_rename_config() && load_task_config().isEmpty() && load_options_config().empty() &&
                           !load_config();
                // Saving puts a file in its place.
                saved = save_rename_config("홍길동", std::nullopt) && save_task_config({"과제"}) &&
                        save_options_config(RenameOptions()) && save_config(default_config());
            },
            settingsPath(file)));
        EXPECT_TRUE(defaults);
        EXPECT_TRUE(saved);
        // Holds in each round, whether the FIFO stood in for the task file or for one of the
        // others.
        EXPECT_EQ(load_task_config(), QStringList{"과제"});
    }
}
