/*
 * Keeps the one process-wide factory pointer that Install overwrites and Installed returns, null
 * until one is installed.
 */
#include "graph/KRunFusion.h"

namespace Quorvel::Kiln {

namespace {

KRunFusion::Factory& InstalledFactory() {
  static KRunFusion::Factory factory = nullptr;
  return factory;
}

}  // namespace

KRunFusion::Factory KRunFusion::Installed() { return InstalledFactory(); }

void KRunFusion::Install(Factory factory) { InstalledFactory() = factory; }

}  // namespace Quorvel::Kiln
