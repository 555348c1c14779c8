// The learned ranking: a file name's tokens scored against the published folder profiles.
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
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
// A folder gains from a query token it lacks by the share of the folders of its name
// that hold the token, at this factor.
constexpr double KIND_FACTOR = 0.5;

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

// A number with a counter ("12주차", "03월", "24년", "3분기", "2차"): a position in a
// calendar or a series, which recurs under every year and project.
bool is_counter_token(const QString& token) {
    static const QRegularExpression counter(QStringLiteral("^[0-9]+(년|월|일|주|주차|분기|차|회|회차|편|호|기)$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return !token.isEmpty() && token.front().isDigit() && counter.match(token).hasMatch();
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
// its longest known beginning and its longest known end ("팀회의록" → "회의록"), at
// PART_FACTOR, unless the query has them already.
std::vector<QueryTerm> query_terms(const IndexTables& tables, const QStringList& tokens) {
    std::vector<QueryTerm> out;
    const auto known = [&](const QString& token) -> const TermStats* {
        const auto it = tables.terms.constFind(token);
        return it == tables.terms.cend() || it->size == 0 ? nullptr : &*it;
    };
    for (const QString& token : tokens)
        if (const TermStats* stats = known(token))
            out.push_back({token, stats, 1.0, is_extension_token(token), is_counter_token(token)});
    for (const QString& token : tokens) {
        if (is_extension_token(token) || known(token)) continue;
        const auto add_part = [&](const QString& part) {
            if (tokens.contains(part)) return true;
            const TermStats* stats = known(part);
            if (!stats) return false;
            for (const QueryTerm& t : out)
                if (t.text == part) return true;
            out.push_back({part, stats, PART_FACTOR, false, is_counter_token(part)});
            return true;
        };
        for (qsizetype len = token.size() - 1; len >= 2; --len)
            if (!token[len].isLowSurrogate() && add_part(token.first(len))) break;
        for (qsizetype len = token.size() - 1; len >= 2; --len)
            if (!token[token.size() - len].isLowSurrogate() && add_part(token.last(len))) break;
    }
    return out;
}

struct Hit {
    qint32 folder;
    double score;
    bool by_name;  // a name token (not only the extension) matched
};

// What the folders of one name say about a query term: how many hold it, and its
// largest contribution among them.
struct KindEvidence {
    quint32 holders = 0;
    double best = 0;
};

// Folders matched by name gain from the query's name terms they lack, by the share of
// the folders of their name that hold the term.
void add_kind_evidence(const IndexTables& tables, const std::vector<QueryTerm>& terms, std::vector<Hit>& hits,
                       std::vector<double>& contributions) {
    const size_t width = terms.size();
    if (width < 2) return;
    std::vector<QHash<QString, KindEvidence>> kinds(width);
    for (size_t i = 0; i < hits.size(); ++i) {
        const QString& name = tables.folders[size_t(hits[i].folder)].name;
        for (size_t t = 0; t < width; ++t) {
            const double c = contributions[i * width + t];
            if (c <= 0 || terms[t].extension || terms[t].counter) continue;
            KindEvidence& k = kinds[t][name];
            ++k.holders;
            k.best = std::max(k.best, c);
        }
    }
    for (size_t i = 0; i < hits.size(); ++i) {
        Hit& hit = hits[i];
        if (!hit.by_name) continue;
        const QString& name = tables.folders[size_t(hit.folder)].name;
        const double named = double(tables.name_counts.value(name, 1));
        for (size_t t = 0; t < width; ++t) {
            if (contributions[i * width + t] > 0) continue;
            const auto k = kinds[t].constFind(name);
            if (k == kinds[t].cend()) continue;
            const double gain = KIND_FACTOR * k->best * std::min(1.0, double(k->holders) / named);
            hit.score += gain;
            contributions[i * width + t] += gain;
        }
    }
}

// The reason of one scored folder: its two largest name-token contributions, largest first
// (ties in query order), or "파일종류" when only the extension matched.
QString reason_of(const std::vector<QueryTerm>& terms, const double* contributions) {
    int best = -1, second = -1;
    for (int t = 0; t < int(terms.size()); ++t) {
        if (contributions[t] <= 0 || is_extension_token(terms[size_t(t)].text)) continue;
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
        if (hit.by_name && same_date(date, folder)) hit.score = std::max(hit.score, best.value(signature(i)));
        hit.score *= date_factor(date, folder);
    }
}

}  // namespace

QList<Recommendation> recommend_in_tables(const IndexTables& tables, const QString& filename, int top_n,
                                          double now, const FolderCheck& is_folder,
                                          const std::optional<NameDate>& item_date) {
    if (top_n <= 0 || tables.folders.empty()) return {};
    QStringList tokens = tokenize_name(filename);
    if (const QString ext = extension_token(filename); !ext.isEmpty()) tokens.append(ext);
    tokens.removeDuplicates();
    if (tokens.isEmpty()) return {};
    const std::vector<QueryTerm> terms = query_terms(tables, tokens);
    const NameDate date = item_date ? *item_date : name_date(filename);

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
                hits.push_back({posting.folder, 0, false});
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
    add_kind_evidence(tables, terms, hits, contributions);

    for (Hit& hit : hits) {
        const FolderRecord& folder = tables.folders[size_t(hit.folder)];
        if (folder.mtime != 0 && now - folder.mtime < RECENT_SECONDS) hit.score *= RECENT_FACTOR;
        hit.score *= depth_factor(folder.depth);
    }
    prefer_dated(tables, date, terms, hits, contributions);
    // A folder that shares a name token comes before one that shares only the file type;
    // equal scores in walk order, so that the same tables always give the same list.
    const auto better = [](const Hit& a, const Hit& b) {
        if (a.by_name != b.by_name) return a.by_name;
        return a.score != b.score ? a.score > b.score : a.folder < b.folder;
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

QList<Recommendation> FolderProfileIndex::recommend(const QString& filename, int top_n) const {
    return recommend(filename, top_n, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, {});
}

QList<Recommendation> FolderProfileIndex::recommend(const QString& filename, int top_n, double now,
                                                    const FolderCheck& is_folder,
                                                    const std::optional<NameDate>& item_date) const {
    if (!ready()) return {};
    const std::shared_ptr<const IndexTables> snapshot = tables();
    if (!snapshot) return {};
    return recommend_in_tables(*snapshot, filename, top_n, now, is_folder, item_date);
}

}  // namespace kelvora
