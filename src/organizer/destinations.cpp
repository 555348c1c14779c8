/*
 * Builds the ranked folder list for one item, and the keywords taken from its name.
 * rank_destinations gathers candidates from the learned index, the rules and the folder-name
 * search, puts their scores on one scale, and passes them to merge_destinations, which joins
 * repeats, sorts and drops unusable folders. Each source runs in its own try block, so the others
 * still contribute when one fails. One cache of folder checks serves the learned step, the rules
 * and the merge within a call.
 */
#include "organizer/destinations.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "organizer/destination_rules.h"
#include "organizer/folder_profile_index.h"
#include "organizer/name_dates.h"
#include "organizer/name_tokens.h"
#include "fileops/safe_rename.h"
#include "suggest/line_tools.h"

namespace kelvora {

namespace {

// These factors place the sources on the scale of the learned scores, whose best by name is 1.0. A
// rule score of 0.95 becomes about 0.81, and the first hits of the three search keywords get 0.45,
// 0.39 and 0.33.
constexpr double RULE_SCALE = 0.85;
constexpr double SEARCH_TOP = 0.45;
constexpr double SEARCH_KEYWORD_STEP = 0.06;
constexpr double SEARCH_RANK_STEP = 0.02;
constexpr int SEARCH_KEYWORDS = 3;
// Learned folders that share only the file type sit below every rule and search score.
constexpr double TYPE_ONLY_SHIFT = -2.0;

}  // namespace

QStringList extract_keywords(const QString& filename, int max_kw) {
    static const QRegularExpression separators(QStringLiteral("[_\\-\\s\\.\\(\\)\\[\\]]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression date_tail(QStringLiteral("\\d{6,8}$"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression digits_only(QStringLiteral("^\\d+$"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression version(QStringLiteral("^v\\d"), QRegularExpression::UseUnicodePropertiesOption);

    QStringView stem(filename);
    stem.chop(name_extension(stem).size());
    QStringList pieces;
    for (const QString& raw : stem.toString().split(separators, Qt::SkipEmptyParts)) {
        QString piece = trim_unicode_space(raw).toString();
        // The date is cut before the length and digit tests: "plan20240315" leaves "plan", while
        // "20240315" leaves nothing and is dropped below. A shorter number such as "2024" survives
        // the cut and is dropped as digits only.
        piece.remove(date_tail);
        piece = trim_unicode_space(piece).toString();
        if (char_count(piece) < 2 || digits_only.match(piece).hasMatch()) continue;
        const QString lower = piece.toLower();
        if (version.match(lower).hasMatch() || STOPWORDS().contains(lower)) continue;
        pieces.append(piece);
    }
    // Sorting precedes the cut to max_kw, so the longest pieces survive wherever they stand in the
    // name. Stability keeps name order among equal lengths.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const QString& a, const QString& b) { return char_count(a) > char_count(b); });
    QStringList out;
    QSet<QString> seen;
    for (const QString& piece : pieces) {
        if (out.size() >= max_kw) break;
        // Only the comparison is in lower case; the spelling that comes first after sorting is the
        // one returned.
        const QString lower = piece.toLower();
        if (seen.contains(lower)) continue;
        seen.insert(lower);
        out.append(piece);
    }
    return out;
}

QList<Destination> merge_destinations(const QList<DestinationCandidate>& candidates, const QString& source,
                                      int max_n, const FolderCheck& is_folder) {
    QList<DestinationCandidate> merged;
    // Maps a normalised path to its index in merged. The indexes hold only until the sort below,
    // after which the map is not used.
    QHash<QString, qsizetype> position;
    for (const DestinationCandidate& c : candidates) {
        // The same folder written two ways ("a/b/" and "a/./b") is one destination.
        const QString key = entry_path_key(c.path);
        const auto it = position.constFind(key);
        if (it == position.cend()) {
            position.insert(key, merged.size());
            merged.append(c);
        } else if (c.score > merged[*it].score) {
            // Score and reason move together so that the reason shown belongs to the score that
            // ranked the folder. A folder learned at 0.4 and matched by a rule at 0.6 ends with
            // 0.6 and the rule's reason, but keeps its first spelling and place.
            merged[*it].score = c.score;
            merged[*it].reason = c.reason;
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const DestinationCandidate& a, const DestinationCandidate& b) { return a.score > b.score; });

    const FolderCheck& exists = folder_check_or_default(is_folder);
    QList<Destination> out;
    for (const DestinationCandidate& c : merged) {
        // Folders are checked in rank order and the loop stops once the list is full, so lower
        // candidates cost no file system access.
        if (out.size() >= max_n) break;
        if (!source.isEmpty() && same_entry_path(c.path, source)) continue;
        if (!exists(c.path)) continue;
        out.append({c.path, c.reason, c.score});
    }
    return out;
}

DestinationRanking rank_destinations(const QString& filename, const QStringList& keywords,
                                     const QStringList& active_keywords, const FolderProfileIndex& index,
                                     const QString& desktop, const QString& source, int max_n,
                                     const FolderCheck& is_folder) {
    RankOptions options;
    options.is_folder = is_folder;
    return rank_destinations(filename, keywords, active_keywords, index, desktop, source, max_n, options);
}

DestinationRanking rank_destinations(const QString& filename, const QStringList& keywords,
                                     const QStringList& active_keywords, const FolderProfileIndex& index,
                                     const QString& desktop, const QString& source, int max_n,
                                     const RankOptions& options) {
    DestinationRanking ranking;
    // The learned step and the merge ask about the same folders: ask the file system once.
    QHash<QString, bool> known;
    const FolderCheck& ask = folder_check_or_default(options.is_folder);
    // Captures the local cache and the options by reference, so this check must not outlive the
    // call.
    const FolderCheck check = [&](const QString& path) {
        const auto it = known.constFind(path);
        return it != known.cend() ? *it : *known.insert(path, ask(path));
    };
    // Read once, so that the reported flag, the learned step and the search step agree even if
    // learning finishes meanwhile.
    const bool ready = index.ready();
    ranking.index_learning = !ready;
    if (max_n <= 0) return ranking;
    const bool folder_item = !options.folder_item.isEmpty();
    // For a folder item, 10 rows are ranked as 20, since the item and its subfolders are removed
    // only after the merge.
    const int asked = folder_item ? 2 * max_n : max_n;
    const QStringList& search_keywords = active_keywords.isEmpty() ? keywords : active_keywords;

    QList<DestinationCandidate> candidates;
    if (ready) {
        try {
            const QString query = active_keywords.isEmpty() ? filename : active_keywords.join(u' ');
            const double now = options.now > 0 ? options.now : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
            // The date comes from the file name even when active keywords replace the query, so
            // choosing keywords does not lose it. More results are requested than needed because
            // the merge can drop some.
            const QList<Recommendation> learned = index.rank_learned(query, 2 * asked, now, check, name_date(filename));
            // Each tier is normalised to its own best: by name, and by file type only.
            double best_by_name = 0, best_by_type = 0;
            for (const Recommendation& r : learned) {
                double& best = r.by_name ? best_by_name : best_by_type;
                best = std::max(best, r.score);
            }
            for (const Recommendation& r : learned) {
                const double best = r.by_name ? best_by_name : best_by_type;
                // Scores 8 and 2 by name become 1.0 and 0.25, while a best of 3 by type only
                // becomes 1.0 - 2.0 = -1.0. If a tier's best is 0, dividing by 1 avoids a division
                // by zero.
                const double score = r.score / (best > 0 ? best : 1.0) + (r.by_name ? 0.0 : TYPE_ONLY_SHIFT);
                candidates.append({r.path, score, QStringLiteral("학습 · ") + r.reason});
            }
        } catch (...) {
            // A failing source only removes its own candidates.
        }
    }
    try {
        // Rules look at the item's name, whatever keywords are active.
        for (const RuleCandidate& r : tav_recommendations(filename, desktop, asked, check))
            candidates.append({r.path, RULE_SCALE * r.score, QStringLiteral("규칙매칭")});
    } catch (...) {
    }
    if (ready) {
        try {
            for (int k = 0; k < std::min<int>(SEARCH_KEYWORDS, int(search_keywords.size())); ++k) {
                const QStringList found = index.search(search_keywords[k], asked);
                // Both the keyword's position and the hit's position lower the score: the third
                // hit of the second keyword gets 0.45 - 0.06 - 0.04 = 0.35. Hits added before an
                // exception stay in the list.
                for (int r = 0; r < found.size(); ++r)
                    candidates.append({found[r], SEARCH_TOP - SEARCH_KEYWORD_STEP * k - SEARCH_RANK_STEP * r,
                                       search_keywords[k]});
            }
        } catch (...) {
        }
    }
    try {
        ranking.destinations = merge_destinations(candidates, source, asked, check);
        if (folder_item) {
            const QString item = entry_path_key(options.folder_item);
            ranking.destinations.removeIf([&](const Destination& d) {
                const QString key = entry_path_key(d.path);
                // The added slash limits the match to real subfolders: for the item "/a/b" it
                // removes "/a/b/c" but keeps "/a/bc".
                return key == item || key.startsWith(item + QLatin1Char('/'));
            });
            ranking.destinations = ranking.destinations.mid(0, max_n);
        }
    } catch (...) {
    }
    return ranking;
}

}  // namespace kelvora
