/*
 * Builds the home directory of an invented office worker on disk and returns it with a list of
 * desktop items and the folders each one belongs in. The generator functions run in turn on one
 * shared Builder, which holds the random stream, the date planned for each folder and the counts,
 * so adding or moving a draw changes everything drawn after it. Folders must be made before files
 * are put in them, and planned dates reach the disk in one last step. Calendar decisions use a
 * fixed today instead of the clock. The item table is written by hand and relies on names used by
 * the generators.
 */
#include "office_home.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <filesystem>
#include <random>

namespace kelvora::bench {

namespace {

// clients() makes a folder for each of these names, and desktop_items() repeats several of them in
// its file names and right folders. A renamed client has to be renamed there as well.
const QStringList CLIENTS = {"한빛상사", "대성산업", "미래테크", "청운물산", "동아전자", "새롬유통", "태평양건설",
                             "하나로통신", "삼정기계", "우리식품", "금강화학", "서울인쇄", "한결물류", "대한정밀",
                             "성원테크", "누리소프트"};
// payroll() takes the first two to five names by index, so the list must keep at least five.
const QStringList EMPLOYEES = {"김민수", "이서연", "박지훈", "최유진", "정하늘", "강도윤"};
const QStringList MEETINGS = {"팀회의", "주간회의", "전략회의", "고객미팅", "임원보고", "정례회의"};
const QStringList CONTRACT_KINDS = {"공급", "유지보수", "용역", "임대", "구매"};
const QStringList GOODS = {"모니터", "노트북", "복합기", "서버", "사무용품", "소프트웨어", "네트워크장비", "의자"};
// Trips drawn at random; 제주, 부산 and 강릉 are placed by hand below.
const QStringList PLACES = {"경주", "여수", "도쿄", "오사카", "다낭", "속초", "전주", "통영"};
const QStringList ARTISTS = {"아이유", "BTS", "뉴진스", "성시경", "Coldplay", "악뮤"};

// The folder and the file prefix differ on purpose, as in "스마트팩토리 구축" against "스마트팩토리", so that a
// file name need not contain the whole folder name.
struct Project {
    const char* folder;
    const char* prefix;  // how the project is written in its file names
};
const Project PROJECTS[] = {
    {"스마트팩토리 구축", "스마트팩토리"},
    {"ERP 고도화", "ERP_고도화"},
    {"신규 물류센터", "물류센터"},
    {"홈페이지 개편", "홈페이지_개편"},
    {"고객만족도 조사", "고객만족도"},
    {"사내 메신저 도입", "메신저_도입"},
};

// Wraps the disk work and the random draws for the generators. Paths passed in and out are
// relative to home_, while the keys of dates_ are full paths.
class Builder {
public:
    Builder(const QString& home, unsigned seed) : home_(home), rng_(seed) {}

    // Gives 0 to n - 1, so n must be at least 1. The standard fixes the numbers of mt19937 but not
    // how uniform_int_distribution maps them, so one seed can give different trees with different
    // standard libraries.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // The list must not be empty, and it must outlive the reference that is returned.
    const QString& any(const QStringList& list) { return list[pick(int(list.size()))]; }
    // Days 1 to 28 exist in each month, so the date is valid without a check. A date after today
    // is replaced by one from one to five days before it: 20 December 2026 becomes a day from 10
    // to 14 December. That case uses up a second draw.
    QDate day_in(int year, int month) {
        QDate d(year, month, 1 + pick(28));
        return d > office_home_today() ? office_home_today().addDays(-1 - pick(5)) : d;
    }
    // From yesterday back to the given number of days ago; today itself is not drawn.
    QDate day_within(int days) { return office_home_today().addDays(-1 - pick(days)); }

    // Makes the folder (and its parents) and dates it: the latest date given wins.
    QString folder(const QString& relative, const QDate& date) {
        const QString path = home_ + "/" + relative;
        // dates_ also serves as the record of folders already made, so asking for one twice counts
        // it once. Parents that mkpath adds on the way are neither counted nor dated unless they
        // are asked for by name.
        if (!dates_.contains(path)) {
            QDir().mkpath(path);
            ++folders;
        }
        // An unknown path gives an invalid QDate, which lets the first date in. After that a date
        // replaces the stored one only if it is later.
        if (!dates_.value(path).isValid() || date > dates_.value(path)) dates_.insert(path, date);
        // The relative path goes back to the caller so that it can be passed straight to file() or
        // extended for a subfolder.
        return relative;
    }
    void file(const QString& folder_relative, const QString& name) {
        QFile f(home_ + "/" + folder_relative + "/" + name);
        // Random names can repeat, and a repeat is skipped without being counted, so a loop of n
        // draws may leave fewer than n files. A missing folder makes open() fail and is passed
        // over just as quietly, so folder() has to come first.
        if (f.exists() || !f.open(QIODevice::WriteOnly)) return;
        f.write("x");
        ++files;
    }
    // Folder dates last, so that making files does not move them.
    void apply_dates() {
        for (auto it = dates_.cbegin(); it != dates_.cend(); ++it) {
            // Noon local time keeps the calendar day clear of midnight, where a small shift would
            // change it.
            const QDateTime at(it.value(), QTime(12, 0));
            // The error code selects the overload that does not throw, so a folder that cannot be
            // dated does not stop the rest.
            std::error_code ec;
            // C++17 has no portable conversion from calendar time to the file clock, so the age in
            // seconds is measured with QDateTime and taken off the file clock's now. A folder
            // dated one day ago gets now minus 86400 seconds; a date still ahead of the real clock
            // gives a negative age and so a time in the future.
            std::filesystem::last_write_time(
                std::filesystem::path(it.key().toStdU16String()),
                std::filesystem::file_time_type::clock::now() -
                    std::chrono::seconds(at.secsTo(QDateTime::currentDateTime())),
                ec);
        }
    }

    int folders = 0;
    int files = 0;

private:
    QString home_;
    std::mt19937 rng_;
    QHash<QString, QDate> dates_;
};

// Pads to two digits, so 3 becomes "03", and month folders such as "03월" sort in calendar order.
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QChar('0')); }
QString ymd(const QDate& d) { return d.toString("yyyyMMdd"); }

// Each client gets a base folder and a quotation folder. The others are left to chance: contracts
// four times in five, tax invoices two in three, statements one in two, meeting material one in
// four. A desktop item may therefore point to a folder not made here, and generate_office_home()
// fills that gap.
void clients(Builder& b) {
    for (const QString& client : CLIENTS) {
        const QString base = "Documents/거래처/" + client;
        b.folder(base, b.day_within(400));
        if (b.pick(3) == 0) b.file(base, client + "_사업자등록증.pdf");
        if (b.pick(2) == 0) b.file(base, client + "_담당자_연락처.xlsx");
        const QString quotes = b.folder(base + "/견적서", b.day_within(200));
        // The bound n is drawn once, in the initialiser, giving 2 to 9 attempts. A draw in the
        // loop condition would set a new bound on each pass.
        for (int i = 0, n = 2 + b.pick(8); i < n; ++i) {
            const QDate d = b.day_within(900);
            switch (b.pick(3)) {
            case 0: b.file(quotes, "견적서_" + client + "_" + ymd(d) + ".pdf"); break;
            case 1: b.file(quotes, client + "_견적서_" + b.any(GOODS) + ".xlsx"); break;
            default: b.file(quotes, client + " 견적서 (" + d.toString("yyyy-MM") + ").pdf"); break;
            }
        }
        if (b.pick(5) > 0) {
            const QString contracts = b.folder(base + "/계약서", b.day_within(700));
            for (int i = 0, n = 1 + b.pick(4); i < n; ++i)
                b.file(contracts, b.any(CONTRACT_KINDS) + "계약서_" + client + "_" + QString::number(2022 + b.pick(5)) + ".pdf");
            if (b.pick(2) == 0) b.file(contracts, "계약서_" + client + "_변경합의서.hwp");
        }
        if (b.pick(3) > 0) {
            const QString bills = b.folder(base + "/세금계산서", b.day_within(120));
            for (int i = 0, n = 3 + b.pick(10); i < n; ++i) {
                const QDate d = b.day_within(700);
                b.file(bills, "세금계산서_" + client + "_" + d.toString("yyyyMM") + ".pdf");
            }
        }
        if (b.pick(2) == 0) {
            const QString notes = b.folder(base + "/거래명세서", b.day_within(300));
            for (int i = 0, n = 2 + b.pick(6); i < n; ++i)
                b.file(notes, "거래명세서_" + client + "_" + ymd(b.day_within(700)) + ".xlsx");
        }
        if (b.pick(4) == 0) {
            const QString meetings = b.folder(base + "/미팅자료", b.day_within(500));
            b.file(meetings, client + "_미팅_" + ymd(b.day_within(500)) + ".pptx");
        }
    }
}

void payroll(Builder& b) {
    const QDate today = office_home_today();
    for (int year = 2023; year <= today.year(); ++year) {
        for (int month = 1; month <= 12; ++month) {
            // Stops after the current month, so no folder lies in the future. With today in
            // December, all twelve months are made.
            if (year == today.year() && month > today.month()) break;
            const QString m = two(month);
            const QString folder = b.folder(QStringLiteral("Documents/급여/%1/%2월").arg(year).arg(m), b.day_in(year, month));
            const QString ym = QStringLiteral("%1_%2").arg(year).arg(m);
            b.file(folder, "급여대장_" + ym + ".xlsx");
            // For December 2026 this leaves a month folder holding just the ledger, which the
            // desktop payslip for that month can then be matched to.
            if (year == today.year() && month == today.month()) continue;  // this month's slips come later
            for (int e = 0, n = 2 + b.pick(4); e < n; ++e) b.file(folder, "급여명세서_" + ym + "_" + EMPLOYEES[e] + ".pdf");
            if (b.pick(2) == 0) b.file(folder, QStringLiteral("4대보험_고지서_%1%2.pdf").arg(year).arg(m));
            if (b.pick(4) == 0) b.file(folder, "원천징수이행상황신고서_" + ym + ".pdf");
        }
        // The year folder already exists as a parent of the months; asking for it here gets it
        // counted and dated in December.
        b.folder(QStringLiteral("Documents/급여/%1").arg(year), b.day_in(year, 12));
    }
    // This parent is not passed to folder() itself. It exists because the month folders were made
    // above, so the line must stay after the loop.
    b.file("Documents/급여", "급여_지급기준_2024.hwp");
}

void reports(Builder& b) {
    const QDate today = office_home_today();
    for (int year = 2022; year <= today.year(); ++year) {
        // The 49 is written out by hand and does not follow office_home_today() if that date is
        // moved.
        const int last_week = year == today.year() ? 49 : 52;
        const QString weekly = b.folder(QStringLiteral("Documents/업무/주간보고/%1").arg(year), b.day_in(year, 12));
        // Each step skips ahead by one to three weeks, so the series has gaps: 1, 3, 6 and so on.
        for (int w = 1; w <= last_week; w += 1 + b.pick(3))
            b.file(weekly, QStringLiteral("주간업무보고_%1_%2주차.hwp").arg(year).arg(w));
        const QString monthly = b.folder(QStringLiteral("Documents/업무/월간보고/%1").arg(year), b.day_in(year, 12));
        // The current month has no report yet, so with today in December the current year ends at
        // November.
        for (int m = 1; m <= (year == today.year() ? today.month() - 1 : 12); ++m)
            b.file(monthly, QStringLiteral("월간업무보고_%1_%2월.hwp").arg(year).arg(two(m)));
        const QString minutes = b.folder(QStringLiteral("Documents/업무/회의록/%1").arg(year), b.day_in(year, 12));
        for (int i = 0, n = 6 + b.pick(12); i < n; ++i) {
            const QDate d = b.day_in(year, 1 + b.pick(12));
            if (b.pick(3) == 0)
                b.file(minutes, "팀회의록_" + ymd(d) + ".docx");
            else
                b.file(minutes, "회의록_" + d.toString("yyyy-MM-dd") + "_" + b.any(MEETINGS) + ".hwp");
        }
    }
    const QString trips = "Documents/업무/출장";
    for (const QString& place : {QString("부산"), QString("제주"), QString("대구"), QString("광주")}) {
        // Each place gets one trip year from 2024 to 2026. The desktop item for the 부산 report
        // names no year, which is why it accepts all three years.
        const int year = 2024 + b.pick(3);
        const QString folder = b.folder(QStringLiteral("%1/%2/%3_출장").arg(trips).arg(year).arg(place), b.day_in(year, 1 + b.pick(11)));
        b.file(folder, "출장보고서_" + place + "_" + QString::number(year) + ".hwp");
        b.file(folder, "출장비_정산서_" + place + ".xlsx");
        b.file(folder, "영수증_" + place + "_숙박.jpg");
    }
}

void projects(Builder& b) {
    // In each list the first entry is the subfolder and the rest are the documents that may go in
    // it, so the loop over documents starts at index 1.
    const QStringList parts[] = {
        {"기획", "요구사항정의서", "제안서", "사업계획서", "일정표"},
        {"설계", "화면설계서", "아키텍처_설계서", "DB설계서", "인터페이스정의서"},
        {"회의록", "착수회의록", "주간회의록", "회의록"},
        {"산출물", "테스트결과서", "완료보고서", "사용자매뉴얼", "운영매뉴얼"},
        {"참고자료", "벤치마킹", "시장조사", "기술동향"},
    };
    for (const Project& p : PROJECTS) {
        const QString base = QStringLiteral("Documents/프로젝트/") + QString::fromUtf8(p.folder);
        const QString prefix = QString::fromUtf8(p.prefix);
        b.folder(base, b.day_within(300));
        b.file(base, prefix + "_WBS.xlsx");
        for (const QStringList& part : parts) {
            // One subfolder in six is left out, and below one document in three, so that the
            // projects do not all look alike.
            if (b.pick(6) == 0) continue;
            const QString folder = b.folder(base + "/" + part[0], b.day_within(300));
            for (int i = 1; i < part.size(); ++i) {
                if (b.pick(3) == 0) continue;
                // Design documents are slides, minutes are .hwp and the rest are .docx. The
                // comparison is with the folder name, so renaming a part in the table above
                // changes its files too.
                const QString ext = part[0] == "설계" ? ".pptx" : part[0] == "회의록" ? ".hwp" : ".docx";
                QString name = prefix + "_" + part[i];
                // Minutes carry a date; about half of the other documents carry a version from v1
                // to v3, as in "스마트팩토리_요구사항정의서_v2.docx".
                if (part[0] == "회의록") name += "_" + ymd(b.day_within(300));
                else if (b.pick(2) == 0) name += "_v" + QString::number(1 + b.pick(3));
                b.file(folder, name + ext);
            }
        }
    }
}

// Earlier projects, kept by year.
void finished_projects(Builder& b) {
    const QStringList names = {"그룹웨어_구축", "보안_점검", "사옥_이전", "전산장비_교체", "CRM_도입", "콜센터_개선",
                               "매뉴얼_정비", "원가_분석"};
    for (int i = 0; i < names.size(); ++i) {
        // The eight names are spread over four years, two to each: indexes 0 and 4 fall in 2021, 3
        // and 7 in 2024.
        const int year = 2021 + i % 4;
        const QString base = b.folder(QStringLiteral("Documents/프로젝트/완료/%1_%2").arg(year).arg(names[i]), b.day_in(year, 12));
        b.file(base, names[i] + "_완료보고서.hwp");
        for (const char* part : {"산출물", "회의록", "계약"}) {
            if (b.pick(4) == 0) continue;
            const QString folder = b.folder(base + "/" + QString::fromUtf8(part), b.day_in(year, 1 + b.pick(12)));
            for (int k = 0, n = 1 + b.pick(4); k < n; ++k)
                b.file(folder, names[i] + "_" + QString::fromUtf8(part) + "_" + QString::number(k + 1) + ".pdf");
        }
    }
}

// The team's shared folders in the cloud: topics by year.
void shared_folders(Builder& b) {
    const QDate today = office_home_today();
    const std::pair<const char*, QStringList> teams[] = {
        {"영업팀", {"영업실적", "고객리스트", "제안서"}},
        {"마케팅팀", {"광고집행", "SNS콘텐츠", "행사기획"}},
        {"경영지원팀", {"공지사항", "사내규정", "복리후생"}},
    };
    for (const auto& [team, topics] : teams) {
        for (const QString& topic : topics) {
            for (int year = 2023; year <= today.year(); ++year) {
                // An earlier year is missing one time in five. The current year is made without a
                // draw, because desktop items point to the 2026 folders of two of these topics.
                if (year < today.year() && b.pick(5) == 0) continue;
                const QString folder = b.folder(
                    QStringLiteral("OneDrive/팀공유/%1/%2/%3").arg(QString::fromUtf8(team), topic).arg(year), b.day_in(year, 12));
                for (int k = 0, n = 2 + b.pick(6); k < n; ++k) {
                    // For the current year the range ends at today's month, so no file name
                    // carries a month still to come.
                    const int month = 1 + b.pick(year == today.year() ? today.month() : 12);
                    b.file(folder, QStringLiteral("%1_%2_%3.%4").arg(topic).arg(year).arg(two(month)).arg(k % 2 ? "xlsx" : "pptx"));
                }
            }
        }
    }
}

void office(Builder& b) {
    const QDate today = office_home_today();
    const QString leave = b.folder("Documents/인사/휴가신청", b.day_within(30));
    for (int i = 0; i < 12; ++i) b.file(leave, "휴가신청서_" + ymd(b.day_within(700)) + ".hwp");
    for (int year = 2022; year <= today.year() - 1; ++year) {
        // Papers for a tax year are dated 10 February of the next one, so 2025 gets 10 February
        // 2026. The loop therefore ends at last year.
        const QString tax = b.folder(QStringLiteral("Documents/인사/연말정산/%1").arg(year), QDate(year + 1, 2, 10));
        b.file(tax, QStringLiteral("%1_연말정산_간소화자료.pdf").arg(year));
        b.file(tax, QStringLiteral("소득공제신고서_%1.pdf").arg(year));
        if (b.pick(2) == 0) b.file(tax, QStringLiteral("원천징수영수증_%1.pdf").arg(year));
    }
    const QString training = b.folder("Documents/인사/교육이수", b.day_within(200));
    for (const char* t : {"개인정보보호", "성희롱예방", "산업안전보건", "정보보안"})
        b.file(training, QString::fromUtf8(t) + "_교육이수증_" + QString::number(2023 + b.pick(4)) + ".pdf");
    for (int year = 2024; year <= today.year(); ++year) {
        // From 12 November to 1 December of the year, which for the current year is still before
        // today.
        const QString eval = b.folder(QStringLiteral("Documents/인사/인사평가/%1").arg(year), QDate(year, 12, 1).addDays(-b.pick(20)));
        b.file(eval, QStringLiteral("%1_상반기_자기평가서.docx").arg(year));
        b.file(eval, QStringLiteral("%1_목표관리_MBO.xlsx").arg(year));
    }

    const QString buying = b.folder("Documents/총무/비품구매", b.day_within(60));
    for (int i = 0; i < 9; ++i) b.file(buying, "비품구매_요청서_" + b.any(GOODS) + "_" + ymd(b.day_within(500)) + ".hwp");
    for (int year = 2024; year <= today.year(); ++year) {
        const QString card = b.folder(QStringLiteral("Documents/총무/법인카드/%1").arg(year), b.day_in(year, 12));
        for (int m = 1; m <= (year == today.year() ? today.month() - 1 : 12); ++m)
            b.file(card, QStringLiteral("법인카드_사용내역_%1_%2.xlsx").arg(year).arg(two(m)));
    }
    const QString cars = b.folder("Documents/총무/차량관리", b.day_within(40));
    for (int i = 0; i < 6; ++i) b.file(cars, "차량운행일지_" + b.day_within(600).toString("yyyy_MM") + ".xlsx");
    b.file(cars, "법인차량_보험증권.pdf");
    const QString office_rent = b.folder("Documents/총무/사무실임대", b.day_within(500));
    b.file(office_rent, "사무실_임대차계약서.pdf");
    b.file(office_rent, "관리비_고지서_" + b.day_within(300).toString("yyyyMM") + ".pdf");

    for (int year = 2024; year <= today.year(); ++year) {
        const QString budget = b.folder(QStringLiteral("Documents/회계/예산/%1").arg(year), b.day_in(year, 11));
        b.file(budget, QStringLiteral("%1년_예산_편성안.xlsx").arg(year));
        b.file(budget, QStringLiteral("%1_부서별_예산_집행현황.xlsx").arg(year));
        for (int m = 1; m <= 12; ++m) {
            // The current month has no voucher folder: with today in December 2026 the last one is
            // November.
            if (year == today.year() && m >= today.month()) break;
            const QString vouchers =
                b.folder(QStringLiteral("Documents/회계/전표/%1/%2월").arg(year).arg(two(m)), b.day_in(year, m));
            for (int i = 0, n = 2 + b.pick(4); i < n; ++i)
                b.file(vouchers, QStringLiteral("지출결의서_%1%2%3.pdf").arg(year).arg(two(m)).arg(two(1 + b.pick(28))));
            b.file(vouchers, QStringLiteral("전표_%1_%2.xlsx").arg(year).arg(two(m)));
        }
    }

    const QString cv = b.folder("Documents/개인/이력서", b.day_within(800));
    b.file(cv, "이력서_2023.docx");
    b.file(cv, "경력기술서.docx");
    const QString checkup = b.folder("Documents/개인/건강검진", b.day_within(500));
    // Ends at last year on purpose: the 2026 result is one of the files waiting on the desktop.
    for (int year = 2022; year < today.year(); ++year) b.file(checkup, QStringLiteral("건강검진_결과_%1.pdf").arg(year));
    const QString licences = b.folder("Documents/개인/자격증", b.day_within(900));
    b.file(licences, "컴퓨터활용능력_1급_자격증.pdf");
    b.file(licences, "운전면허증_사본.jpg");
    const QString insurance = b.folder("Documents/개인/보험", b.day_within(900));
    b.file(insurance, "실손보험_청구서.pdf");

    const QString learning = b.folder("Documents/교육자료/엑셀", b.day_within(900));
    b.file(learning, "엑셀_함수_정리.xlsx");
    b.file(learning, "피벗테이블_실습.xlsx");
    const QString newcomers = b.folder("Documents/교육자료/신입사원", b.day_within(900));
    b.file(newcomers, "신입사원_온보딩_가이드.pdf");
    b.file(newcomers, "회사소개서.pptx");

    const QString kakao = b.folder("Documents/카카오톡 받은 파일", b.day_within(10));
    for (int i = 0; i < 25; ++i) {
        const QDate d = b.day_within(300);
        // Gives a number of nine digits in every case, since the lower bound is already 100000000.
        b.file(kakao, "KakaoTalk_" + ymd(d) + "_" + QString::number(100000000 + b.pick(899999999)) + ".jpg");
    }
    b.file(kakao, "회식_장소_안내.pdf");
    b.file(kakao, "견적서_참고용.pdf");
}

void media(Builder& b) {
    const QDate today = office_home_today();
    QHash<QString, int> used;  // each place in one or two years
    for (int year = 2022; year <= today.year(); ++year) {
        for (int i = 0, n = 2 + b.pick(2); i < n; ++i) {
            QString place = b.any(PLACES);
            // A place already used is dropped two times in three. The dropped draw is not
            // replaced, so a year can end with fewer places than n, or none.
            if (used.value(place) >= 1 && b.pick(3) > 0) continue;
            used[place] += 1;
            const QDate d = b.day_in(year, 1 + b.pick(12));
            const QString folder = b.folder(QStringLiteral("Pictures/%1/%2").arg(year).arg(place), d);
            // Ten photos to a day: k / 10 moves the date on by one at photo 10 and again at photo
            // 20. With at most 27 photos a trip covers no more than three days.
            for (int k = 0, n2 = 8 + b.pick(20); k < n2; ++k)
                b.file(folder, "IMG_" + ymd(d.addDays(k / 10)) + "_" + QString::number(100000 + b.pick(899999)) + ".jpg");
            if (b.pick(3) == 0) b.file(folder, place + "_" + QString::number(year) + "_파노라마.jpg");
            if (b.pick(3) == 0) {
                const QString clips = b.folder(QStringLiteral("Videos/%1/%2").arg(year).arg(place), d);
                for (int k = 0; k < 3; ++k) b.file(clips, "VID_" + ymd(d) + "_" + QString::number(100000 + b.pick(899999)) + ".mp4");
            }
        }
    }
    // The photos the user looks for, whatever the random draw gave.
    for (const auto& [year, place] : {std::pair{2023, QString("제주")}, std::pair{today.year(), QString("제주")},
                                      std::pair{2024, QString("강릉")}, std::pair{today.year(), QString("부산")}}) {
        // Dates fall between May and September. These places are kept out of PLACES so that a
        // year-less item such as "사진_강릉_바다.jpg" has a single matching photo folder, the one for
        // 2024.
        const QDate d = b.day_in(year, 5 + b.pick(5));
        const QString folder = b.folder(QStringLiteral("Pictures/%1/%2").arg(year).arg(place), d);
        for (int k = 0; k < 12; ++k) b.file(folder, "IMG_" + ymd(d) + "_" + QString::number(100000 + b.pick(899999)) + ".jpg");
    }
    // A desktop video of 제주 belongs here, and the random clips above cannot produce this folder
    // because PLACES lacks the name.
    b.file(b.folder(QStringLiteral("Videos/%1/제주").arg(today.year()), b.day_in(today.year(), 8)), "VID_20260801_101010.mp4");

    const QString shots = b.folder("Pictures/스크린샷", b.day_within(5));
    for (int i = 0; i < 30; ++i) {
        const QDate d = b.day_within(400);
        b.file(shots, "스크린샷 " + d.toString("yyyy-MM-dd") + " " + QString::number(100000 + b.pick(899999)) + ".png");
    }
    const QString family = b.folder("Pictures/가족", b.day_within(90));
    for (int i = 0; i < 10; ++i) b.file(family, "가족사진_" + ymd(b.day_within(900)) + ".jpg");
    for (int year = 2023; year <= today.year() - 1; ++year) {
        for (const char* event : {"송년회", "워크숍", "체육대회"}) {
            if (b.pick(4) == 0) continue;
            const QString folder = b.folder(QStringLiteral("Pictures/회사행사/%1_%2").arg(year).arg(QString::fromUtf8(event)),
                                            b.day_in(year, 11));
            for (int k = 0; k < 10; ++k) b.file(folder, "DSC0" + QString::number(1000 + b.pick(8999)) + ".JPG");
        }
    }
    // The loop above may have skipped this event or dated it in November. Asking again covers both
    // cases, since 20 December is the later date and wins.
    b.folder("Pictures/회사행사/2025_송년회", QDate(2025, 12, 20));
    b.file("Pictures/회사행사/2025_송년회", "DSC01234.JPG");

    const QString lessons = b.folder("Videos/교육영상", b.day_within(200));
    for (const char* v : {"정보보안_교육", "신입사원_OT", "엑셀_실무_강의", "산업안전_교육"})
        b.file(lessons, QString::fromUtf8(v) + "_" + QString::number(2023 + b.pick(4)) + ".mp4");
    const QString phone = b.folder("Videos/휴대폰", b.day_within(30));
    for (int i = 0; i < 8; ++i) b.file(phone, "VID_" + ymd(b.day_within(300)) + "_" + QString::number(1000 + b.pick(8999)) + ".mp4");

    for (const QString& artist : ARTISTS) {
        const QString folder = b.folder("Music/" + artist, b.day_within(1500));
        for (int i = 0, n = 3 + b.pick(6); i < n; ++i) b.file(folder, artist + " - 노래" + QString::number(i + 1) + ".mp3");
    }
    const QString playlist = b.folder("Music/출퇴근 플레이리스트", b.day_within(100));
    b.file(playlist, "playlist_2026.m3u");
}

void downloads(Builder& b) {
    const QString setups = b.folder("Downloads/설치파일", b.day_within(20));
    for (const char* f : {"KakaoTalk_Setup.exe", "Hwp2024_setup.exe", "ZoomInstallerFull.msi", "npp.8.6.Installer.x64.exe",
                          "Bandizip_setup.exe", "AdobeReader_kor_install.exe", "TeamViewer_Setup_x64.exe"})
        b.file(setups, QString::fromUtf8(f));
    const QString unpacked = b.folder("Downloads/압축풀기", b.day_within(60));
    for (int i = 0; i < 5; ++i) b.file(unpacked, "자료_" + QString::number(i + 1) + ".zip");
    for (int i = 0; i < 20; ++i) {
        const QDate d = b.day_within(200);
        // These files lie loose in the top folder, which generate_office_home() has already made.
        // The index keeps the names apart even when two dates match; every third one, from 0, is a
        // spreadsheet.
        b.file("Downloads", "download_" + ymd(d) + "_" + QString::number(i) + (i % 3 ? ".pdf" : ".xlsx"));
    }
    const QString forms = b.folder("Downloads/서식", b.day_within(300));
    for (const char* f : {"지출결의서_양식.hwp", "출장신청서_양식.hwp", "휴가신청서_양식.hwp", "품의서_양식.docx"})
        b.file(forms, QString::fromUtf8(f));
}

void desktop_folders(Builder& b) {
    const QString scans = b.folder("Desktop/스캔", b.day_within(15));
    for (int i = 0; i < 15; ++i) b.file(scans, QStringLiteral("scan%1.pdf").arg(i + 1, 4, 10, QChar('0')));
    const QString temp = b.folder("Desktop/임시", b.day_within(10));
    b.file(temp, "메모.txt");
    b.file(temp, "새 텍스트 문서.txt");
    b.file(temp, "캡처.png");
}

// Desktop items and their right folders. Names are written as office staff write them:
// with dates in several forms, client and project names, versions and free words.
std::vector<PlacementItem> desktop_items() {
    // The order of right matters: generate_office_home() makes sure that the first folder exists,
    // while the others are merely accepted answers.
    const auto file = [](const char* name, std::initializer_list<const char*> right) {
        PlacementItem item{QString::fromUtf8(name), false, {}};
        for (const char* r : right) item.right << QString::fromUtf8(r);
        return item;
    };
    const auto dir = [&](const char* name, std::initializer_list<const char*> right) {
        PlacementItem item = file(name, right);
        item.folder = true;
        return item;
    };
    // The years are literal and assume that today is in 2026. A name without a year, such as the
    // report for week 12, is expected in the 2026 folder, so moving office_home_today() to another
    // year means going through this table as well.
    return {
        // payroll
        file("급여명세서_2026_11_김민수.pdf", {"Documents/급여/2026/11월"}),
        file("급여명세서_2026_10.pdf", {"Documents/급여/2026/10월"}),
        file("급여대장_2025_03.xlsx", {"Documents/급여/2025/03월"}),
        file("4대보험_고지서_202611.pdf", {"Documents/급여/2026/11월"}),
        file("2026년 12월 급여명세서.pdf", {"Documents/급여/2026/12월"}),
        file("급여명세서_24년_7월.pdf", {"Documents/급여/2024/07월"}),
        // reports and minutes
        file("주간업무보고_2026_48주차.hwp", {"Documents/업무/주간보고/2026"}),
        file("주간업무보고_12주차.hwp", {"Documents/업무/주간보고/2026"}),
        file("월간업무보고_2026_11월.hwp", {"Documents/업무/월간보고/2026"}),
        file("회의록_2026-12-01_주간회의.hwp", {"Documents/업무/회의록/2026"}),
        file("팀회의록_20261203.docx", {"Documents/업무/회의록/2026"}),
        file("회의록_2025-06-17_전략회의(수정).hwp", {"Documents/업무/회의록/2025"}),
        file("출장보고서_부산.hwp", {"Documents/업무/출장/2026/부산_출장", "Documents/업무/출장/2025/부산_출장",
                                           "Documents/업무/출장/2024/부산_출장"}),
        // clients
        file("견적서_한빛상사_20261201.pdf", {"Documents/거래처/한빛상사/견적서"}),
        file("한빛상사_견적서_노트북.xlsx", {"Documents/거래처/한빛상사/견적서"}),
        file("유지보수계약서_대성산업_2026.pdf", {"Documents/거래처/대성산업/계약서"}),
        file("세금계산서_미래테크_202611.pdf", {"Documents/거래처/미래테크/세금계산서"}),
        file("청운물산 견적서 (2026-12).pdf", {"Documents/거래처/청운물산/견적서"}),
        file("동아전자_견적서_수정본.pdf", {"Documents/거래처/동아전자/견적서"}),
        file("공급계약서_새롬유통_2026.pdf", {"Documents/거래처/새롬유통/계약서"}),
        file("태평양건설_사업자등록증.pdf", {"Documents/거래처/태평양건설"}),
        file("하나로통신 견적서.pdf", {"Documents/거래처/하나로통신/견적서"}),
        // projects
        file("스마트팩토리_요구사항정의서_v2.docx", {"Documents/프로젝트/스마트팩토리 구축/기획"}),
        file("ERP_고도화_화면설계서_v3.pptx", {"Documents/프로젝트/ERP 고도화/설계"}),
        file("물류센터_착수회의록_20261120.hwp", {"Documents/프로젝트/신규 물류센터/회의록"}),
        file("홈페이지_개편_테스트결과서.docx", {"Documents/프로젝트/홈페이지 개편/산출물"}),
        file("고객만족도_사업계획서_최종.docx", {"Documents/프로젝트/고객만족도 조사/기획"}),
        file("메신저_도입_WBS_수정.xlsx", {"Documents/프로젝트/사내 메신저 도입"}),
        file("영업실적_2026_11_최종.xlsx", {"OneDrive/팀공유/영업팀/영업실적/2026"}),
        file("2026_광고집행_결과.pptx", {"OneDrive/팀공유/마케팅팀/광고집행/2026"}),
        // personnel, admin, accounting
        file("휴가신청서_20261222.hwp", {"Documents/인사/휴가신청"}),
        file("2025_연말정산_간소화자료.pdf", {"Documents/인사/연말정산/2025"}),
        file("법인카드_사용내역_2026_11.xlsx", {"Documents/총무/법인카드/2026"}),
        file("비품구매_요청서_복합기토너.hwp", {"Documents/총무/비품구매"}),
        file("차량운행일지_2026_11.xlsx", {"Documents/총무/차량관리"}),
        file("지출결의서_20260312.pdf", {"Documents/회계/전표/2026/03월"}),
        file("2026_부서별_예산_집행현황_12월.xlsx", {"Documents/회계/예산/2026"}),
        file("정보보안_교육이수증_2026.pdf", {"Documents/인사/교육이수"}),
        // personal
        file("건강검진_결과_2026.pdf", {"Documents/개인/건강검진"}),
        file("이력서_김민수_2026.docx", {"Documents/개인/이력서"}),
        // photos, videos, music, downloads
        file("제주_2026_가족여행.jpg", {"Pictures/2026/제주"}),
        file("사진_강릉_바다.jpg", {"Pictures/2024/강릉"}),
        file("부산_2026_야경.jpg", {"Pictures/2026/부산"}),
        file("IMG_20230715_제주.jpg", {"Pictures/2023/제주"}),
        file("스크린샷 2026-12-14 093512.png", {"Pictures/스크린샷"}),
        file("가족사진_20261103.jpg", {"Pictures/가족"}),
        file("2026_제주_드론영상.mp4", {"Videos/2026/제주"}),
        file("엑셀_실무_강의_2편.mp4", {"Videos/교육영상"}),
        file("아이유 - 새노래.mp3", {"Music/아이유"}),
        file("KakaoTalk_20261214_175530123.jpg", {"Documents/카카오톡 받은 파일"}),
        file("ChromeSetup.exe", {"Downloads/설치파일"}),
        // folders
        dir("2026_11_급여자료", {"Documents/급여/2026/11월"}),
        dir("2025_송년회_사진", {"Pictures/회사행사/2025_송년회"}),
        dir("아이유 앨범", {"Music/아이유"}),
    };
}

}  // namespace

// Fixed so that the calendar limits and the literal years in the item table agree whenever the
// program is run.
QDate office_home_today() { return QDate(2026, 12, 15); }

// The root may already hold files: existing ones are left as they are and not counted in files,
// while folders counts each path asked for, whether or not it was there before.
OfficeHome generate_office_home(const QString& root, unsigned seed) {
    OfficeHome out;
    out.home = QDir(root).absolutePath();
    out.desktop = out.home + "/Desktop";
    // Made before the Builder starts, so these seven are not counted or dated, and generators can
    // write straight into them.
    for (const char* top : {"Desktop", "Documents", "Downloads", "OneDrive", "Pictures", "Videos", "Music"}) {
        out.roots << out.home + "/" + top;
        QDir().mkpath(out.home + "/" + top);
    }
    Builder b(out.home, seed);
    clients(b);
    payroll(b);
    reports(b);
    projects(b);
    finished_projects(b);
    shared_folders(b);
    office(b);
    media(b);
    downloads(b);
    desktop_folders(b);
    // The list is gone through twice below. The first pass also gives right folders that already
    // exist a date within the last 20 days if that is later. It calls first(), so no item may have
    // an empty right list.
    out.items = desktop_items();
    // A right folder that the draw left out was made by the user and is still empty.
    for (const PlacementItem& item : out.items) b.folder(item.right.first(), b.day_within(20));
    for (const PlacementItem& item : out.items) {
        if (item.folder) {
            // A folder item gets one file of its own name inside, so it is not empty, and both
            // enter the counts.
            const QString made = b.folder("Desktop/" + item.name, b.day_within(3));
            b.file(made, item.name + "_1.pdf");
        } else {
            b.file("Desktop", item.name);
        }
    }
    // Must follow the last file() call, because adding an entry to a folder resets its
    // modification time to the real present. Files themselves keep the time at which they were
    // written.
    b.apply_dates();
    out.folders = b.folders;
    out.files = b.files;
    return out;
}

}  // namespace kelvora::bench
