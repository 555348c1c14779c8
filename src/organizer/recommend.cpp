// The learned ranking: a file name's tokens scored against the published folder profiles.
#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

#include "organizer/folder_profile_index.h"

namespace kelvora {

namespace {

constexpr double RECENT_SECONDS = 15'552'000;  // 180 days
constexpr double RECENT_FACTOR = 1.15;
constexpr int SHALLOW_DEPTH = 4;
constexpr double DEPTH_FACTOR = 0.97;

// 0.97 ^ (depth - 4) for folders deeper than 4, 1 above; computed once.
double depth_factor(int depth) {
    static const std::array<double, 64> factors = [] {
        std::array<double, 64> f{};
        for (size_t d = 0; d < f.size(); ++d) f[d] = int(d) > SHALLOW_DEPTH ? std::pow(DEPTH_FACTOR, int(d) - SHALLOW_DEPTH) : 1.0;
        return f;
    }();
    if (depth <= SHALLOW_DEPTH) return 1.0;
    return size_t(depth) < factors.size() ? factors[size_t(depth)] : std::pow(DEPTH_FACTOR, depth - SHALLOW_DEPTH);
}

struct Hit {
    qint32 folder;
    double score;
};

// The reason of one scored folder: its two largest name-token contributions, largest first
// (ties in query order), or "파일종류" when only the extension matched.
QString reason_of(const QStringList& tokens, const double* contributions) {
    int best = -1, second = -1;
    for (int t = 0; t < tokens.size(); ++t) {
        if (contributions[t] <= 0 || is_extension_token(tokens[t])) continue;
        if (best < 0 || contributions[t] > contributions[best]) {
            second = best;
            best = t;
        } else if (second < 0 || contributions[t] > contributions[second]) {
            second = t;
        }
    }
    if (best < 0) return QStringLiteral("파일종류");
    return second < 0 ? tokens[best] : tokens[best] + u'·' + tokens[second];
}

}  // namespace

QList<Recommendation> recommend_in_tables(const IndexTables& tables, const QString& filename, int top_n,
                                          double now, const FolderCheck& is_folder) {
    if (top_n <= 0 || tables.folders.empty()) return {};
    QStringList tokens = tokenize_name(filename);
    if (const QString ext = extension_token(filename); !ext.isEmpty()) tokens.append(ext);
    tokens.removeDuplicates();
    if (tokens.isEmpty()) return {};

    // Per scored folder: its score and one contribution per query token.
    const qsizetype width = tokens.size();
    std::vector<qint32> slot(tables.folders.size(), -1);
    std::vector<Hit> hits;
    std::vector<double> contributions;
    for (qsizetype t = 0; t < width; ++t) {
        const auto term = tables.terms.constFind(tokens[t]);
        if (term == tables.terms.cend()) continue;
        for (const Posting& posting : tables.postings_of(*term)) {
            if (posting.folder < 0 || size_t(posting.folder) >= slot.size()) continue;
            qint32& s = slot[size_t(posting.folder)];
            if (s < 0) {
                s = qint32(hits.size());
                hits.push_back({posting.folder, 0});
                contributions.resize(contributions.size() + size_t(width), 0.0);
            }
            const double contribution = double(posting.weight) * term->idf;
            hits[size_t(s)].score += contribution;
            contributions[size_t(s) * size_t(width) + size_t(t)] += contribution;
        }
    }
    if (hits.empty()) return {};

    for (Hit& hit : hits) {
        const FolderRecord& folder = tables.folders[size_t(hit.folder)];
        if (folder.mtime != 0 && now - folder.mtime < RECENT_SECONDS) hit.score *= RECENT_FACTOR;
        hit.score *= depth_factor(folder.depth);
    }
    // Equal scores in walk order, so that the same tables always give the same list.
    const auto better = [](const Hit& a, const Hit& b) { return a.score != b.score ? a.score > b.score : a.folder < b.folder; };
    const size_t walk = std::min(hits.size(), size_t(top_n) * 2);
    std::vector<qint32> order(hits.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = qint32(i);
    std::partial_sort(order.begin(), order.begin() + qsizetype(walk), order.end(),
                      [&](qint32 a, qint32 b) { return better(hits[size_t(a)], hits[size_t(b)]); });

    const FolderCheck& exists = folder_check_or_default(is_folder);
    QList<Recommendation> out;
    for (size_t i = 0; i < walk && out.size() < top_n; ++i) {
        const Hit& hit = hits[size_t(order[i])];
        const QString& path = tables.folders[size_t(hit.folder)].path;
        if (!exists(path)) continue;
        out.append({path, hit.score, reason_of(tokens, &contributions[size_t(order[i]) * size_t(width)])});
    }
    return out;
}

QList<Recommendation> FolderProfileIndex::recommend(const QString& filename, int top_n) const {
    return recommend(filename, top_n, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, {});
}

QList<Recommendation> FolderProfileIndex::recommend(const QString& filename, int top_n, double now,
                                                    const FolderCheck& is_folder) const {
    if (!ready()) return {};
    const std::shared_ptr<const IndexTables> snapshot = tables();
    if (!snapshot) return {};
    return recommend_in_tables(*snapshot, filename, top_n, now, is_folder);
}

}  // namespace kelvora
