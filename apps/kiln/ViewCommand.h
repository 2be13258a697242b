#pragma once

#include <filesystem>
#include <iosfwd>

#include "PreviewCommands.h"

namespace Quorvel::Kiln::Cli {

/// What `kiln view` was asked to do.
struct ViewRun {
  PreviewOptions options;
  long frames = 0;
  std::filesystem::path screenshot;
  bool stats = false;
};

/// Shows the preview in a window until it is closed, or for `run.frames` frames; the program
/// kiln-view, which links SDL.
int RunView(const ViewRun& run, std::ostream& out, std::ostream& err);

/// How `view` runs in this process: kiln-view sets it to `RunView` before parsing its arguments;
/// left empty, `view` runs kiln-view (see `RunInProgram`).
inline int (*viewRunHere)(const ViewRun& run, std::ostream& out, std::ostream& err) = nullptr;

}  // namespace Quorvel::Kiln::Cli
