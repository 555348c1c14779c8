/*
 * Works out which kind of document a text is and which organization it names, using fixed word
 * tables and regular expressions. Type detection walks a lower-cased keyword index built from the
 * keyword table, and the other table accessors derive their lists and sets from the same kind of
 * static arrays. Organization names come either from document text, through labelled patterns and
 * then the general one, or from the words left over in a file name. Both paths pass their
 * candidates through _org_name_ok, so a refusal rule added there affects both. The tables are
 * function-local statics, built on first use and then only read.
 */
#include "suggest/vocabulary.h"

#include <QHash>
#include <cstddef>

#include "suggest/line_tools.h"

namespace kelvora {

namespace {

struct KeywordRow {
    const char* keyword;
    const char* type;
};

// Row order matters. File name cleanup removes keywords from top to bottom, so 견적서 has to precede
// 견적, or a lone 서 would stay behind. That cleanup is also case-sensitive, which is why quotation
// appears in two spellings although detection sees them as the same word.
constexpr KeywordRow kKeywordRows[] = {
    {"견적서", "견적서"},
    {"견적", "견적서"},
    {"견적요청서", "견적요청서"},
    {"quotation", "견적서"},
    {"QUOTATION", "견적서"},
    {"사업자등록증", "사업자등록증"},
    {"사업자 등록증", "사업자등록증"},
    {"회의록", "회의록"},
    {"회의자료", "회의자료"},
    {"영수증", "영수증"},
    {"receipt", "영수증"},
    {"거래명세서", "거래명세서"},
    {"거래명세표", "거래명세서"},
    {"거래 명세서", "거래명세서"},
    {"인보이스", "인보이스"},
    {"invoice", "인보이스"},
    {"계약서", "계약서"},
    {"협약서", "협약서"},
    {"약정서", "약정서"},
    {"합의서", "합의서"},
    {"보고서", "보고서"},
    {"실적보고서", "실적보고서"},
    {"연차보고서", "연차보고서"},
    {"연차실적보고서", "연차실적보고서"},
    {"결과보고서", "결과보고서"},
    {"최종보고서", "최종보고서"},
    {"중간보고서", "중간보고서"},
    {"출장보고서", "출장보고서"},
    {"정산보고서", "정산보고서"},
    {"신청서", "신청서"},
    {"참가신청서", "참가신청서"},
    {"지원신청서", "지원신청서"},
    {"신고서", "신고서"},
    {"직무발명신고서", "직무발명신고서"},
    {"안내문", "안내문"},
    {"안내", "안내문"},
    {"안내서", "안내서"},
    {"공고문", "공고문"},
    {"공고", "공고문"},
    {"모집공고", "모집공고"},
    {"채용공고", "채용공고"},
    {"공문", "공문"},
    {"공지", "공지"},
    {"통지서", "통지서"},
    {"통보서", "통보서"},
    {"설명회", "설명회"},
    {"설명서", "설명서"},
    {"특강", "특강"},
    {"강의자료", "강의자료"},
    {"교육자료", "교육자료"},
    {"연구계획서", "연구계획서"},
    {"사업계획서", "사업계획서"},
    {"계획서", "계획서"},
    {"연구개발계획서", "연구개발계획서"},
    {"시행계획", "시행계획"},
    {"통장사본", "통장사본"},
    {"증빙자료", "증빙자료"},
    {"증빙서류", "증빙서류"},
    {"매뉴얼", "매뉴얼"},
    {"manual", "매뉴얼"},
    {"양식", "양식"},
    {"서식", "서식"},
    {"세미나", "세미나"},
    {"심포지엄", "심포지엄"},
    {"워크숍", "워크숍"},
    {"워크샵", "워크숍"},
    {"컨설팅", "컨설팅"},
    {"발표자료", "발표자료"},
    {"확인서", "확인서"},
    {"확약서", "확약서"},
    {"동의서", "동의서"},
    {"서약서", "서약서"},
    {"각서", "각서"},
    {"검수조서", "검수조서"},
    {"학위증명서", "학위증명서"},
    {"위임장", "위임장"},
    {"위촉장", "위촉장"},
    {"임명장", "임명장"},
    {"증명서", "증명서"},
    {"재직증명서", "재직증명서"},
    {"경력증명서", "경력증명서"},
    {"성적증명서", "성적증명서"},
    {"졸업증명서", "졸업증명서"},
    {"납세증명서", "납세증명서"},
    {"수료증", "수료증"},
    {"인증서", "인증서"},
    {"접수증", "접수증"},
    {"이력서", "이력서"},
    {"자기소개서", "자기소개서"},
    {"논문", "논문"},
    {"manuscript", "논문"},
    {"초록", "초록"},
    {"abstract", "초록"},
    {"발주서", "발주서"},
    {"주문서", "주문서"},
    {"납품서", "납품서"},
    {"납품확인서", "납품확인서"},
    {"검수확인서", "검수확인서"},
    {"세금계산서", "세금계산서"},
    {"전자세금계산서", "세금계산서"},
    {"계산서", "계산서"},
    {"명세서", "명세서"},
    {"급여명세서", "급여명세서"},
    {"정산서", "정산서"},
    {"예산서", "예산서"},
    {"등기부등본", "등기부등본"},
    {"주민등록등본", "주민등록등본"},
    {"초본", "초본"},
    {"명단", "명단"},
    {"목록", "목록"},
    {"현황", "현황"},
    {"일정표", "일정표"},
    {"시간표", "시간표"},
    {"커리큘럼", "커리큘럼"},
    {"규정", "규정"},
    {"지침", "지침"},
    {"요강", "요강"},
    {"포스터", "포스터"},
    {"리플렛", "리플렛"},
    {"브로슈어", "브로슈어"},
    {"팸플릿", "팸플릿"},
    {"공모", "공모"},
    {"공모전", "공모전"},
    {"메일", "메일"},
};

// Each entry must be spelled exactly like its keyword row, because the index compares the two
// strings as written. Weakness belongs to the keyword and not to its type: 견적 is weak while 견적서 is
// strong, though both stand for 견적서.
const char* const kWeakKeywords[] = {
    "견적", "공고", "공모", "공문", "공지", "규정", "논문", "메일",
    "명단", "목록", "서식", "안내", "양식", "요강", "지침", "초록",
    "초본", "현황", "계산서", "계획서", "명세서", "보고서", "신고서", "신청서",
    "접수증", "증명서", "확인서",
};

const char* const kNeedsOrg[] = {"견적서", "영수증", "인보이스", "통장사본", "거래명세서", "사업자등록증"};

const char* const kFormLabels[] = {
    "구분", "규격", "금액", "날인", "단가", "발신", "번호", "본점",
    "부서", "비고", "상호", "서명", "성명", "소속", "수량", "수신",
    "시행", "업태", "연번", "이름", "일자", "전화", "접수", "종목",
    "주소", "직급", "직위", "참조", "팩스", "품명", "합계", "항목",
    "공급자", "단체명", "담당자", "대표자", "물품명", "발급일", "발신인", "발행일",
    "법인명", "사업장", "소재지", "수신자", "시행일", "신청일", "신청자", "업체명",
    "연락처", "예금주", "이메일", "작성법", "작성일", "작성자", "참석자", "확인란",
    "휴대폰", "계좌번호", "과제정보", "담당부서", "대표유형", "대표자명", "등록번호", "메일주소",
    "문서번호", "받는사람", "발급번호", "발급사유", "보낸사람", "보낸시간", "생년월일", "승인번호",
    "신청내용", "요청사항", "우편번호", "유효기간", "전화번호", "접수번호", "합계금액", "회의내용",
    "회의일시", "회의장소", "휴대전화", "개업연월일", "공급받는자", "본점소재지", "법인등록번호", "사업장소재지",
    "전자우편주소", "사업자등록번호",
};

// The array length is deduced from the argument, so a table can grow without a separate count to
// keep in step.
template <std::size_t N>
QStringList to_list(const char* const (&items)[N]) {
    QStringList out;
    out.reserve(qsizetype(N));
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

// The keyword table lower-cased once and grouped by first character, so that one pass over
// a text finds the earliest keyword.
struct LoweredKeyword {
    QString lowered;
    bool weak;
    // Points into the static table of DOC_TYPE_KEYWORDS, which is not changed after it is built,
    // so the pointer stays valid.
    const QString* type;
};

// The buckets hold indices and not pointers because the keywords vector may move its elements
// while it is still growing.
struct KeywordIndex {
    std::vector<LoweredKeyword> keywords;
    QHash<char16_t, std::vector<std::size_t>> by_first;  // indices in table order
};

const KeywordIndex& keyword_index() {
    static const KeywordIndex index = [] {
        KeywordIndex out;
        const QStringList& weak = DOC_TYPE_WEAK_KEYWORDS();
        for (const DocTypeKeyword& row : DOC_TYPE_KEYWORDS()) {
            // The current size is the index the row is about to get, so this must run before the
            // push_back below: 견적서 is stored under 견 as 0, then 견적 as 1. at(0) requires that no
            // keyword is empty.
            out.by_first[row.keyword.toLower().at(0).unicode()].push_back(out.keywords.size());
            out.keywords.push_back({row.keyword.toLower(), weak.contains(row.keyword), &row.type});
        }
        return out;
    }();
    return index;
}

// A labelled value: starts with a parenthesis, the 주 sign, Hangul or a Latin letter.
#define KV_LABEL_VALUE R"(([(（㈜가-힣A-Za-z][가-힣A-Za-z\s()（）㈜&·.-]{1,24}))"

// The order is the priority, since the caller takes the first pattern that gives an acceptable
// value. Group 1 holds the value, 2 to 25 characters long. Its character class includes white
// space, so a capture can run on into the next line and the caller has to cut it. For "법인명(단체명) :
// 가나상사" the bracketed part is skipped and 가나상사 is captured.
const std::vector<QRegularExpression>& labelled_org_patterns() {
    static const std::vector<QRegularExpression> patterns = {
        make_regex(u"" R"((?:법\s*인\s*명|단\s*체\s*명)\s*(?:\([^)]*\))?\s*[:：]\s*)" KV_LABEL_VALUE),
        make_regex(u"" R"((?:공급자|판매자|공급하는\s*자|발행)\s*[:：\s]*(?:상\s*호\s*[:：\s]*)?)" KV_LABEL_VALUE),
        make_regex(u"" R"((?:상\s*호)\s*(?:\([^)]*\))?\s*[:：]\s*)" KV_LABEL_VALUE),
    };
    return patterns;
}

#undef KV_LABEL_VALUE

// Expects lower-cased input and compares the whole name, so "total" is refused but "total tools"
// is not.
bool is_never_org_word(const QString& lowered) {
    static const QSet<QString> words = {"no",      "fax",     "tel",      "date",      "item",
                                        "page",    "email",   "total",    "amount",    "invoice",
                                        "receipt", "estimate", "quantity", "quotation", "description"};
    return words.contains(lowered);
}

// Applies to file name tokens only, in addition to the general word list checked by _org_name_ok.
bool is_never_filename_org_word(const QString& lowered) {
    static const QSet<QString> words = {"no", "po", "ref", "copy", "quot", "final"};
    return words.contains(lowered);
}

}  // namespace

// Keeping the table inside a function lets the other static tables use it while they are being
// initialized, whatever runs first. Callers may hold on to the reference.
const std::vector<DocTypeKeyword>& DOC_TYPE_KEYWORDS() {
    static const std::vector<DocTypeKeyword> table = [] {
        std::vector<DocTypeKeyword> out;
        for (const KeywordRow& row : kKeywordRows)
            out.push_back({QString::fromUtf8(row.keyword), QString::fromUtf8(row.type)});
        return out;
    }();
    return table;
}

const QStringList& DOC_TYPE_NAMES() {
    static const QStringList names = [] {
        QStringList out;
        for (const DocTypeKeyword& row : DOC_TYPE_KEYWORDS())
            if (!out.contains(row.type)) out << row.type;
        return out;
    }();
    return names;
}

// The type is compared exactly: 영수증 gives 영수증 and receipt, while passing receipt gives an empty
// list because it is a keyword and not a type.
QStringList doc_type_keywords_of(const QString& type) {
    QStringList out;
    for (const DocTypeKeyword& row : DOC_TYPE_KEYWORDS())
        if (row.type == type) out << row.keyword;
    return out;
}

const QStringList& DOC_TYPE_WEAK_KEYWORDS() {
    static const QStringList list = to_list(kWeakKeywords);
    return list;
}

const QSet<QString>& DOC_TYPE_KEYWORDS_LOWER() {
    static const QSet<QString> set = [] {
        QSet<QString> out;
        for (const DocTypeKeyword& row : DOC_TYPE_KEYWORDS()) {
            out.insert(row.keyword.toLower());
            out.insert(row.type.toLower());
        }
        out.insert(QStringLiteral("invoice"));
        return out;
    }();
    return set;
}

const QStringList& DOC_TYPE_NEEDS_ORG() {
    static const QStringList list = to_list(kNeedsOrg);
    return list;
}

const QStringList& FORM_LABEL_TOKENS() {
    static const QStringList list = to_list(kFormLabels);
    return list;
}

// Only an exact match of the whole string counts, so 금액 is a label and 금액표 is not. Callers strip
// brackets and spaces beforehand.
bool is_form_label(const QString& text) {
    static const QSet<QString> set(FORM_LABEL_TOKENS().begin(), FORM_LABEL_TOKENS().end());
    return set.contains(text);
}

// At least one syllable must precede the title, so 시장 alone does not match while 가나시장 does.
const QRegularExpression& ISSUER_LINE_RE() {
    static const QRegularExpression rx = make_regex(
        u"^[가-힣]{1,10}(?:세무서장|시장|군수|구청장|도지사|장관|처장|청장|서장|총장|이사장|위원장|"
        u"조합장|지사장|본부장|교육감)$");
    return rx;
}

// The Hangul branch is greedy, so 가나대학교산학협력단 is taken as one name and not cut after 대학교. In the
// English branch the look-ahead demands a space, comma, full stop or the end after the company
// form, which keeps "Co" from matching inside "Blue Construction".
const QRegularExpression& ORG_PATTERN() {
    // The look-behind only skips starts inside a Hangul run, which can never match when the
    // run's own start does not; it keeps long runs from costing quadratic time.
    static const QRegularExpression rx = make_regex(
        u"(?:\\(주\\)|주식회사|㈜|사단법인|재단법인|학교법인)[\\s]*[가-힣A-Za-z0-9]+"
        u"|(?<![가-힣])[가-힣]{2,}(?:대학교|대학|산학협력단|사업단|연구소|연구원|센터)"
        u"|[A-Z][A-Za-z]+(?:\\s[A-Z][A-Za-z]+)*\\s*,?\\s*(?:Inc|Corp|Ltd|LLC|Co|GmbH|PBC)\\.?(?=[\\s,.]|$)");
    return rx;
}

const QRegularExpression& SELF_ORG_PATTERNS() {
    static const QRegularExpression rx =
        make_regex(u"(?:㈜|\\(주\\)|주식회사)?\\s*토브렐\\s*랩스|Tovrel\\s*Labs", true);
    return rx;
}

// Scans from the left and stops at the first position where a permitted keyword starts. In 견적요청서
// both 견적 and 견적요청서 start at position 0, and the longer one decides the type.
QString _detect_doc_type(const QString& text, bool strong_only) {
    if (text.isEmpty()) return {};
    const QString lowered = py_strip(valid_utf16(text).toLower());
    const KeywordIndex& index = keyword_index();
    // The first position holding a keyword wins; there the longest, then the earliest in the table.
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        // A character that starts no keyword costs one hash lookup and no string comparison.
        const auto bucket = index.by_first.constFind(lowered[i].unicode());
        if (bucket == index.by_first.cend()) continue;
        const LoweredKeyword* best = nullptr;
        for (const std::size_t k : *bucket) {
            const LoweredKeyword& kw = index.keywords[k];
            // Weak keywords are skipped before they can become best, so the scan goes on past
            // them: "보고서 영수증" gives 영수증 in strong mode and 보고서 otherwise.
            if (strong_only && kw.weak) continue;
            // The strict comparison keeps the earlier row when lengths are equal, because each
            // bucket lists its indices in table order.
            if (QStringView(lowered).mid(i).startsWith(kw.lowered) && (!best || kw.lowered.size() > best->lowered.size()))
                best = &kw;
        }
        if (best) return *best->type;
    }
    return {};
}

QString _detect_doc_type_word(const QString& line) { return _detect_doc_type(line, true); }

// Judges the name without changing it, so callers must tidy it first and return their own copy.
bool _org_name_ok(const QString& name_in, bool exclude_self) {
    const QString name = valid_utf16(name_in);
    const qsizetype n = char_count(name);
    if (n < 2 || n > 20) return false;
    if (exclude_self && contains_match(SELF_ORG_PATTERNS(), name)) return false;
    // The pattern covers officials by title; the second test also refuses the tax office itself,
    // wherever the word stands in the name.
    if (matches_at_start(ISSUER_LINE_RE(), name) || name.contains(u"세무서")) return false;
    // Stripping the wrapping characters lets a bracketed label such as (금액) be recognized as 금액.
    if (is_form_label(strip_chars(name, u"()（）㈜_ "))) return false;
    if (is_never_org_word(name.toLower())) return false;
    return true;
}

QString _extract_org_name(const QString& text_in, bool exclude_self) {
    if (text_in.isEmpty()) return {};
    const QString text = valid_utf16(text_in);
    static const QRegularExpression cut_at = make_regex(u"[0-9\\r\\n]");
    static const QRegularExpression spaces = make_regex(u"\\s+");
    for (const QRegularExpression& rx : labelled_org_patterns()) {
        // Only the first match of each pattern is tried. If its value is refused, the search moves
        // on to the next pattern and not to a later match of this one.
        const QRegularExpressionMatch m = rx.match(text);
        if (!m.hasMatch()) continue;
        QString value = py_strip(m.captured(1));
        // "상호: 가나상사", a line break and "대표자" are captured together; cutting at the break leaves
        // 가나상사.
        const qsizetype cut = value.indexOf(cut_at);
        if (cut >= 0) value.truncate(cut);
        value = py_strip(value);
        // Closing the gaps also turns a spaced label such as "대 표 자" into 대표자, which _org_name_ok
        // then refuses as a form label.
        value.remove(spaces);
        // A capture stops at a digit, so "가나상사(2호점)" arrives here as "가나상사(" and loses the open
        // bracket. Closing brackets stay, which keeps 가나(주) whole.
        value = rstrip_chars(value, u"(（-·.&");
        if (_org_name_ok(value, exclude_self)) return value;
    }
    static const QRegularExpression suffix =
        make_regex(u"\\s*,?\\s*(?:Inc|Corp|Ltd|LLC|Co|GmbH|PBC)\\.?$");
    // Every match is tried in text order, so a refused name, such as the maker's own under
    // exclude_self, does not hide a later one.
    QRegularExpressionMatchIterator it = ORG_PATTERN().globalMatch(text);
    while (it.hasNext()) {
        QString org = py_strip(it.next().captured(0));
        // Works on a copy so that org is still intact if nothing remains: "Blue Tools Inc."
        // becomes "Blue Tools".
        const QString without_suffix = QString(org).remove(suffix);
        if (!without_suffix.isEmpty()) org = without_suffix;
        org.remove(u',');
        if (_org_name_ok(org, exclude_self)) return org;
    }
    return {};
}

// Returns the first acceptable token from the left. The maker's own name is not excluded here, as
// _org_name_ok is called with its default.
QString _extract_org_from_filename(const QString& filename) {
    if (filename.isEmpty()) return {};
    QString stem = file_stem(valid_utf16(filename));
    for (const DocTypeKeyword& row : DOC_TYPE_KEYWORDS()) stem.remove(row.keyword, Qt::CaseSensitive);
    static const QRegularExpression six_digits = make_regex(u"\\d{6}");
    static const QRegularExpression date = make_regex(u"\\d{4}[-./]?\\d{2}[-./]?\\d{2}");
    static const QRegularExpression separators = make_regex(u"[_\\-\\s.]+");
    // An unbroken eight-digit run loses six digits here, and the two left over are dropped below
    // as a digits-only token when they stand alone. Dates written with separators are left to the
    // next pattern.
    stem.remove(six_digits);
    stem.remove(date);
    // Must follow the date removal, because the date pattern recognizes hyphens and full stops but
    // not the spaces that replace them.
    stem.replace(separators, QStringLiteral(" "));
    const QStringList tokens = py_strip(stem).split(u' ', Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        if (char_count(token) < 2 || is_all_digits(token)) continue;
        if (_org_name_ok(token) && !is_never_filename_org_word(token.toLower())) return token;
    }
    return {};
}

}  // namespace kelvora
