#pragma once
// What undoing a set of renames or moves came to.

#include <QStringList>

namespace kelvora {

struct RevertTally {
    int done = 0;
    int errors = 0;
    QStringList error_lines;
};

}  // namespace kelvora
