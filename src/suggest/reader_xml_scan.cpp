#include "suggest/reader_xml_scan.h"

#include <optional>

namespace kelvora {

namespace {

bool is_name_char(QChar c) { return c != u':' && c != u'>' && !c.isSpace(); }

// Remembers the last answer of "where is the next c at or after pos": every position up to
// that answer has the same one, so repeated questions cost nothing.
class NextChar {
public:
    NextChar(const QString& s, QChar c) : s_(s), c_(c) {}
    qsizetype from(qsizetype pos) {
        if (from_ < 0 || pos < from_ || pos > at_) {
            from_ = pos;
            at_ = s_.indexOf(c_, pos);
            if (at_ < 0) at_ = s_.size();
        }
        return at_;
    }

private:
    const QString& s_;
    QChar c_;
    qsizetype from_ = -1, at_ = -1;
};

class Scanner {
public:
    Scanner(const QString& s, const TScanOptions& o) : s_(s), n_(s.size()), o_(o), gt_(s, u'>'), lt_(s, u'<'), text_lt_(s, u'<') {}

    QStringList run() {
        QStringList out;
        qsizetype i = lt_.from(0);
        while (i < n_ && out.size() < o_.max_count) {
            if (const std::optional<Match> m = match_at(i)) {
                out.append(s_.mid(m->text_start, m->text_end - m->text_start));
                i = lt_.from(m->end);
            } else {
                i = lt_.from(i + 1);
            }
        }
        return out;
    }

private:
    struct Match {
        qsizetype text_start, text_end, end;
    };

    // End of the run of name characters that starts at pos; one memo for opening tags and
    // one for closing tags, so neither undoes the other's work.
    struct Run {
        qsizetype from = -1, end = -1;
    };
    qsizetype name_end(qsizetype pos, Run& memo) {
        if (!(memo.from >= 0 && pos >= memo.from && pos < memo.end)) {
            qsizetype e = pos;
            while (e < n_ && is_name_char(s_[e])) ++e;
            memo = {pos, e};
        }
        return memo.end;
    }

    // Where a tag name may start after pos: behind a "prefix:" first, then at pos itself.
    template <typename F>
    std::optional<qsizetype> with_names(qsizetype pos, Run& memo, F&& attempt) {
        if (o_.any_prefix) {
            const qsizetype e = name_end(pos, memo);
            if (e > pos && e < n_ && s_[e] == u':')
                if (std::optional<qsizetype> r = attempt(e + 1)) return r;
        }
        return attempt(pos);
    }

    std::optional<Match> match_at(qsizetype lt) {
        Match m{};
        const std::optional<qsizetype> end = with_names(lt + 1, opening_, [&](qsizetype name) -> std::optional<qsizetype> {
            if (name + 1 >= n_ || s_[name] != u't') return std::nullopt;
            qsizetype open_end;  // just past the opening tag's '>'
            if (s_[name + 1] == u'>') open_end = name + 2;
            else if (s_[name + 1].isSpace()) open_end = gt_.from(name + 2) + 1;
            else return std::nullopt;
            if (open_end > n_) return std::nullopt;
            const qsizetype text_end = text_lt_.from(open_end);
            if (text_end + 1 >= n_ || (text_end == open_end && !o_.allow_empty) || s_[text_end + 1] != u'/')
                return std::nullopt;
            m.text_start = open_end;
            m.text_end = text_end;
            return with_names(text_end + 2, closing_, [&](qsizetype close) -> std::optional<qsizetype> {
                if (close + 1 < n_ && s_[close] == u't' && s_[close + 1] == u'>') return close + 2;
                return std::nullopt;
            });
        });
        if (!end) return std::nullopt;
        m.end = *end;
        return m;
    }

    const QString& s_;
    const qsizetype n_;
    const TScanOptions& o_;
    NextChar gt_, lt_, text_lt_;  // the next '<' for tag starts and for ends of text, kept apart
    Run opening_, closing_;
};

}  // namespace

QStringList scan_t_elements(const QString& xml, const TScanOptions& options) { return Scanner(xml, options).run(); }

}  // namespace kelvora
