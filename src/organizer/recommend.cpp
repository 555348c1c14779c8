// The learned ranking: a file name's tokens scored against the published folder profiles.
#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "organizer/folder_profile_index.h"

namespace kelvora {

namespace {

constexpr double RECENT_SECONDS = 15'552'000;  // 180 days
constexpr double RECENT_FACTOR = 1.15;
constexpr int SHALLOW_DEPTH = 4;
constexpr double DEPTH_FACTOR = 0.97;
// A known beginning or end of an unknown query token counts half.
constexpr double PART_FACTOR = 0.5;
// A folder of the item's year (month) is preferred, one of another year (month) less so.
constexpr double YEAR_SAME = 1.5;
constexpr double YEAR_OTHER = 0.8;
constexpr double MONTH_SAME = 1.3;
constexpr double MONTH_OTHER = 0.85;
// A folder gains from a query token it lacks when the folders of its kind commonly hold
// it: at least two of them and a quarter of them; it gains this share of their best.
constexpr double KIND_FACTOR = 0.5;
constexpr quint32 KIND_MIN_HOLDERS = 2;
constexpr double KIND_MIN_SHARE = 0.25;
// How many folders above a folder speak for it in the coverage of the query.
constexpr int ANCESTOR_LEVELS = 3;
// How many folders matched by name the mends look at, the best by the plain score.
constexpr size_t MENDED_HITS = 300;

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

double date_factor(const NameDate& item, const NameDate& folder) {
    double f = 1.0;
    if (item.year != 0 && folder.year != 0) f *= item.year == folder.year ? YEAR_SAME : YEAR_OTHER;
    if (item.month != 0 && folder.month != 0) f *= item.month == folder.month ? MONTH_SAME : MONTH_OTHER;
    return f;
}

// True when the folder's date gives every part of the item's date, and the same.
bool same_date(const NameDate& item, const NameDate& folder) {
    return (item.year != 0 || item.month != 0) && (item.year == 0 || item.year == folder.year) &&
           (item.month == 0 || item.month == folder.month);
}

// One token of the query with its postings and the share of their weight that counts.
struct QueryTerm {
    QString text;
    const TermStats* stats;
    double factor;
    bool extension = false;
    bool counter = false;  // counts only where a folder's own name holds it
};

// The query's tokens that the tables know, each once; for a name token they don't know,
// its longest known beginning and its longest known end ("팀회의록" → "회의록"), and for
// one they know, its longest ending that is a folder's name, at PART_FACTOR, unless the
// query has them already.
std::vector<QueryTerm> query_terms(const IndexTables& tables, const QStringList& tokens, bool mended) {
    std::vector<QueryTerm> out;
    const auto known = [&](const QString& token) -> const TermStats* {
        const auto it = tables.terms.constFind(token);
        return it == tables.terms.cend() || it->size == 0 ? nullptr : &*it;
    };
    for (const QString& token : tokens)
        if (const TermStats* stats = known(token))
            out.push_back({token, stats, 1.0, is_extension_token(token), mended && is_counter_token(token)});
    for (const QString& token : tokens) {
        if (!mended) break;
        if (is_extension_token(token)) continue;
        const bool known_token = known(token) != nullptr;
        const auto add_part = [&](const QString& part) {
            // A known token adds only an ending that names folders: the head of a compound
            // (유지보수계약서 → 계약서).
            if (known_token && !tables.kinds.contains(part)) return false;
            if (tokens.contains(part)) return true;
            const TermStats* stats = known(part);
            if (!stats) return false;
            for (const QueryTerm& t : out)
                if (t.text == part) return true;
            out.push_back({part, stats, PART_FACTOR, false, is_counter_token(part)});
            return true;
        };
        for (qsizetype len = token.size() - 1; len >= 2 && !known_token; --len)
            if (!token[len].isLowSurrogate() && add_part(token.first(len))) break;
        for (qsizetype len = token.size() - 1; len >= 2; --len)
            if (!token[token.size() - len].isLowSurrogate() && add_part(token.last(len))) break;
    }
    return out;
}

struct Hit {
    qint32 folder;
    double score;
    bool by_name;     // a name token (not only the extension) matched
    double base = 0;  // the score before a date lifted it; breaks ties among lifted folders
};

// What the folders of one kind say about a query term: how many hold it, and its
// largest contribution among them.
struct KindEvidence {
    quint32 holders = 0;
    double best = 0;
};

// When the folders of a kind (see folder_kind) commonly hold a query name term, every
// folder of that kind that lacks it gains KIND_FACTOR of their best contribution; a
// folder not matched so far joins the hits this way (the current month's folder that
// holds no payslip yet).
void add_kind_evidence(const IndexTables& tables, const std::vector<QueryTerm>& terms, std::vector<Hit>& hits,
                       std::vector<qint32>& slot, std::vector<double>& contributions) {
    const size_t width = terms.size();
    std::vector<QHash<QString, KindEvidence>> kinds(width);
    for (size_t i = 0; i < hits.size(); ++i) {
        const QString& kind = tables.folders[size_t(hits[i].folder)].kind;
        if (kind.isEmpty()) continue;
        for (size_t t = 0; t < width; ++t) {
            const double c = contributions[i * width + t];
            if (c <= 0 || terms[t].extension || terms[t].counter) continue;
            KindEvidence& k = kinds[t][kind];
            ++k.holders;
            k.best = std::max(k.best, c);
        }
    }
    for (size_t t = 0; t < width; ++t) {
        for (auto k = kinds[t].cbegin(); k != kinds[t].cend(); ++k) {
            const auto members = tables.kinds.constFind(k.key());
            if (members == tables.kinds.cend() || k->holders < KIND_MIN_HOLDERS ||
                double(k->holders) < KIND_MIN_SHARE * double(members->size()))
                continue;
            const double gain = KIND_FACTOR * k->best;
            for (const qint32 folder : *members) {
                if (folder < 0 || size_t(folder) >= slot.size()) continue;
                qint32& s = slot[size_t(folder)];
                if (s < 0) {
                    s = qint32(hits.size());
                    hits.push_back({folder, 0, true, 0});
                    contributions.resize(contributions.size() + width, 0.0);
                }
                double& c = contributions[size_t(s) * width + t];
                if (c > 0) continue;
                c = gain;
                hits[size_t(s)].score += gain;
                hits[size_t(s)].by_name = true;
            }
        }
    }
}

// Only the best MENDED_HITS folders matched by name (by the plain score) go on to the
// mends, which keeps the organizer's ranking as cheap as the plain one on big trees;
// folders matched only by the extension all stay.
void keep_best_name_hits(std::vector<Hit>& hits, std::vector<qint32>& slot, std::vector<double>& contributions,
                         size_t width) {
    std::vector<double> scores;
    for (const Hit& hit : hits)
        if (hit.by_name) scores.push_back(hit.score);
    if (scores.size() <= MENDED_HITS) return;
    std::nth_element(scores.begin(), scores.begin() + (MENDED_HITS - 1), scores.end(), std::greater<>());
    const double floor = scores[MENDED_HITS - 1];
    size_t kept = 0, ties = 0;
    for (size_t i = 0; i < hits.size(); ++i) {
        const bool keep = !hits[i].by_name || hits[i].score > floor || (hits[i].score == floor && ties++ < MENDED_HITS);
        if (!keep) {
            slot[size_t(hits[i].folder)] = -1;
            continue;
        }
        slot[size_t(hits[i].folder)] = qint32(kept);
        hits[kept] = hits[i];
        std::copy_n(contributions.begin() + qsizetype(i * width), width, contributions.begin() + qsizetype(kept * width));
        ++kept;
    }
    hits.resize(kept);
    contributions.resize(kept * width);
}

// The reason of one scored folder: its two largest name-token contributions, largest first
// (ties in query order), or "파일종류" when only the extension matched.
QString reason_of(const std::vector<QueryTerm>& terms, const double* contributions) {
    int best = -1, second = -1;
    for (int t = 0; t < int(terms.size()); ++t) {
        if (contributions[t] <= 0 || terms[size_t(t)].extension) continue;
        if (best < 0 || contributions[t] > contributions[best]) {
            second = best;
            best = t;
        } else if (second < 0 || contributions[t] > contributions[second]) {
            second = t;
        }
    }
    if (best < 0) return QStringLiteral("파일종류");
    const QString& first = terms[size_t(best)].text;
    return second < 0 ? first : first + u'·' + terms[size_t(second)].text;
}

// A folder matched by name is weighed by the square of the share of the query's name
// tokens that it or the folders up to ANCESTOR_LEVELS above it explain (each token
// counting by its inverse document frequency), so that one that explains every word of
// the name comes before one that explains a single word many times over.
void weigh_by_coverage(const IndexTables& tables, const std::vector<QueryTerm>& terms, std::vector<Hit>& hits,
                       const std::vector<double>& contributions) {
    const size_t width = std::min<size_t>(terms.size(), 64);
    double total = 0;
    for (size_t t = 0; t < width; ++t)
        if (!terms[t].extension) total += terms[t].stats->idf;
    if (total <= 0) return;
    // The query terms that each folder's own name holds, as bits; worked out once per folder.
    QHash<qint32, quint64> named;
    NameTokenizer tokenizer;
    const auto name_bits = [&](qint32 folder) {
        const auto it = named.constFind(folder);
        if (it != named.cend()) return *it;
        quint64 bits = 0;
        tokenizer.tokens(tables.folders[size_t(folder)].name, false, std::numeric_limits<int>::max(), [&](QStringView tok) {
            for (size_t t = 0; t < width; ++t)
                if (!terms[t].extension && terms[t].text == tok) bits |= quint64(1) << t;
        });
        return *named.insert(folder, bits);
    };
    for (size_t i = 0; i < hits.size(); ++i) {
        if (!hits[i].by_name) continue;
        quint64 covered_bits = 0;
        for (size_t t = 0; t < width; ++t)
            if (contributions[i * terms.size() + t] > 0) covered_bits |= quint64(1) << t;
        // The names of the folders above count too: 대성산업/계약서 explains 대성산업.
        qint32 up = tables.folders[size_t(hits[i].folder)].parent;
        for (int level = 0; level < ANCESTOR_LEVELS && up >= 0 && size_t(up) < tables.folders.size(); ++level) {
            covered_bits |= name_bits(up);
            up = tables.folders[size_t(up)].parent;
        }
        double covered = 0;
        for (size_t t = 0; t < width; ++t)
            if (!terms[t].extension && (covered_bits >> t) & 1) covered += terms[t].stats->idf;
        const double share = covered / total;
        hits[i].score *= share * share;
    }
}

// The item's year and month: among the folders matched by the same name tokens, one of
// that year and month first takes the best score among them; then every dated folder is
// weighed by its date (date_factor).
void prefer_dated(const IndexTables& tables, const NameDate& date, const std::vector<QueryTerm>& terms,
                  std::vector<Hit>& hits, const std::vector<double>& contributions) {
    if (date.year == 0 && date.month == 0) return;
    const size_t width = terms.size();
    const auto signature = [&](size_t i) {
        quint64 bits = 0;
        for (size_t t = 0; t < std::min<size_t>(width, 64); ++t)
            if (!terms[t].extension && contributions[i * width + t] > 0) bits |= quint64(1) << t;
        return bits;
    };
    QHash<quint64, double> best;
    for (size_t i = 0; i < hits.size(); ++i) {
        double& b = best[signature(i)];
        b = std::max(b, hits[i].score);
    }
    for (size_t i = 0; i < hits.size(); ++i) {
        Hit& hit = hits[i];
        const NameDate& folder = tables.folders[size_t(hit.folder)].date;
        const double factor = date_factor(date, folder);
        hit.base = hit.score * factor;
        if (hit.by_name && same_date(date, folder)) hit.score = std::max(hit.score, best.value(signature(i)));
        hit.score *= factor;
    }
}

// The learned ranking; item_date null: exactly as specified, else with the organizer's
// mends (see rank_learned).
QList<Recommendation> learned_ranking(const IndexTables& tables, const QString& filename, int top_n, double now,
                                      const FolderCheck& is_folder, const NameDate* item_date) {
    if (top_n <= 0 || tables.folders.empty()) return {};
    QStringList tokens = tokenize_name(filename);
    if (const QString ext = extension_token(filename); !ext.isEmpty()) tokens.append(ext);
    tokens.removeDuplicates();
    if (tokens.isEmpty()) return {};
    const bool mended = item_date != nullptr;
    const std::vector<QueryTerm> terms = query_terms(tables, tokens, mended);

    // Per scored folder: its score and one contribution per query term.
    const size_t width = terms.size();
    std::vector<qint32> slot(tables.folders.size(), -1);
    std::vector<Hit> hits;
    std::vector<double> contributions;
    NameTokenizer tokenizer;
    const auto own_name_count = [&](const FolderRecord& folder, const QString& token) {
        int n = 0;
        tokenizer.tokens(folder.name, false, std::numeric_limits<int>::max(), [&](QStringView t) { n += t == token; });
        return n;
    };
    for (size_t t = 0; t < width; ++t) {
        const QueryTerm& term = terms[t];
        for (const Posting& posting : tables.postings_of(*term.stats)) {
            if (posting.folder < 0 || size_t(posting.folder) >= slot.size()) continue;
            const double weight =
                term.counter ? NAME_W * own_name_count(tables.folders[size_t(posting.folder)], term.text) : posting.weight;
            if (weight <= 0) continue;
            qint32& s = slot[size_t(posting.folder)];
            if (s < 0) {
                s = qint32(hits.size());
                hits.push_back({posting.folder, 0, false, 0});
                contributions.resize(contributions.size() + width, 0.0);
            }
            const double contribution = weight * term.stats->idf * term.factor;
            Hit& hit = hits[size_t(s)];
            hit.score += contribution;
            hit.by_name = hit.by_name || !term.extension;
            contributions[size_t(s) * width + t] += contribution;
        }
    }
    if (hits.empty()) return {};
    if (mended) {
        keep_best_name_hits(hits, slot, contributions, width);
        add_kind_evidence(tables, terms, hits, slot, contributions);
        weigh_by_coverage(tables, terms, hits, contributions);
    }

    for (Hit& hit : hits) {
        const FolderRecord& folder = tables.folders[size_t(hit.folder)];
        if (folder.mtime != 0 && now - folder.mtime < RECENT_SECONDS) hit.score *= RECENT_FACTOR;
        hit.score *= depth_factor(folder.depth);
    }
    if (mended) prefer_dated(tables, *item_date, terms, hits, contributions);
    // A folder that shares a name token comes before one that shares only the file type;
    // equal scores in walk order, so that the same tables always give the same list.
    const auto better = [mended](const Hit& a, const Hit& b) {
        if (mended && a.by_name != b.by_name) return a.by_name;
        if (a.score != b.score) return a.score > b.score;
        return a.base != b.base ? a.base > b.base : a.folder < b.folder;
    };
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
        out.append({path, hit.score, reason_of(terms, &contributions[size_t(order[i]) * width]), hit.by_name});
    }
    return out;
}

}  // namespace

QList<Recommendation> recommend_in_tables(const IndexTables& tables, const QString& filename, int top_n,
                                          double now, const FolderCheck& is_folder) {
    return learned_ranking(tables, filename, top_n, now, is_folder, nullptr);
}

QList<Recommendation> rank_learned(const IndexTables& tables, const QString& query, int top_n, double now,
                                   const FolderCheck& is_folder, const NameDate& item_date) {
    return learned_ranking(tables, query, top_n, now, is_folder, &item_date);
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

QList<Recommendation> FolderProfileIndex::rank_learned(const QString& query, int top_n, double now,
                                                       const FolderCheck& is_folder, const NameDate& item_date) const {
    if (!ready()) return {};
    const std::shared_ptr<const IndexTables> snapshot = tables();
    if (!snapshot) return {};
    return kelvora::rank_learned(*snapshot, query, top_n, now, is_folder, item_date);
}

}  // namespace kelvora
