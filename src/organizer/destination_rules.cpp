/*
 * Scores a file name against a fixed table of keyword rules and proposes the matching folders that
 * exist on the desktop. tav_recommendations walks the names in TAV_ORDER, checks that each folder
 * exists, and has score_rule look up the rule of that name and rate the file. The tables are built
 * on first use and then shared by reference. Names tie them together, so a rule renamed in one
 * table and not in the other scores 0 and is never proposed.
 */
#include "organizer/destination_rules.h"

#include <QDir>
#include <algorithm>

#include "organizer/name_tokens.h"

namespace kelvora {

namespace {

// Blanks separate the entries, so a keyword can't contain one: "thin_film" is a single keyword and
// matches only names written with the underscore. Empty parts are skipped because an empty keyword
// would be found in every name.
QStringList split_words(const char* words) { return QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts); }

TavRule rule(const char* name, double w, const char* kw, const char* bonus = "", const char* penalty = "",
             const char* exclusive = "") {
    return {QString::fromUtf8(name), w, split_words(kw), split_words(bonus), split_words(penalty),
            split_words(exclusive)};
}

}  // namespace

const QList<TavRule>& TAV_RULES() {
    // 증명서 and 급여명세서 in 개인자료 are this owner's own words: a researcher's personal
    // folder also keeps certificates and pay slips.
    static const QList<TavRule> rules = {
        rule("VASP_simulation", 1.0,
             "vasp vesta dft hpc 누리온 cp2k poscar incar kpoints potcar outcar doscar wavecar neb lammps "
             "밴드구조 상태밀도 dft계산 제일원리 first_principles 계산결과 계산방법",
             "", ".xlsx"),
        rule("진행중인_연구비처리", 1.1,
             "견적 견적서 재료비 출장 구매 세금계산서 거래명세서 발주 비교견적 연구비 정산 지출 영수증 캐니스터 "
             "웨이퍼 wafer 시약 가스 밸브 mfc 전구체 필터 파운드잇 코리아사이언스 램아이티 새진하이텍 지오 "
             "재료비서류 출장서류 보류중인재료비",
             ".xlsx .xls .pdf"),
        rule("진행중인_연구", 1.0,
             "논문 paper manuscript 초안 draft revision r1 r2 r3 rebuttal ald peald cvd as-ald 선택성장 sin sio2 "
             "hfo2 al2o3 zro2 hao igzo dsc 박막 thin_film battery 배터리 her oer memristor 뉴로모픽 nlp bert cfd "
             "fluent comsol 논문준비 투고 accept submit",
             ".docx .tex", ".xlsx"),
        rule("진행중인_과제", 1.0,
             "과제 사업 공고 시행계획 수행계획 연구재단 nrf bk21 rise linc 반부캠 반도체부트캠프 부트캠프 캡스톤 "
             "중견연구 신진연구 산학 tel asm 하이닉스 i-tap 핵융합 협약 세부과제",
             ".hwp .pdf"),
        rule("진행중인_기타업무_발표_보고서", 1.0,
             "발표 보고서 결과보고 세미나 학술대회 특강 워크숍 설명회 발표자료 프레젠테이션 강의 교육 "
             "연차실적보고서 연차실적 연차보고서 최종보고서 유기발광 kcs 요청자료 자체평가",
             ".pptx .ppt"),
        rule("교내업무_관련", 1.0,
             "교수회의 전체교수회의 교원업적평가 업적평가 학과 학과장 교학부장 공문 안내문 행정 임용 재임용 정년 "
             "승진 교육과정 강의계획서 장학 졸업 입학 편입 교과목 학점 인정 마이크로디그리 인센티브 실험실습비",
             ".hwp .pdf .xlsx"),
        rule("창업지원과제모음", 1.2,
             "창업 스타트업 토브렐랩스 디딤돌 초기창업패키지 민관공동 공공연구성과 ip스타 사업계획서 기술이전 "
             "기술사업화 창업지원 사업화 대면평가 서면평가 발표평가",
             ".hwp .pdf .docx"),
        rule("개인자료", 0.9, "개인 personal 증명서 포닥 이력서 cv resume 추천서 credential 급여명세서"),
        rule("Install_SW_250812", 1.2,
             "설치 install setup installer 소프트웨어 드라이버 crack patch keygen license 라이선스 lumerical "
             "3dsmax vray rhino solidworks ansys",
             ".exe .msi .iso .dmg", "", ".exe .msi .iso .dmg"),
        rule("과제_모음_251207", 0.7, "아카이브 완료 종료 교내사업관련 외부과제모음"),
    };
    return rules;
}

// This order decides between equal scores and differs from the stored order: VASP_simulation is
// first in the table but seventh here.
const QStringList& TAV_ORDER() {
    static const QStringList order = split_words(
        "진행중인_연구비처리 진행중인_연구 진행중인_과제 진행중인_기타업무_발표_보고서 교내업무_관련 "
        "창업지원과제모음 VASP_simulation Install_SW_250812 개인자료 과제_모음_251207");
    return order;
}

const QSet<QString>& TAV_STAR() {
    static const QSet<QString> star(TAV_ORDER().begin(), TAV_ORDER().end());
    return star;
}

double score_rule(const QString& filename, const QString& folder_name) {
    const auto& rules = TAV_RULES();
    const auto it = std::find_if(rules.begin(), rules.end(), [&](const TavRule& r) { return r.name == folder_name; });
    if (it == rules.end()) return 0;
    const TavRule& r = *it;
    const QString ext = name_extension(filename).toString().toLower();
    const QString lower = filename.toLower();
    // An exclusive extension decides alone, before keywords, weight, bonus and penalty are looked
    // at.
    if (!ext.isEmpty() && r.exclusive.contains(ext)) return 0.95;

    // Counts keywords, not occurrences, and overlapping ones count separately: "dft계산" matches
    // both "dft" and "dft계산", which makes two.
    const auto matched = std::count_if(r.kw.begin(), r.kw.end(), [&](const QString& k) { return lower.contains(k); });
    if (matched == 0) return 0;
    // Up to 30 keywords the divisor is 3; a rule with 40 would need four matches for the full
    // score.
    const double spread = std::max(3.0, 0.1 * double(r.kw.size()));
    // With a divisor of 3 and weight 1.0, one match gives 0.5 + 0.4 / 3, about 0.63, and three
    // reach the cap of 0.9. The weight is applied after the cap, so 1.2 lifts 0.9 to 1.08, and the
    // last line brings it back to 1.0.
    double score = std::min(0.9, 0.5 + double(matched) / spread * 0.4) * r.w;
    if (!ext.isEmpty() && r.bonus.contains(ext)) score = std::min(1.0, score + 0.08);
    // "vasp_notes.xlsx" has one match in VASP_simulation, so it falls from about 0.63 to 0.48.
    if (!ext.isEmpty() && r.penalty.contains(ext)) score = std::max(0.0, score - 0.15);
    return std::min(score, 1.0);
}

QList<RuleCandidate> tav_recommendations(const QString& filename, const QString& desktop, int top_n,
                                         const FolderCheck& is_folder) {
    const FolderCheck& exists = folder_check_or_default(is_folder);
    QList<RuleCandidate> out;
    for (const QString& name : TAV_ORDER()) {
        const QString path = QDir(desktop).filePath(name);
        // With no desktop path the joined path would be relative and the check would look in the
        // current directory.
        if (desktop.isEmpty() || !exists(path)) continue;
        const double score = score_rule(filename, name);
        // With the present weights and penalties a match scores above 0.35, so this threshold in
        // effect removes the files that match nothing.
        if (score > 0.05) out.append({path, score});
    }
    // A stable sort is needed to keep TAV_ORDER among equal scores.
    std::stable_sort(out.begin(), out.end(), [](const RuleCandidate& a, const RuleCandidate& b) { return a.score > b.score; });
    // A negative top_n also enters here and gives an empty list.
    if (out.size() > top_n) out.resize(std::max(top_n, 0));
    return out;
}

}  // namespace kelvora
