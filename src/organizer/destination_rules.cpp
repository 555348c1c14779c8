#include "organizer/destination_rules.h"

namespace kelvora {

const QList<TavRule>& TAV_RULES() {
    static const QList<TavRule> rules;
    return rules;
}
const QStringList& TAV_ORDER() {
    static const QStringList order;
    return order;
}
const QSet<QString>& TAV_STAR() {
    static const QSet<QString> star;
    return star;
}
double score_rule(const QString&, const QString&) { return 0; }
QList<RuleCandidate> tav_recommendations(const QString&, const QString&, int, const FolderCheck&) { return {}; }

}  // namespace kelvora
