#pragma once
// The four settings files in ".auto_organize" under the user's home folder: the name
// record, the task list, the rename options and the organizer settings.
//
// Files are UTF-8 JSON objects, pretty-printed with a two-blank indent and non-ASCII text
// written as is. Every load reads the file anew; a file that is missing, unreadable, not
// JSON or not an object gives the defaults, and so does a member of the wrong type. Every
// save replaces the whole file atomically (a failed write leaves the old file intact) and
// creates the folder when needed. Call these on the interface thread only.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kelvora {

// Full paths, computed from the home folder at each call.
QString CONFIG_DIR();
QString RENAME_CONFIG_FILE();   // "rename_config.json"
QString TASK_CONFIG_FILE();     // "task_config.json"
QString OPTIONS_CONFIG_FILE();  // "options_config.json"
QString CONFIG_FILE();          // "config_v4.json"

// The registered user: "rename_config.json", written from scratch (other keys dropped).
struct NameConfig {
    QString korean_name;
    QString initials_upper;
    QString initials_lower;
    QString initials_pref;  // kept across re-registrations; read by no window
    bool operator==(const NameConfig&) const = default;
};

// The registered name, or nothing when the file gives no non-empty `korean_name`.
// Other members that are missing or not text read as empty.
std::optional<NameConfig> load_rename_config();

// Writes the record for korean_name (stored as given) and returns it. Initials: typed
// ones that are not blank, reduced to A-Z/a-z and upper-cased (possibly to nothing),
// otherwise extract_initials_from_korean(korean_name). `initials_pref` is kept from the
// existing file when it holds one. On failure returns nothing and sets *error to the
// reason (the file is unchanged).
std::optional<NameConfig> save_rename_config(const QString& korean_name,
                                             const std::optional<QString>& custom_initials,
                                             QString* error = nullptr);

// "task_config.json": {"tasks": [...]}, written from scratch. Loading gives the text
// elements in stored order (others skipped); empty when the file or member is unusable.
QStringList load_task_config();
// False with *error on failure.
bool save_task_config(const QStringList& tasks, QString* error = nullptr);

// A settings file's top-level object, kept whole: members the program does not know stay
// in place and in their order when it is saved again; members set for the first time go
// last. The derived classes give typed access to the members they know.
class SettingsObject {
public:
    SettingsObject();
    SettingsObject(const SettingsObject& other);
    SettingsObject& operator=(const SettingsObject& other);
    ~SettingsObject();

    bool empty() const;
    QStringList keys() const;  // member names in file order
    bool contains(const QString& key) const;

protected:
    struct Doc;  // the JSON object itself
    const Doc& doc() const { return *doc_; }
    Doc& doc() { return *doc_; }

    // Empty when missing or not text.
    QString text(const char* key) const;
    void set_text(const char* key, const QString& value);

private:
    std::unique_ptr<Doc> doc_;
    friend struct SettingsFiles;
};

// The batch rename window's ten options, as stored under `batch` in "options_config.json"
// (in this order).
struct BatchOptions {
    bool use_initials = false;
    QString initials_choice;  // "__CUSTOM__" stands for custom_text
    QString custom_text;      // as typed
    bool bump_version = false;
    bool use_task = false;
    QString task_choice;
    bool add_date = true;
    QString date_format = QStringLiteral("YYMMDD");
    bool date_at_front = false;
    bool use_content = false;
    bool operator==(const BatchOptions&) const = default;
};

inline const QString CUSTOM_INITIALS_CHOICE = QStringLiteral("__CUSTOM__");

// Defaults of the batch options: initials_choice = the record's upper-case initials, else
// its Korean name (empty without a record); task_choice = the first task, or empty.
BatchOptions default_batch_options(const std::optional<NameConfig>& name, const QStringList& tasks);

// "options_config.json": `last_folder` and `batch`, both optional, plus anything else found.
class RenameOptions : public SettingsObject {
public:
    // Empty when missing or not text.
    QString last_folder() const;
    void set_last_folder(const QString& folder);

    bool has_batch() const;
    // The stored batch options; a member that is missing or of the wrong type takes its
    // default. A stored task_choice that is not in `tasks` becomes the first task (empty
    // when the list is empty); a stored initials_choice is used unchanged.
    BatchOptions batch(const std::optional<NameConfig>& name, const QStringList& tasks) const;
    // Replaces the whole `batch` member (in place when present, else last).
    void set_batch(const BatchOptions& options);
    void remove_batch();
};

// The whole object; empty when the file is unusable.
RenameOptions load_options_config();
// Callers ignore failures here (the window goes on with its values in memory); the result
// and *error are there for those that want them.
bool save_options_config(const RenameOptions& options, QString* error = nullptr);

// "config_v4.json": the organizer settings plus anything else found.
class OrganizerConfig : public SettingsObject {
public:
    // Empty when missing or not text.
    QString desktop_path() const;
    void set_desktop_path(const QString& path);
    QString source_folder() const;
    void set_source_folder(const QString& path);
    // 10 when missing, not a whole number or below 1.
    int max_results() const;
    void set_max_results(int count);
};

// The organizer settings, or nothing when the file is unusable. A file holding "{}" gives
// an empty object (callers then start from default_config()).
std::optional<OrganizerConfig> load_config();
// False with *error on failure.
bool save_config(const OrganizerConfig& settings, QString* error = nullptr);
// Fresh settings: the detected desktop, the program's folder and 10. Writes nothing.
OrganizerConfig default_config();

// A path in Windows display form: /mnt/c/Users/kim -> C:\Users\kim, /mnt/d -> D:\, any
// other path with every '/' turned into '\'.
QString to_win_path(const QString& path);

}  // namespace kelvora
