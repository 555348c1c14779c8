#pragma once
// What a file or folder name may hold: the characters Windows refuses in names (checked as
// the user types a name that goes into file names), and every reason why a composed name
// cannot become an entry's new name.

#include <QString>
#include <QStringView>

namespace kelvora {

// The characters Windows refuses in any file name.
inline constexpr QStringView FORBIDDEN_NAME_CHARS = u"\\/:*?\"<>|";
bool has_forbidden_name_char(QStringView text);
QString without_forbidden_name_chars(QStringView text);
// Shown when typed text loses such characters, or a typed name holding them is refused.
inline const QString FORBIDDEN_CHARS_MESSAGE =
    QStringLiteral("파일 이름에 쓸 수 없는 문자는 넣을 수 없습니다:  \\ / : * ? \" < > |");

// How the file system of the target folder treats names.
struct NameRules {
    bool windows = false;    // Windows refusals: characters, control characters, trailing dot
                             // or blank, reserved device names, paths over 259 characters
    bool fold_case = false;  // names that differ only in letter case name the same entry
    // The rules of the platform the program runs on.
    static NameRules native();
};

// Why `name` cannot be the new name of an entry of `folder`, as a short text for the
// preview; empty when it can. Whatever the platform: a path separator ("/" or "\"), ".",
// "..", an empty name or a NUL character.
QString name_problem(const QString& name, const QString& folder, const NameRules& rules = NameRules::native());

// The form under which two names count as the same entry.
QString name_key(const QString& name, const NameRules& rules = NameRules::native());

// Reasons, shown after "오류: " when a rename is refused.
inline const QString PROBLEM_SEPARATOR = QStringLiteral("이름에 경로 구분 문자(/ \\)가 있음");
inline const QString PROBLEM_INVALID_NAME = QStringLiteral("쓸 수 없는 이름");
inline const QString PROBLEM_FORBIDDEN_CHAR = QStringLiteral("이름에 쓸 수 없는 문자(: * ? \" < > |)가 있음");
inline const QString PROBLEM_CONTROL_CHAR = QStringLiteral("이름에 제어 문자가 있음");
inline const QString PROBLEM_TRAILING = QStringLiteral("이름이 마침표나 공백으로 끝남");
inline const QString PROBLEM_RESERVED = QStringLiteral("Windows 예약 이름(CON, NUL, COM1 등)");
inline const QString PROBLEM_PATH_TOO_LONG = QStringLiteral("전체 경로가 259자를 넘음");
inline const QString PROBLEM_NAME_TOO_LONG = QStringLiteral("이름이 너무 김");

}  // namespace kelvora
