/*
 * Builds a reproducible tree of empty files on disk: folders first, then a few crowded folders,
 * then the remaining files spread at random. Names, depths and places all come from one seeded
 * generator, so the order of the draws is part of the result and an extra draw changes everything
 * after it. A marker written last tells a later call that the tree is complete; that call returns
 * only the top folders' paths, with all counts left at zero.
 */
#include "user_tree_generator.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <random>
#include <vector>

namespace kelvora::bench {

namespace {

const QStringList KOREAN = {
    "연구비", "정산", "견적서", "보고서", "회의록", "계획서", "과제", "논문", "발표", "세미나",
    "출장", "구매", "영수증", "세금계산서", "거래명세서", "학과", "공문", "안내문", "강의", "교육",
    "실험", "측정", "데이터", "결과", "분석", "박막", "증착", "공정", "장비", "시약",
    "예산", "협약", "사업", "연차", "실적", "평가", "인사", "행정", "장학", "졸업",
    "입학", "수업", "시험", "성적", "계약", "특허", "기술이전", "창업", "지원", "신청서",
    "사진", "개인", "이력서", "추천서", "설치", "드라이버", "매뉴얼", "참고문헌", "초록", "포스터",
};
const QStringList ENGLISH = {
    "report", "budget", "paper", "draft", "manuscript", "revision", "slides", "meeting", "notes", "invoice",
    "quote", "receipt", "project", "proposal", "summary", "analysis", "data", "results", "figure", "table",
    "thesis", "lecture", "course", "syllabus", "exam", "grades", "contract", "patent", "startup", "plan",
    "ALD", "CVD", "XRD", "SEM", "TEM", "VASP", "DFT", "battery", "wafer", "sensor",
    "Alpha", "Beta", "Gamma", "Delta", "Omega", "Phoenix", "Atlas", "Orion", "Nova", "Vega",
    "install", "setup", "driver", "manual", "photos", "scan", "backup", "archive", "misc", "personal",
};
const QStringList EXTENSIONS = {".pdf", ".hwp", ".hwpx", ".docx", ".xlsx", ".pptx", ".jpg", ".png", ".txt", ".zip"};
const QStringList SKIPPED = {".git", "node_modules", "__pycache__", "Temp", ".cache"};

const char* MARKER = ".kelvora-bench-tree";

class Names {
public:
    explicit Names(unsigned seed) : rng_(seed) {}

    // Gives 0 to n - 1, so n must be at least 1 and pick needs a non-empty list.
    int uniform(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    const QString& pick(const QStringList& list) { return list[uniform(int(list.size()))]; }
    QString date() {
        // Days stop at 28 so that the date exists in every month; years run from 2019 to 2025, as
        // in 20240307.
        return QStringLiteral("%1%2%3").arg(2019 + uniform(7)).arg(1 + uniform(12), 2, 10, QChar('0')).arg(1 + uniform(28), 2, 10, QChar('0'));
    }

    QString folder() {
        switch (uniform(8)) {
        case 0: return pick(KOREAN);
        case 1: return pick(KOREAN) + "_" + pick(KOREAN);
        case 2: return QString::number(2019 + uniform(7)) + "_" + pick(KOREAN);
        case 3: return pick(ENGLISH) + " " + pick(ENGLISH);
        case 4: return pick(ENGLISH) + "_" + pick(KOREAN);
        case 5: return "Project " + pick(ENGLISH);
        case 6: return date().mid(2) + "_" + pick(KOREAN) + " " + pick(KOREAN);
        default: return pick(KOREAN) + " (" + pick(ENGLISH) + ")";
        }
    }

    QString file(int serial) {
        QString base;
        switch (uniform(7)) {
        case 0: base = pick(KOREAN) + "_" + pick(KOREAN) + "_" + date() + "_v" + QString::number(1 + uniform(5)); break;
        case 1: base = pick(ENGLISH) + " " + pick(ENGLISH) + " (" + pick(KOREAN) + ")"; break;
        case 2: base = "scan" + QStringLiteral("%1").arg(uniform(10000), 4, 10, QChar('0')); break;
        case 3: base = "[" + pick(KOREAN) + "] " + pick(KOREAN) + "·" + pick(KOREAN) + " 최종"; break;
        case 4: base = date() + "_" + pick(ENGLISH) + "-" + pick(ENGLISH) + "_" + pick(ENGLISH); break;
        case 5: base = pick(KOREAN) + pick(KOREAN) + " " + pick(ENGLISH); break;
        // One in ten of these names, about one file in seventy, starts with the ~$ that Office
        // puts before its lock files.
        default: base = (uniform(10) == 0 ? "~$" : "") + pick(ENGLISH) + "_" + pick(KOREAN); break;
        }
        // The serial number keeps names apart even when the same words are drawn twice for one
        // folder.
        return base + "_" + QString::number(serial) + pick(EXTENSIONS);
    }

private:
    std::mt19937 rng_;
};

struct Folder {
    QString path;
    int depth;
};

bool touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

}  // namespace

GeneratedTree generate_user_tree(const QString& root, const TreeShape& shape) {
    GeneratedTree out;
    for (const char* top : {"Desktop", "Documents", "Downloads", "OneDrive"}) out.roots << root + "/" + top;
    if (QFile::exists(root + "/" + MARKER)) return out;

    QDir().mkpath(root);
    Names names(shape.seed);
    std::vector<Folder> folders;
    QSet<QString> taken;
    for (const QString& top : out.roots) {
        QDir().mkpath(top);
        folders.push_back({top, 1});
    }
    while (int(folders.size()) < shape.folders) {
        const Folder& parent = folders[size_t(names.uniform(int(folders.size())))];
        // The top folders have depth 1, so adding folders needs a max_depth of at least 2. A
        // parent at the limit costs one round and another is drawn.
        if (parent.depth >= shape.max_depth) continue;
        QString name = names.uniform(100) == 0 ? names.pick(SKIPPED) : names.folder();
        QString path = parent.path + "/" + name;
        // A name repeated under the same parent becomes "name (2)", then "name (3)".
        for (int n = 2; taken.contains(path); ++n) path = parent.path + "/" + name + " (" + QString::number(n) + ")";
        if (!QDir().mkdir(path)) continue;
        taken.insert(path);
        // Read before push_back, which may move the vector's contents and leave parent dangling.
        const int depth = parent.depth + 1;
        folders.push_back({path, depth});
        out.deepest = std::max(out.deepest, depth);
    }
    out.folders = int(folders.size());

    int serial = 0;
    // By default 20 x 2500 = 50000 files land here, and serial carries on into the loop below,
    // which adds the other 150000. A folder drawn twice gets both batches. serial counts attempts,
    // out.files only the files created.
    for (int b = 0; b < shape.big_folders; ++b) {
        const Folder& big = folders[size_t(names.uniform(int(folders.size())))];
        for (int i = 0; i < shape.files_per_big_folder; ++i) out.files += touch(big.path + "/" + names.file(serial++));
    }
    while (serial < shape.files) {
        const Folder& f = folders[size_t(names.uniform(int(folders.size())))];
        out.files += touch(f.path + "/" + names.file(serial++));
    }
    touch(root + "/" + MARKER);
    return out;
}

}  // namespace kelvora::bench
