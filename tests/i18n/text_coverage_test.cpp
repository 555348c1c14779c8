// Every Korean text that the program hands to the translation helpers must have a
// translation: a key of the tables or a phrase pattern. The texts are collected from the
// sources, so a window added or changed later is checked without touching this test.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include "i18n/translate.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

// A runtime part of a text (a name, a path, a system message) in the collected samples.
const QString RUNTIME = QStringLiteral("7");

bool has_hangul(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) return true;
    return false;
}

// Blanks out comments, keeping string and character literals and every offset.
QString strip_comments(const QString& src) {
    QString out = src;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c == '"' || c == '\'') {
            for (++i; i < out.size() && out[i] != c; ++i)
                if (out[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const qsizetype end = out.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
            --i;
        }
    }
    return out;
}

// Walks the code from `from`, stepping over string and character literals, and calls
// visit(position, bracket depth) for every other character; the depth counts the brackets
// opened since `from`, a closing one already taken off. A visit returning true ends the walk.
template <typename Visit>
void walk_code(const QString& s, qsizetype from, Visit visit) {
    int depth = 0;
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == '"' || c == '\'') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\') ++i;
            continue;
        }
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') --depth;
        if (visit(i, depth)) return;
    }
}

// The position after the bracket that closes the one at `open`, or -1.
qsizetype close_of(const QString& s, qsizetype open) {
    qsizetype end = -1;
    walk_code(s, open, [&](qsizetype i, int depth) {
        if (depth == 0) end = i + 1;
        return depth == 0;
    });
    return end;
}

// Splits at the separator outside brackets and literals.
QStringList split_top(const QString& s, QChar sep) {
    QStringList parts;
    qsizetype start = 0;
    walk_code(s, 0, [&](qsizetype i, int depth) {
        if (s[i] == sep && depth == 0) {
            parts << s.mid(start, i - start).trimmed();
            start = i + 1;
        }
        return false;
    });
    parts << s.mid(start).trimmed();
    return parts;
}

QString unescape(const QString& body) {
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const QChar e = body[++i];
        out += e == 'n' ? QChar('\n') : e == 't' ? QChar('\t') : e;
    }
    return out;
}

const QRegularExpression& literal_re() {
    static const QRegularExpression re(QStringLiteral(R"re((?:u8|u|U|L)?"((?:[^"\\]|\\.)*)")re"));
    return re;
}

// The Korean texts the program may hand over, collected from its sources.
class TextCollector {
public:
    struct Found {
        QString text;   // with sample values for the runtime parts
        QString where;  // file:line
    };

    void add_source(const QString& name, const QString& code) { sources_.append({name, strip_comments(code)}); }

    QList<Found> collect() {
        read_constants();
        find_wrappers();
        QList<Found> found;
        for (const Source& src : sources_) {
            for (auto it = helpers_.cbegin(); it != helpers_.cend(); ++it) {
                const QRegularExpression call(QStringLiteral("(?<![\\w.>:])%1\\s*\\(").arg(it.key()));
                for (auto m = call.globalMatch(src.code); m.hasNext();) {
                    const auto hit = m.next();
                    const qsizetype open = hit.capturedEnd() - 1;
                    const qsizetype close = close_of(src.code, open);
                    if (close < 0) continue;
                    const QStringList args = split_top(src.code.mid(open + 1, close - open - 2), ',');
                    if (args.join(',').contains(QRegularExpression(QStringLiteral("QString\\s*&")))) continue;  // a definition
                    const int line = src.code.left(hit.capturedStart()).count('\n') + 1;
                    for (qsizetype a = 0; a < args.size(); ++a) {
                        if (!takes_text(it.value(), a)) continue;
                        for (const QString& text : samples(args[a]))
                            if (has_hangul(text)) found.append({text, QStringLiteral("%1:%2").arg(src.name).arg(line)});
                    }
                }
            }
        }
        return found;
    }

private:
    struct Source {
        QString name;
        QString code;
    };

    // Named texts: NAME = QStringLiteral("...") or NAME[] = "...".
    void read_constants() {
        static const QRegularExpression def(
            QStringLiteral(R"re(\b([A-Z][A-Z0-9_]+)\s*(?:\[\])?\s*=\s*(?:QStringLiteral\s*\()?\s*"((?:[^"\\]|\\.)*)")re"));
        for (const Source& src : sources_)
            for (auto m = def.globalMatch(src.code); m.hasNext();) {
                const auto hit = m.next();
                constants_.insert(hit.captured(1), unescape(hit.captured(2)));
            }
    }

    // A function or lambda that passes one of its text parameters on to a helper is a
    // helper too, for that parameter.
    void find_wrappers() {
        static const QRegularExpression name(QStringLiteral(R"re(\b(\w+)\s*(?:=\s*\[[^\]]*\]\s*)?\()re"));
        static const QRegularExpression bodyStart(QStringLiteral(R"re(^[^;{}()]*\{)re"));
        static const QRegularExpression textParam(QStringLiteral(R"re(QString\s*&\s*(\w+)$)re"));
        for (bool grew = true; grew;) {
            grew = false;
            for (const Source& src : sources_) {
                for (auto m = name.globalMatch(src.code); m.hasNext();) {
                    const auto hit = m.next();
                    if (helpers_.contains(hit.captured(1))) continue;
                    const qsizetype paramsEnd = close_of(src.code, hit.capturedEnd() - 1);
                    if (paramsEnd < 0) continue;
                    const auto open = bodyStart.match(QStringView(src.code).mid(paramsEnd));
                    if (!open.hasMatch()) continue;  // a call or a declaration
                    const qsizetype bodyOpen = paramsEnd + open.capturedEnd() - 1;
                    const qsizetype bodyEnd = close_of(src.code, bodyOpen);
                    if (bodyEnd < 0) continue;
                    const QString body = src.code.mid(bodyOpen + 1, bodyEnd - bodyOpen - 2);
                    const QStringList params =
                        split_top(src.code.mid(hit.capturedEnd(), paramsEnd - hit.capturedEnd() - 1), ',');
                    QList<int> passed;
                    for (qsizetype p = 0; p < params.size(); ++p) {
                        const auto pm = textParam.match(params[p]);
                        if (pm.hasMatch() && passes_on(body, pm.captured(1))) passed.append(int(p));
                    }
                    if (passed.isEmpty()) continue;
                    helpers_.insert(hit.captured(1), passed);
                    grew = true;
                }
            }
        }
    }

    bool passes_on(const QString& body, const QString& param) const {
        for (auto it = helpers_.cbegin(); it != helpers_.cend(); ++it) {
            const QRegularExpression call(QStringLiteral("(?<![\\w.>:])%1\\s*\\(").arg(it.key()));
            for (auto m = call.globalMatch(body); m.hasNext();) {
                const qsizetype open = m.next().capturedEnd() - 1;
                const qsizetype close = close_of(body, open);
                if (close < 0) continue;
                const QStringList args = split_top(body.mid(open + 1, close - open - 2), ',');
                for (qsizetype a = 0; a < args.size(); ++a)
                    if (takes_text(it.value(), a) && args[a] == param) return true;
            }
        }
        return false;
    }

    // The texts one argument can produce; runtime parts become RUNTIME.
    QStringList samples(const QString& arg) const {
        const QStringList branches = split_top(arg, '?');
        if (branches.size() > 1) {
            QStringList out;
            for (const QString& branch : split_top(branches.mid(1).join('?'), ':')) out << samples(branch);
            return out;
        }
        QString text;
        for (QString piece : split_top(arg, '+')) {
            // The values of .arg() are runtime parts, whatever literals they hold.
            bool filled = false;
            for (qsizetype at; (at = piece.indexOf(QStringLiteral(".arg("))) >= 0; filled = true) {
                const qsizetype end = close_of(piece, at + 4);
                piece.remove(at, (end < 0 ? piece.size() : end) - at);
            }
            QString part;
            bool literal = false;
            for (auto m = literal_re().globalMatch(piece); m.hasNext();) {
                part += unescape(m.next().captured(1));
                literal = true;
            }
            if (literal) {
                if (filled) part.replace(QRegularExpression(QStringLiteral("%\\d")), RUNTIME);
            } else {
                part = constants_.value(piece, RUNTIME);
            }
            text += part;
        }
        return {text};
    }

    // Whether argument `a` of a helper is one of its texts (an empty list: every argument).
    static bool takes_text(const QList<int>& texts, qsizetype a) { return texts.isEmpty() || texts.contains(int(a)); }

    QList<Source> sources_;
    QHash<QString, QString> constants_;
    // Helper name -> the arguments that are texts; empty for every argument.
    QHash<QString, QList<int>> helpers_ = {
        {"T", {}},          {"tr_label", {}},   {"tr_button", {}},     {"tr_check", {}},
        {"tr_radio", {}},   {"tr_group", {}},   {"set_caption", {}},   {"set_title", {}},
        {"add_tab", {}},    {"tr_heading", {}}, {"show_info", {}},     {"show_warning", {}},
        {"show_error", {}}, {"ask_yes_no", {}}, {"ask_ok_cancel", {}}, {"ask_retry_cancel", {}},
        {"ask_yes_no_cancel", {}}, {"ask_choice", {}}, {"tr_shown_later", {}},
    };
};

QList<TextCollector::Found> collect_program_texts() {
    TextCollector collector;
    const QString root = QStringLiteral(KELVORA_SOURCE_DIR "/src");
    QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The engine itself is not a user of the helpers.
        if (path.endsWith("/i18n/translate.cpp") || path.endsWith("/i18n/ui/text_hooks.cpp")) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        collector.add_source(path.mid(root.size() + 1), QString::fromUtf8(f.readAll()));
    }
    return collector.collect();
}

QStringList texts_of(const QList<TextCollector::Found>& found) {
    QStringList out;
    for (const auto& f : found) out << f.text;
    return out;
}

class TextCoverage : public ::testing::Test {
protected:
    void TearDown() override { set_locale_for_tests("ko"); }
};

}  // namespace

// The collector on small sources: what it must pick up and what it must leave alone.
TEST(TextCollector, FindsTextsHandedToHelpers) {
    TextCollector c;
    c.add_source("a.cpp", R"cpp(
        inline const QString TITLE = QStringLiteral("제목");
        QLabel* styled(const QString& text, int size) { return tr_label(text); }
        QFrame* Home::card(const QString& icon, const QString& title, void (Home::*command)()) {
            auto* label = tr_label(title);
        }
        void build() {
            set_title(this, TITLE);
            tr_button("시  작");
            styled("꾸민 글", 9);
            card(QStringLiteral("✏️"), QStringLiteral("카드 제목"), &Home::run);
            const auto row = [&](int n, const QString& caption) { return styled(caption, n); };
            row(1, "행 제목");
            show_error(this, "오류", QStringLiteral("폴더 스캔 실패:\n") + error);
            set_caption(count_, QStringLiteral("전체 %1개 · 선택 %2개").arg(a).arg(b));
            show_info(w, "완료",
                      QStringLiteral("이름: %1\n"
                                     "끝").arg(n));
            tr_check(on ? "켜짐" : "꺼짐");
            ask_yes_no(this, "이동 확인", QStringLiteral("[%1] %2 이동?").arg(dir ? "폴더" : "파일", name));
            // tr_label("주석 속 글");
            /* tr_label("막힌 주석"); */
            auto* plain = new QLabel("번역 안 함");
            q.setText(x.tr_label("멤버 호출"));
        }
    )cpp");
    const QStringList found = texts_of(c.collect());
    const QStringList expected = {"제목",           "시  작",
                                  "꾸민 글",        "행 제목",  "카드 제목",
                                  "오류",           "폴더 스캔 실패:\n7",
                                  "전체 7개 · 선택 7개", "완료",
                                  "이름: 7\n끝",    "켜짐",
                                  "꺼짐",           "[7] 7 이동?"};
    for (const QString& text : expected) EXPECT_TRUE(found.contains(text)) << text.toStdString();
    for (const char* text : {"주석 속 글", "막힌 주석", "번역 안 함", "멤버 호출", "폴더", "[7] 7 이동?폴더파일"})
        EXPECT_FALSE(found.contains(text)) << text;
}

TEST_F(TextCoverage, EveryHelperTextHasATranslation) {
    const QList<TextCollector::Found> found = collect_program_texts();
    // The scan reaches the windows: a few texts every build has, the home cards' descriptions
    // and the rename settings dialog's rows among them.
    const QStringList all = texts_of(found);
    for (const char* known : {"[Kelvora] 파일도우미", "시  작", "언어 설정", "✔ 선택 항목 일괄 변경", "오류", "대상 폴더",
                              "OCR 엔진", "(변경 없음)", "이동됨",
                              "파일마다 가장 알맞은 보관 폴더를 추천하고\n클릭 한 번으로 이동합니다. 내 PC의 폴더·파일\n"
                              "배치를 학습해 추천 정확도를 높입니다."})
        EXPECT_TRUE(all.contains(known)) << "not collected: " << known;

    // In every language the whole text is translated: Hangul is left only in runtime parts
    // (names, paths), which the samples replace by a number.
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    for (const QString& code : LANGS()) {
        if (code == QLatin1String("ko")) continue;
        SCOPED_TRACE(code.toStdString());
        set_locale_for_tests(code);
        QStringList missing;
        for (const auto& f : found) {
            const QString shown = T(f.text);
            if (!shown.contains(hangul)) continue;
            missing << QStringLiteral("  \"%1\" -> \"%2\"  (%3)")
                           .arg(QString(f.text).replace('\n', QStringLiteral("\\n")),
                                QString(shown).replace('\n', QStringLiteral("\\n")), f.where);
        }
        missing.removeDuplicates();
        EXPECT_TRUE(missing.isEmpty()) << "Korean texts without a key or pattern in resources/i18n (a 7 stands for a "
                                          "runtime value):\n"
                                       << missing.join('\n').toStdString();
    }
}
