/*
 * Turns JSON files under the home folder into settings values and back, in two styles. The name
 * record and the task list become plain values on load and are built from nothing on save, while
 * the options and organizer files stay whole inside a SettingsObject, so members unknown here
 * survive a round trip. Loads go through read_object, which answers failure with an empty
 * optional, and saves through write_object, which makes the folder first. Nothing is cached
 * between calls, so a setter changes the object in memory and reaches the disk only with a later
 * save.
 */
#include "settings/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/desktop.h"
#include "platform/regular_file.h"
#include "settings/initials.h"

namespace kelvora {

using Json = nlohmann::ordered_json;

struct SettingsObject::Doc {
    // Must start as an object: a default Json is null, which would be saved as "null" and then
    // refused by read_object.
    Json value = Json::object();
};

namespace {

// Settings files are a few hundred bytes; anything far larger or deeper is not ours and
// must not exhaust memory or the stack (formatting recurses per level).
constexpr qint64 MAX_FILE_BYTES = 4 * 1024 * 1024;
constexpr int MAX_DEPTH = 64;

// Thrown from the parse callback to abandon the whole file. Returning false there would merely
// drop the deep value and let parsing go on.
struct TooDeep {};

std::string utf8(const QString& s) { return s.toStdString(); }
QString from_utf8(const std::string& s) { return QString::fromStdString(s); }

QString config_path(const char* file) { return QDir(CONFIG_DIR()).filePath(QString::fromLatin1(file)); }

// The file's top-level object; nothing when it is missing, unreadable, oversized, not
// JSON or not an object.
std::optional<Json> read_object(const QString& path) {
    const std::optional<QByteArray> read = read_regular_file(path, MAX_FILE_BYTES);
    if (!read) return std::nullopt;
    const QByteArray& bytes = *read;
    try {
        // The outermost object is reported at depth 0, so depth 64 still passes and 65 throws. The
        // catch below handles this like a syntax error, and an empty file ends there too.
        const Json::parser_callback_t limit_depth = [](int depth, Json::parse_event_t, Json&) {
            if (depth > MAX_DEPTH) throw TooDeep{};
            return true;
        };
        Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), limit_depth);
        if (!value.is_object()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

// Makes the folder with its missing parents. A folder that is already there counts as success.
bool make_config_dir(QString* error) {
    const QString dir = CONFIG_DIR();
#ifdef Q_OS_WIN
    // A path built from narrow text on Windows would go through the ANSI code page and could lose
    // a Korean user name, so the wide form is used. Elsewhere the bytes follow Qt's file name
    // encoding.
    const std::filesystem::path native(dir.toStdWString());
#else
    const std::filesystem::path native(QFile::encodeName(dir).toStdString());
#endif
    std::error_code ec;
    std::filesystem::create_directories(native, ec);
    // The error code decides, not the return value: create_directories also returns false when the
    // folder already existed.
    if (!ec) return true;
    if (error) *error = QDir::toNativeSeparators(dir) + QStringLiteral(": ") + QString::fromLocal8Bit(ec.message());
    return false;
}

// Same layout as Python's json.dump(..., ensure_ascii=False, indent=2), which earlier
// versions of these files were written with.
QByteArray format_object(const Json& object) {
    // With `replace`, a string that is not valid UTF-8 is written with U+FFFD in place of the bad
    // bytes; the default handler would throw out of the save.
    return QByteArray::fromStdString(object.dump(2, ' ', false, Json::error_handler_t::replace));
}

bool write_object(const QString& path, const Json& object, QString* error) {
    if (!make_config_dir(error)) return false;
    QSaveFile file(path);
    const QByteArray bytes = format_object(object);
    // The order matters: QSaveFile writes to a temporary file, and commit() puts it in place of
    // the old one. A failed open or a short write stops before commit(), and the temporary file is
    // then discarded with `file`.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

// Gives an empty text for a missing member, one of another type and a stored "", so callers cannot
// tell these apart. Where the difference matters, read_text is used instead.
QString text_member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? from_utf8(it->get_ref<const std::string&>()) : QString();
}

// Leaves `target` alone unless the member is a real JSON boolean, so the caller must fill in the
// default first. A stored 1 or "true" does not count.
void read_bool(const Json& object, const char* key, bool& target) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_boolean()) target = it->get<bool>();
}

// Like read_bool, keeps the caller's default when the member is missing or not text. A stored ""
// does replace the default.
void read_text(const Json& object, const char* key, QString& target) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_string()) target = from_utf8(it->get_ref<const std::string&>());
}

// The parser keeps non-negative whole numbers as unsigned and negative ones as signed, so both
// forms are handled. A number written as 10.0 is a floating one and gives nothing.
std::optional<std::int64_t> integer_member(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        // Checked before the cast, since a larger value would come out negative.
        if (v > std::uint64_t(INT64_MAX)) return std::nullopt;
        return std::int64_t(v);
    }
    return it->get<std::int64_t>();
}

// Keeps A-Z and a-z, drops other characters and upper-cases the rest: "o.s-j 1" gives "OSJ", "123"
// gives an empty text.
QString ascii_letters_upper(const QString& text) {
    QString out;
    for (const QChar c : text)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            out += c.toUpper();
    return out;
}

}  // namespace

// Gives the file functions access to the object inside a SettingsObject.
struct SettingsFiles {
    // doc_ is private, and the friend declaration in SettingsObject names this struct in the
    // kelvora namespace. Moved into the unnamed namespace above, it would be a different type
    // without access.
    static Json& json(SettingsObject& s) { return s.doc_->value; }
    static const Json& json(const SettingsObject& s) { return s.doc_->value; }

    // T must derive from SettingsObject and be default-constructible. The parsed object is moved
    // in whole, without picking out known members, which is what keeps the others for the next
    // save.
    template <typename T>
    static std::optional<T> load(const QString& path) {
        std::optional<Json> object = read_object(path);
        if (!object) return std::nullopt;
        T result;
        json(result) = std::move(*object);
        return result;
    }
};

QString CONFIG_DIR() { return QDir(home_folder()).filePath(QStringLiteral(".auto_organize")); }
QString RENAME_CONFIG_FILE() { return config_path("rename_config.json"); }
QString TASK_CONFIG_FILE() { return config_path("task_config.json"); }
QString OPTIONS_CONFIG_FILE() { return config_path("options_config.json"); }
QString CONFIG_FILE() { return config_path("config_v4.json"); }

// ---- name record

std::optional<NameConfig> load_rename_config() {
    const std::optional<Json> object = read_object(RENAME_CONFIG_FILE());
    if (!object) return std::nullopt;
    NameConfig config;
    config.korean_name = text_member(*object, "korean_name");
    if (config.korean_name.isEmpty()) return std::nullopt;
    config.initials_upper = text_member(*object, "initials_upper");
    config.initials_lower = text_member(*object, "initials_lower");
    config.initials_pref = text_member(*object, "initials_pref");
    return config;
}

std::optional<NameConfig> save_rename_config(const QString& korean_name,
                                             const std::optional<QString>& custom_initials, QString* error) {
    NameConfig config;
    config.korean_name = korean_name;
    // Blankness is tested before the letters are filtered. Typed "123" is not blank, so it gives
    // empty initials and does not fall back to the ones derived from the name.
    if (custom_initials && !custom_initials->trimmed().isEmpty())
        config.initials_upper = ascii_letters_upper(*custom_initials);
    else
        config.initials_upper = extract_initials_from_korean(korean_name);
    config.initials_lower = config.initials_upper.toLower();

    // Read before the write below, which replaces the file without merging. If the first
    // registration stored OSJ as initials_pref, a later change to KCS updates the upper and lower
    // initials but leaves initials_pref at OSJ.
    const std::optional<Json> existing = read_object(RENAME_CONFIG_FILE());
    const QString pref = existing ? text_member(*existing, "initials_pref") : QString();
    config.initials_pref = pref.isEmpty() ? config.initials_upper : pref;

    // ordered_json keeps the order of insertion, so these lines also fix the order of the members
    // in the file.
    Json object = Json::object();
    object["korean_name"] = utf8(config.korean_name);
    object["initials_upper"] = utf8(config.initials_upper);
    object["initials_lower"] = utf8(config.initials_lower);
    object["initials_pref"] = utf8(config.initials_pref);
    if (!write_object(RENAME_CONFIG_FILE(), object, error)) return std::nullopt;
    return config;
}

// ---- task list

QStringList load_task_config() {
    const std::optional<Json> object = read_object(TASK_CONFIG_FILE());
    QStringList tasks;
    if (!object) return tasks;
    const auto it = object->find("tasks");
    if (it == object->end() || !it->is_array()) return tasks;
    for (const Json& task : *it)
        if (task.is_string()) tasks << from_utf8(task.get_ref<const std::string&>());
    return tasks;
}

bool save_task_config(const QStringList& tasks, QString* error) {
    Json list = Json::array();
    for (const QString& task : tasks) list.push_back(utf8(task));
    Json object = Json::object();
    object["tasks"] = std::move(list);
    return write_object(TASK_CONFIG_FILE(), object, error);
}

// ---- kept objects

SettingsObject::SettingsObject() : doc_(std::make_unique<Doc>()) {}
// Copies the JSON itself, so a change to one object does not show in the other. Declaring the copy
// operations leaves the class without move operations, so returning or assigning a temporary
// copies as well and doc_ is not left null.
SettingsObject::SettingsObject(const SettingsObject& other) : doc_(std::make_unique<Doc>(*other.doc_)) {}
SettingsObject& SettingsObject::operator=(const SettingsObject& other) {
    if (this != &other) *doc_ = *other.doc_;
    return *this;
}
// Defined here because the unique_ptr needs the complete Doc to delete it, and the header only
// declares that type.
SettingsObject::~SettingsObject() = default;

bool SettingsObject::empty() const { return doc_->value.empty(); }

QStringList SettingsObject::keys() const {
    QStringList names;
    for (const auto& item : doc_->value.items()) names << from_utf8(item.key());
    return names;
}

bool SettingsObject::contains(const QString& key) const { return doc_->value.contains(utf8(key)); }

QString SettingsObject::text(const char* key) const { return text_member(doc_->value, key); }

// Overwrites a present member where it stands and appends a new one at the end. This relies on the
// value being an object, which the constructor and read_object both ensure.
void SettingsObject::set_text(const char* key, const QString& value) { doc_->value[key] = utf8(value); }

// ---- rename options

BatchOptions default_batch_options(const std::optional<NameConfig>& name, const QStringList& tasks) {
    BatchOptions options;
    // The upper-case initials can be empty when the typed ones held no Latin letters; the Korean
    // name then stands in.
    if (name) options.initials_choice = name->initials_upper.isEmpty() ? name->korean_name : name->initials_upper;
    if (!tasks.isEmpty()) options.task_choice = tasks.first();
    return options;
}

QString RenameOptions::last_folder() const { return text("last_folder"); }
void RenameOptions::set_last_folder(const QString& folder) { set_text("last_folder", folder); }

bool RenameOptions::has_batch() const {
    const auto it = doc().value.find("batch");
    return it != doc().value.end() && it->is_object();
}

// Starts from the defaults and lays the stored members over them one by one. A stored {"add_date":
// false} changes that option and leaves the other nine at their defaults.
BatchOptions RenameOptions::batch(const std::optional<NameConfig>& name, const QStringList& tasks) const {
    BatchOptions options = default_batch_options(name, tasks);
    const auto it = doc().value.find("batch");
    if (it == doc().value.end() || !it->is_object()) return options;
    const Json& stored = *it;
    read_bool(stored, "use_initials", options.use_initials);
    read_text(stored, "initials_choice", options.initials_choice);
    read_text(stored, "custom_text", options.custom_text);
    read_bool(stored, "bump_version", options.bump_version);
    read_bool(stored, "use_task", options.use_task);
    // Read into a local first so that a name no longer in the list cannot overwrite the default.
    // With tasks A and B, a stored C leaves A chosen.
    QString task;
    read_text(stored, "task_choice", task);
    if (tasks.contains(task)) options.task_choice = task;
    read_bool(stored, "add_date", options.add_date);
    read_text(stored, "date_format", options.date_format);
    read_bool(stored, "date_at_front", options.date_at_front);
    read_bool(stored, "use_content", options.use_content);
    return options;
}

// Builds the member anew, so unknown members inside `batch` are dropped, unlike unknown ones at
// the top level. An option added to BatchOptions must be added both here and in batch().
void RenameOptions::set_batch(const BatchOptions& options) {
    Json stored = Json::object();
    stored["use_initials"] = options.use_initials;
    stored["initials_choice"] = utf8(options.initials_choice);
    stored["custom_text"] = utf8(options.custom_text);
    stored["bump_version"] = options.bump_version;
    stored["use_task"] = options.use_task;
    stored["task_choice"] = utf8(options.task_choice);
    stored["add_date"] = options.add_date;
    stored["date_format"] = utf8(options.date_format);
    stored["date_at_front"] = options.date_at_front;
    stored["use_content"] = options.use_content;
    doc().value["batch"] = std::move(stored);
}

// Does nothing when there is no such member. The file keeps its `batch` until the options are
// saved.
void RenameOptions::remove_batch() { doc().value.erase("batch"); }

RenameOptions load_options_config() {
    return SettingsFiles::load<RenameOptions>(OPTIONS_CONFIG_FILE()).value_or(RenameOptions());
}

bool save_options_config(const RenameOptions& options, QString* error) {
    return write_object(OPTIONS_CONFIG_FILE(), SettingsFiles::json(options), error);
}

// ---- organizer settings

QString OrganizerConfig::desktop_path() const { return text("desktop_path"); }
void OrganizerConfig::set_desktop_path(const QString& path) { set_text("desktop_path", path); }
QString OrganizerConfig::source_folder() const { return text("source_folder"); }
void OrganizerConfig::set_source_folder(const QString& path) { set_text("source_folder", path); }

int OrganizerConfig::max_results() const {
    const std::optional<std::int64_t> count = integer_member(doc().value, "max_results");
    // The upper bound is tested on the 64-bit value, before it is narrowed to int: 3000000000
    // gives 10, as do 0 and -3.
    return count && *count >= 1 && *count <= INT_MAX ? int(*count) : 10;
}

void OrganizerConfig::set_max_results(int count) { doc().value["max_results"] = count; }

std::optional<OrganizerConfig> load_config() { return SettingsFiles::load<OrganizerConfig>(CONFIG_FILE()); }

bool save_config(const OrganizerConfig& settings, QString* error) {
    return write_object(CONFIG_FILE(), SettingsFiles::json(settings), error);
}

OrganizerConfig default_config() {
    OrganizerConfig settings;
    settings.set_desktop_path(detect_desktop());
    settings.set_source_folder(QCoreApplication::applicationDirPath());
    settings.set_max_results(10);
    return settings;
}

// ---- display form

QString to_win_path(const QString& path) {
    static const QString wsl_prefix = QStringLiteral("/mnt/");
    // The copy is needed because replace() changes the string it is called on.
    if (!path.startsWith(wsl_prefix)) return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString rest = path.mid(wsl_prefix.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    // For /mnt/c/Users/kim, `rest` is "c/Users/kim" and the slash is at 1, so the drive is "C:\"
    // and "Users\kim" follows. For /mnt/d there is no slash, and the drive alone is the answer.
    const QString drive = (slash < 0 ? rest : rest.left(slash)).toUpper() + QStringLiteral(":\\");
    if (slash < 0) return drive;
    return drive + rest.mid(slash + 1).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

}  // namespace kelvora
