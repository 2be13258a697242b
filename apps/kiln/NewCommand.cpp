// new: the engine's "New Graph", an empty graph asset with the defaults a reset stores.
#include <ostream>

#include "Commands.h"
#include "KilnCli.h"
#include "graph/KGraph.h"
#include "graph/KGraphFile.h"

namespace Quorvel::Kiln::Cli {

int NewGraph(const NewGraphOptions& options, std::ostream& out, std::ostream& err) {
  KGraph graph;
  graph.Reset();
  if (options.resolution) graph.SetBaseResolution(*options.resolution);
  if (options.highPrecision) graph.SetUseHighPrecision(*options.highPrecision);
  if (!options.output) {
    out << KGraphFile::Store(graph);
    return kSuccess;
  }
  std::error_code error;
  if (std::filesystem::exists(*options.output, error)) {
    err << "error: " << options.output->string() << " exists; not replacing it with an empty graph.\n";
    return kFailure;
  }
  KGraphFile::Save(graph, *options.output);
  return kSuccess;
}

}  // namespace Quorvel::Kiln::Cli
