// The name builder on one page of Korean text (about 4 KB), as a reader hands it over for
// every document. Target: median under 1 ms per call.
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "suggest/name_builder.h"

using namespace kelvora;

namespace {

// Fixed header lines come first, then numbered items until the page is large enough. Item 1, for
// example, gets model A-101, quantity 2 (1 % 7 + 1) and unit price 12350 (12000 + 350).
QString quotation_page() {
    QStringList lines = {"견 적 서", "견적번호: Q-2026-0215", "수신: 토브렐랩스 귀중", "공급자 상호: 한빛전자",
                         "대표자: 홍길동", "사업장소재지: 서울특별시 강남구 테헤란로 123", "전화: 02-123-4567"};
    // The size is taken in UTF-8 bytes because a Hangul syllable is one QChar but three bytes. The
    // loop stops at the first size of 4096 or more, so the page runs over by no more than one
    // line.
    for (int i = 1; lines.join(u'\n').toUtf8().size() < 4096; ++i)
        lines << QStringLiteral("%1. 산업용 센서 모듈 교체 및 설치 작업 (규격 A-%2) 수량 %3 단가 %4원 비고 없음")
                     .arg(i).arg(100 + i).arg(i % 7 + 1).arg(12000 + 350 * i);
    return lines.join(u'\n');
}

QString report_page() {
    QStringList lines = {"2026년도 상반기 국가연구개발사업 성과평가 결과 보고서", "주관기관: 한빛대학교 산학협력단",
                         "1. 사업 개요"};
    for (int i = 1; lines.join(u'\n').toUtf8().size() < 4096; ++i)
        lines << QStringLiteral("본 과제는 %1차년도 연구 목표에 따라 시제품 개발과 성능 검증을 수행하였으며 그 결과는 다음과 같습니다.")
                     .arg(i);
    return lines.join(u'\n');
}

// Each call is timed by itself, so a few slow runs hardly move the median. The last result stays
// in name for main to print.
double median_us(const QString& page, const QString& filename, QString& name) {
    constexpr int runs = 2000;
    std::vector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        name = _clean_filename_structured(page, page, 50, filename);
        times.push_back(timer.nsecsElapsed() / 1e3);
    }
    // A full sort is not needed: nth_element settles the value at index 1000, the upper of the two
    // middle values of 2000 runs.
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

}  // namespace

int main() {
    int failures = 0;
    for (const auto& [label, page, filename] :
         {std::tuple{"quotation", quotation_page(), QStringLiteral("scan0001.pdf")},
          std::tuple{"report", report_page(), QStringLiteral("성과평가.hwp")}}) {
        QString name;
        const double us = median_us(page, filename, name);
        std::printf("%-10s %5lld bytes  median %7.1f us  -> %s\n", label, static_cast<long long>(page.toUtf8().size()), us,
                    qPrintable(name));
        if (us >= 1000.0) ++failures;
    }
    std::printf("target: median under 1000 us per call: %s\n", failures ? "MISSED" : "met");
    return failures ? 1 : 0;
}
