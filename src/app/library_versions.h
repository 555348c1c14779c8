#pragma once
#include <QString>

namespace kelvora {
// One line naming the document libraries linked into the program and their versions
// (each asked at run time, so a missing or broken link shows up here first).
QString library_versions();
}  // namespace kelvora
