/*
 * Builds a base name for a document from its text, its title and its file name.
 * _clean_filename_structured drives the work: it normalizes the text, tries to read it as an
 * e-mail, then makes a base from the best title line, looks for a document type and joins the type
 * with an organization or the remaining title words. _final_scrub_filename ends each successful
 * path by dropping unwanted or repeated words and applying the length limit again. An empty
 * QString from a step means it found nothing, and the caller tries its next source or gives up.
 * Regular expressions and word sets are function-local statics, built on first use and shared by
 * later calls.
 */
#include "suggest/name_builder.h"

#include <QSet>
#include <algorithm>
#include <vector>

#include "suggest/line_tools.h"
#include "suggest/vocabulary.h"

namespace kelvora {

namespace {

const char* const kStopWords[] = {
    "건", "것", "그", "내", "등", "때", "및", "바",
    "본", "수", "외", "저", "제", "중", "호", "같은",
    "년도", "담고", "되는", "되다", "따라", "또는", "모든", "반기",
    "분기", "위해", "이는", "인한", "있는", "있다", "통해", "하는",
    "하다", "함께", "해당", "관하여", "대하여", "됩니다", "습니다", "입니다",
    "있으며", "통하여", "합니다", "사단법인", "유한회사", "있습니다", "재단법인", "주식회사",
    "년", "월", "이", "일", "차",
};

const QRegularExpression& forbidden_chars() {
    static const QRegularExpression rx = make_regex(u"[\\\\/:*?\"<>|]");
    return rx;
}

// A whole-string match (Python's fullmatch).
QRegularExpression make_full_regex(QStringView pattern, bool case_insensitive = false) {
    // The group keeps an alternation inside both anchors; without it, a|b would tie a to the start
    // and b to the end separately. \z also refuses a final newline, which $ would let pass.
    return make_regex(QStringLiteral("\\A(?:") + pattern.toString() + QStringLiteral(")\\z"), case_insensitive);
}

bool is_stop_word(const QString& word) {
    static const QSet<QString> set(KR_STOP_WORDS().begin(), KR_STOP_WORDS().end());
    return set.contains(word);
}

int count_ascii_letters(const QString& text) {
    int n = 0;
    for (const QChar c : text)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) ++n;
    return n;
}

// Takes '_' and white space in any mixture, so "_ _x" becomes "x". A strip_chars followed by
// py_strip would stop at "_x".
QString strip_underscores_and_spaces(const QString& text) {
    qsizetype begin = 0, end = text.size();
    const auto strippable = [&](qsizetype i) { return text[i] == u'_' || is_py_space(text[i].unicode()); };
    while (begin < end && strippable(begin)) ++begin;
    while (end > begin && strippable(end - 1)) --end;
    return text.mid(begin, end - begin);
}

QString remove_fw_prefixes(const QString& text) {
    // The outer repetition removes a whole chain of prefixes, so "RE: FW: 견적" leaves "견적". A text
    // made of prefixes alone becomes empty.
    static const QRegularExpression rx =
        make_regex(u"^(?:\\s*(?:RE|FW|FWD|답장|회신|전달)\\s*[:：]\\s*)+", true);
    const QRegularExpressionMatch m = rx.match(text);
    return m.hasMatch() ? text.mid(m.capturedEnd()) : text;
}

// Splits a long line before list markers and between a word and a following "2024년".
QStringList split_long_line(const QString& line) {
    // Both alternatives match between characters and consume nothing, so cutting there loses no
    // text: "계약서2024년 보고" gives "계약서" and "2024년 보고". A marker at the very start yields an empty
    // first part, which the second loop drops.
    static const QRegularExpression rx =
        make_regex(u"(?<=[가-힣])(?=\\d{4}년)|(?=[\\x{2160}-\\x{2166}※□◦▶■○])");
    QStringList parts;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = rx.globalMatch(line);
    while (it.hasNext()) {
        const qsizetype at = it.next().capturedStart();
        parts << line.mid(last, at - last);
        last = at;
    }
    parts << line.mid(last);
    QStringList out;
    for (const QString& part : parts) {
        const QString t = py_strip(part);
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// The index is the position in the list given to pick_title_line, after long lines were split.
// Ranking and the test for adjacent lines both depend on it.
struct LineCandidate {
    int index;
    QString text;
    int score;
};

// The highest score; on equal scores the earlier candidate.
const LineCandidate* best_by_score(const std::vector<LineCandidate>& candidates) {
    // The result points into the caller's vector and is valid until that vector changes; an empty
    // vector gives null.
    const LineCandidate* best = nullptr;
    for (const LineCandidate& c : candidates)
        if (!best || c.score > best->score) best = &c;
    return best;
}

// The title line picked from the first lines, or empty.
QString pick_title_line(const QStringList& lines) {
    std::vector<LineCandidate> candidates, headings;
    // Headings are a subset of the candidates and take precedence over them, even over a plain
    // candidate with a higher score.
    for (int idx = 0; idx < std::min<int>(14, int(lines.size())); ++idx) {
        const QString c = _collect_line_candidate(lines[idx]);
        if (c.isEmpty()) continue;
        candidates.push_back({idx, c, _score_candidate(c)});
        if (_is_heading_line(c)) headings.push_back(candidates.back());
    }
    if (!headings.empty()) {
        // Rank = score - 0.6 * index, kept in tenths so that equal ranks compare equal.
        const auto rank = [](const LineCandidate& c) { return 10 * c.score - 6 * c.index; };
        const LineCandidate* best = nullptr;
        for (const LineCandidate& c : headings)
            if (!best || rank(c) > rank(*best)) best = &c;
        QString title = best->text;
        // Only a heading directly below the best one can continue it; a line above is never
        // joined. Parts of 20 and 26 characters just fit the limit of 46 and give 47 with the
        // blank, which clean_filename_from_text may then shorten to keywords.
        const auto next = std::find_if(headings.begin(), headings.end(),
                                       [&](const LineCandidate& c) { return c.index == best->index + 1; });
        // A title broken over two lines.
        if (next != headings.end() && char_count(title) < 26 &&
            char_count(title) + char_count(next->text) <= 46 && !contains_match(KR_SENTENCE_END(), title))
            title += u' ' + next->text;
        return title;
    }
    if (!candidates.empty()) return best_by_score(candidates)->text;

    // Reached only when the first 14 lines gave no candidate, so one found here comes from index
    // 14 to 19.
    for (int idx = 0; idx < std::min<int>(20, int(lines.size())) && candidates.size() < 8; ++idx) {
        const QString c = _collect_line_candidate(lines[idx]);
        if (!c.isEmpty()) candidates.push_back({idx, c, _score_candidate(c)});
    }
    // Last resort: the first five lines are taken as they stand, with any bullet or numbering, if
    // they have three characters and are not noise.
    if (candidates.empty()) {
        for (int idx = 0; idx < std::min<int>(5, int(lines.size())); ++idx)
            if (char_count(lines[idx]) >= 3 && !_is_noise_line(lines[idx]))
                candidates.push_back({idx, lines[idx], _score_candidate(lines[idx])});
    }
    // Lines from the last resort were not screened by score, so a best score of 0 or less still
    // means no title.
    const LineCandidate* best = best_by_score(candidates);
    return best && best->score > 0 ? best->text : QString();
}

// Deletes every key (ignoring case), then '_' and white space from both ends.
QString strip_type_keys(QString text, const QStringList& keys) {
    for (const QString& key : keys) text.remove(key, Qt::CaseInsensitive);
    return py_strip(strip_chars(text, u"_"));
}

// Every keyword of the type and the type name, longest first (table order on equal length).
QStringList type_keys(const QString& type) {
    QStringList keys = doc_type_keywords_of(type);
    if (!keys.contains(type)) keys << type;
    // Callers delete the keys in this order. If 계약서 were removed from 근로계약서 before the longer
    // word, a stray 근로 would remain.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString& a, const QString& b) { return char_count(a) > char_count(b); });
    return keys;
}

// Nothing but a type word counts as empty.
QString unless_type_word(const QString& rest) {
    // The whole remainder is compared, so a type word inside a longer text does not empty it.
    return DOC_TYPE_KEYWORDS_LOWER().contains(rest.toLower()) ? QString() : rest;
}

QString joined_if_long_enough(const QString& head, const QString& rest) {
    // A single leftover character is too little to add: "견적서" with "A" stays "견적서", with "AB" it
    // becomes "견적서_AB".
    return char_count(rest) >= 2 ? head + u'_' + rest : head;
}

QString name_with_org(const QString& type, const QString& base, const QString& search_text,
                      const QString& filename) {
    const QStringList keys = type_keys(type);
    QString org = _extract_org_name(search_text, type == u"견적서");
    if (!filename.isEmpty()) {
        // Accepts Hangul, Latin letters, parentheses and ㈜, at least two characters long. A digit,
        // blank or '_' in the file name's organization rejects it, and the one found in the text
        // stays; an accepted one replaces it.
        static const QRegularExpression name_like = make_full_regex(u"[가-힣A-Za-z()（）㈜]{2,}");
        const QString from_name = _extract_org_from_filename(filename);
        if (!from_name.isEmpty() && name_like.match(from_name).hasMatch()) org = from_name;
    }
    const QString shown = type == u"인보이스" ? QStringLiteral("Invoice") : type;
    if (!org.isEmpty()) {
        // Type words are cut from the organization so that the name does not repeat the type. If
        // nothing useful remains, the type stands alone; the title is not consulted, because the
        // choice of branch was made before the cut.
        for (const QString& key : keys) org = py_strip(strip_chars(org.remove(key, Qt::CaseInsensitive), u"_"));
        return joined_if_long_enough(shown, org);
    }
    // Without an organization: what the title says besides the type, minus a trailing address.
    static const QRegularExpression address_tail =
        make_regex(u"(?<![가-힣])[가-힣]{2,}(?:특별시|광역시|도|시)[_\\s][가-힣]{2,}(?:군|구).*");
    QString rest = strip_type_keys(base, keys);
    const QRegularExpressionMatch m = address_tail.match(rest);
    // For "납품_서울특별시_강남구_역삼동" the match starts at 서울, leaving "납품_", and the strip below removes
    // the exposed underscore.
    if (m.hasMatch()) rest.truncate(m.capturedStart());
    rest = unless_type_word(strip_underscores_and_spaces(rest));
    return joined_if_long_enough(shown, rest);
}

}  // namespace

const QStringList& KR_STOP_WORDS() {
    // The lambda runs once, on the first call. Every call returns the same list, which
    // is_stop_word relies on when it takes begin and end from two separate calls.
    static const QStringList list = [] {
        QStringList out;
        for (const char* word : kStopWords) out << QString::fromUtf8(word);
        return out;
    }();
    return list;
}

const QRegularExpression& KR_STOP_PARTICLES() {
    // The search finds the leftmost ending that reaches the end of the word, so 에게서 wins over the
    // shorter 서-endings whatever the order of the alternatives. One ending is matched at a time:
    // "서울에서의" loses 의 and keeps 에서.
    static const QRegularExpression rx = make_regex(
        u"(?:의|에|을|를|이|가|은|는|로|에서|으로|에게|까지|부터|대한|위한|관한|통한|따른|로서|에게서|만큼|"
        u"처럼|같이|보다|마저|조차|밖에|라는|에는|에도|으로서|이며|이고)$");
    return rx;
}

QString _summarize_to_keywords(const QString& text_in, int max_keywords, int max_total_len) {
    const QString text = valid_utf16(text_in);
    if (text.isEmpty() || char_count(text) <= max_total_len) return text;
    static const QRegularExpression separators =
        make_regex(u"[\\s_\\-·‧ㆍ/\\\\()（）【】\\[\\]{}「」『』]+");
    static const QRegularExpression verb_ending = make_regex(
        u"(?:하도록|하면서|하고자|되도록|위하여|바랍니다|합니다|입니다|습니다|하시기|드립니다|됩니다)$");
    // Drops digits followed by nothing but unit syllables, such as "2024년" or "3분기". "3개월"
    // survives because 개 is not in the class.
    static const QRegularExpression number_with_units = make_regex(u"^\\d+[년월일도기분반차회호]*$");
    static const QRegularExpression article_number = make_regex(u"^제\\d");
    static const QRegularExpression four_digits = make_full_regex(u"\\d{4}");
    static const QRegularExpression section_word =
        make_regex(u"^(?:PART|part|본문|섹션|부록|첨부|붙임|별첨)\\d*$", true);

    // Keywords are chosen by score but written in text order, so each remembers its place among
    // the accepted tokens.
    struct Keyword {
        QString text;
        int score;
        int order;
    };
    std::vector<Keyword> keywords;
    // Letter-spaced words must be joined before the split; otherwise "사 업 자" would fall into
    // single syllables, and the two-character minimum would discard them.
    const QStringList tokens = _collapse_spaced_korean(text).split(separators, Qt::SkipEmptyParts);
    for (const QString& raw : tokens) {
        QString token = strip_chars(py_strip(raw), u"'.,;:!?~…″");
        if (char_count(token) < 2 || contains_match(verb_ending, token) ||
            matches_at_start(number_with_units, token) || matches_at_start(article_number, token) ||
            four_digits.match(token).hasMatch() || matches_at_start(section_word, token) ||
            is_all_digits(token))
            continue;
        const QString form = rstrip_chars(token, u".!?,;");
        if (is_stop_word(form) || is_form_label(form)) continue;
        const QRegularExpressionMatch particle = KR_STOP_PARTICLES().match(form);
        if (particle.hasMatch()) {
            // The ending is cut only when two characters remain: "보고서를" becomes "보고서", but "회의"
            // keeps its last syllable, since "회" alone is too short. The label test is repeated
            // below because the cut can expose a form label.
            const QString shortened = form.left(particle.capturedStart());
            if (char_count(shortened) >= 2) token = shortened;
        }
        if (is_form_label(token)) continue;
        // A Hangul syllable is worth 4 in total, an ASCII letter 3 and another character 1, so
        // "보고서" scores 12 and "ABC" 9. Longer words therefore tend to win.
        const int score = 3 * count_hangul(token) + 2 * count_ascii_letters(token) + int(char_count(token));
        keywords.push_back({token, score, int(keywords.size())});
    }
    const QString fallback = char_left(text, max_total_len);
    if (keywords.empty()) return fallback;
    std::stable_sort(keywords.begin(), keywords.end(),
                     [](const Keyword& a, const Keyword& b) { return a.score > b.score; });
    // The cut must come between the two sorts: first the best scores are kept, then text order is
    // restored. A negative max_keywords counts as 0, which leaves an empty result and so returns
    // the fallback.
    keywords.resize(std::min<std::size_t>(keywords.size(), std::size_t(std::max(max_keywords, 0))));
    std::sort(keywords.begin(), keywords.end(), [](const Keyword& a, const Keyword& b) { return a.order < b.order; });
    QStringList chosen;
    for (const Keyword& k : keywords) chosen << k.text;
    QString result = chosen.join(u'_');
    if (char_count(result) > max_total_len) result = _cut_at_boundary(result, max_total_len);
    return char_count(result) >= 2 ? result : fallback;
}

QString clean_filename_from_text(const QString& text, int max_len) {
    if (text.isEmpty()) return {};
    QStringList lines;
    // Only lines over 55 characters are split, and the pieces count as separate lines in
    // pick_title_line.
    for (const QString& line : nonempty_lines(_normalize_extracted_text(text))) {
        if (char_count(line) > 55) lines << split_long_line(line);
        else lines << line;
    }
    QString title = pick_title_line(lines);
    if (title.isEmpty()) return {};

    title.remove(forbidden_chars());
    // Joining letter-spaced words first shortens the title, "사 업 자 등 록 증" from 11 characters to 6,
    // and may spare it the keyword summary. Long titles with fewer than four Hangul syllables skip
    // the summary and are simply cut below.
    title = _collapse_spaced_korean(title);
    if (count_hangul(title) >= 4 && char_count(title) > 44) title = _summarize_to_keywords(title);

    static const QRegularExpression spaces = make_regex(u"\\s+");
    static const QRegularExpression underscores = make_regex(u"_+");
    // Blanks become underscores before runs are merged, so "a _ b" passes through "a___b" to
    // "a_b".
    title.replace(spaces, QStringLiteral("_"));
    title.replace(underscores, QStringLiteral("_"));
    title = strip_chars(title, u"._-");
    if (char_count(title) > max_len) title = _cut_at_boundary(title, max_len);
    return char_count(title) >= 2 ? title : QString();
}

QString _extract_email_subject(const QStringList& lines) {
    static const QRegularExpression subject_label = make_regex(u"^제\\s*목\\s*[:：]\\s*(.+)$");
    // The longer Korean labels need a blank, colon or quote after them, while 참조 and the English
    // ones need a colon, so a sentence beginning "From the" is no header.
    static const QRegularExpression header = make_regex(
        u"^(?:보낸\\s*사람|받는\\s*사람|숨은참조|보낸\\s*시간|받은\\s*시간)(?:\\s|[:：\"])"
        u"|^(?:참조|From|To|Cc|Sent|Subject|Date)\\s*[:：]",
        true);
    static const QRegularExpression greeting = make_regex(u"^안녕하(?:세요|십니까)");
    static const QRegularExpression file_ending =
        make_regex(u"\\.(pdf|jpe?g|png|docx?|xlsx?|pptx?|hwpx?|zip)\\b", true);

    int header_at = -1;
    for (int i = 0; i < std::min<int>(8, int(lines.size())); ++i) {
        const QString line = py_strip(valid_utf16(lines[i]));
        const QRegularExpressionMatch m = subject_label.match(line);
        if (m.hasMatch()) {
            const QString subject = py_strip(m.captured(1));
            if (char_count(subject) >= 4) return py_strip(remove_fw_prefixes(subject));
        }
        if (matches_at_start(header, line)) {
            // The first header line ends the scan, so a subject label counts only when it stands
            // above it.
            header_at = i;
            break;
        }
    }
    // Covers both no header (-1) and a header on the first line (0), where nothing above could be
    // the subject.
    if (header_at <= 0) return {};
    QStringList subject_lines;
    for (int i = 0; i < header_at; ++i) {
        const QString line = py_strip(valid_utf16(lines[i]));
        if (line.startsWith(u"첨부") || matches_at_start(greeting, line) || contains_match(file_ending, line))
            continue;
        subject_lines << line;
    }
    if (subject_lines.isEmpty()) return {};
    // Up to two remaining lines are joined, for a subject that wraps.
    const QString subject = py_strip(remove_fw_prefixes(subject_lines.mid(0, 2).join(u' ')));
    if (char_count(subject) < 4 || _is_noise_line(subject)) return {};
    return subject;
}

QString _final_scrub_filename(const QString& name_in, int max_len) {
    if (name_in.isEmpty()) return {};
    // Control characters other than white space are no more valid in a Windows name than
    // the reserved punctuation.
    static const QRegularExpression controls = make_regex(u"[\\x{00}-\\x{08}\\x{0E}-\\x{1B}\\x{7F}]");
    static const QRegularExpression spaces = make_regex(u"\\s+");
    static const QRegularExpression empty_parens = make_regex(u"\\(\\s*_*\\s*\\)");
    static const QRegularExpression open_paren = make_regex(u"\\(_+");
    static const QRegularExpression close_paren = make_regex(u"_+\\)");
    static const QRegularExpression symbols = make_regex(u"[※□■☐☑○●◦▶•＞＜＝\\x{2460}-\\x{2473}]");
    static const QRegularExpression underscores = make_regex(u"_+");
    static const QRegularExpression trailing_number_dot = make_regex(u"(?<=[가-힣])\\d{0,2}\\.$");
    // "3월" and "12월" are dropped as fragments, while "2024년" stays because at most two digits are
    // allowed.
    static const QRegularExpression unit_fragment = make_full_regex(u"[년월일차회호]|년도|\\d{1,2}[년월일]");
    static const QRegularExpression hex_string = make_full_regex(u"[0-9a-f]{12,}", true);
    static const QRegularExpression page_ref = make_full_regex(u"pp?\\.?\\d{0,4}", true);
    static const QSet<QString> filler = {"copy", "date", "page", "quot", "total"};

    QString name = valid_utf16(name_in);
    name.remove(forbidden_chars());
    name.remove(controls);
    name = py_strip(name);
    // White space becomes '_' before the parentheses are cleaned, and runs are merged after the
    // removals: "견적서 ( ) 한빛" becomes "견적서_(_)_한빛", then "견적서__한빛", then "견적서_한빛".
    name.replace(spaces, QStringLiteral("_"));
    name.remove(empty_parens);
    name.replace(open_paren, QStringLiteral("("));
    name.replace(close_paren, QStringLiteral(")"));
    name.remove(symbols);
    name.replace(underscores, QStringLiteral("_"));
    name = strip_chars(name, u"._-");

    // If the loop drops every token, the name from before the loop is kept, so "3월" alone comes
    // back unchanged.
    QStringList kept;
    QSet<QString> seen;
    for (QString token : name.split(u'_', Qt::SkipEmptyParts)) {
        // Removes a closing full stop with up to two digits after Hangul: "보고서12." becomes "보고서",
        // but "보고서123." stays.
        token.remove(trailing_number_dot);
        // Tests use the token without outer parentheses, so "(3월)" is dropped like "3월" and "(한빛)"
        // counts as a repeat of "한빛". Kept tokens retain their parentheses.
        const QString bare = strip_chars(token, u"()（）");
        if (is_form_label(bare) || unit_fragment.match(bare).hasMatch() || filler.contains(bare.toLower()) ||
            hex_string.match(bare).hasMatch() || page_ref.match(bare).hasMatch())
            continue;
        if (!kept.isEmpty() && token == kept.last()) continue;
        // Single characters may recur when they are not adjacent, so "A_B_A" stays whole.
        if (char_count(bare) >= 2 && seen.contains(bare)) continue;
        seen.insert(bare);
        kept << token;
    }
    // Dropping a first or last token can expose a '.', '_' or '-' at either end.
    if (!kept.isEmpty()) name = strip_chars(kept.join(u'_'), u"._-");
    if (char_count(name) > max_len) name = _cut_at_boundary(name, max_len);
    return char_count(name) >= 2 ? name : QString();
}

bool _useless_meta_title(const QString& title_in, const QString& filepath) {
    if (title_in.isEmpty()) return true;
    const QString title = py_strip(valid_utf16(title_in));
    static const QRegularExpression placeholder = make_full_regex(
        u"untitled|document\\d*|presentation\\d*|slide ?\\d*|제목\\s*없음|문서\\s*\\d*|new\\s*document|hwp|"
        u"kakaotalk.*|screenshot.*|스크린샷.*|powerpoint\\s*presentation|프레젠테이션\\d*|발표\\s*자료",
        true);
    static const QRegularExpression office_app = make_regex(u"^microsoft\\s+(word|powerpoint|excel)\\b", true);
    static const QRegularExpression file_name = make_regex(u"\\.(docx?|pptx?|xlsx?|hwpx?|pdf|txt)\\s*$", true);
    if (placeholder.match(title).hasMatch() || matches_at_start(office_app, title) ||
        contains_match(file_name, title))
        return true;
    static const QRegularExpression not_word_char = make_regex(u"[^A-Za-z0-9가-힣]");
    const auto reduce = [](const QString& s) { return QString(s).remove(not_word_char).toLower(); };
    const QString reduced = reduce(title);
    // The title says nothing new when the file name contains it: "Q1 보고서" reduces to "q1보고서",
    // found in "q1보고서final". The empty test is essential, since any string contains the empty one
    // and a title wholly in another script would be rejected.
    return !reduced.isEmpty() && reduce(file_stem(valid_utf16(filepath))).contains(reduced);
}

QString _clean_filename_structured(const QString& title_in, const QString& context, int max_len,
                                   const QString& filename_in) {
    if (title_in.isEmpty()) return {};
    const QString title = _normalize_extracted_text(title_in);
    const QString search_text = context.isEmpty() ? title : _normalize_extracted_text(context);
    const QStringList lines = nonempty_lines(search_text);
    const QString filename = valid_utf16(filename_in);

    const QString subject = _extract_email_subject(lines);
    if (!subject.isEmpty()) {
        // The "메일_" prefix is added after this cut and can push the name three characters past
        // max_len, so the final scrub applies the limit again. An empty name falls through to the
        // ordinary path.
        const QString name = clean_filename_from_text(subject, max_len);
        if (!name.isEmpty())
            return _final_scrub_filename(name.startsWith(u"메일") ? name : QStringLiteral("메일_") + name, max_len);
    }

    const QString base = clean_filename_from_text(title, max_len);
    if (base.isEmpty()) return {};

    const QString stem = filename.isEmpty() ? QString() : file_stem(filename);
    // The file name and title are asked first; the opening six lines of the text are consulted
    // only when these show no type. Underscores turn back into blanks so that the title reads as
    // separate words.
    QString type = _detect_doc_type(stem + u'\n' + QString(base).replace(u'_', u' '));
    if (type.isEmpty()) type = _detect_doc_type(lines.mid(0, 6).join(u'\n'), true);
    if (type.isEmpty()) return _final_scrub_filename(base, max_len);

    // This test comes before the one for a base that already contains the type, so such titles are
    // also rebuilt with the type in front.
    if (DOC_TYPE_NEEDS_ORG().contains(type))
        return _final_scrub_filename(name_with_org(type, base, search_text, filename), max_len);
    if (base.contains(type)) return _final_scrub_filename(base, max_len);
    const QString rest = unless_type_word(strip_type_keys(base, type_keys(type)));
    return _final_scrub_filename(joined_if_long_enough(type, rest), max_len);
}

}  // namespace kelvora
