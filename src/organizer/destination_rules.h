#pragma once
// The built-in destination rules: ten folders the owner keeps directly on the Desktop, each
// with keywords and extension preferences.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "organizer/folder_check.h"

namespace kelvora {

struct TavRule {
    QString name;         // the rule folder's exact name
    double w = 1.0;       // multiplier of the keyword score
    QStringList kw;       // lower case, matched as substrings of the lower-case file name
    QStringList bonus;    // extensions (".pdf", lower case) that add 0.08 to a match
    QStringList penalty;  // extensions that take 0.15 from a match
    QStringList exclusive;  // extensions that alone give 0.95
};

// The ten rules, in their stored order.
const QList<TavRule>& TAV_RULES();
// The order in which the rules are tried.
const QStringList& TAV_ORDER();
// The ten rule folder names (the folder tree marks these).
const QSet<QString>& TAV_STAR();

// How well filename fits the rule folder_name, in [0, 1]; 0 for a name that is not a rule
// and for a file that matches no keyword (unless its extension is exclusive to the rule).
double score_rule(const QString& filename, const QString& folder_name);

struct RuleCandidate {
    QString path;  // desktop joined with the rule name
    double score = 0;
};

// Rule folders that exist directly in desktop and score above 0.05 for filename, best
// first (equal scores in TAV_ORDER), at most top_n. Empty when none exists or fits.
// is_folder: the existence check (the file system's when empty).
QList<RuleCandidate> tav_recommendations(const QString& filename, const QString& desktop, int top_n = 10,
                                         const FolderCheck& is_folder = {});

}  // namespace kelvora
