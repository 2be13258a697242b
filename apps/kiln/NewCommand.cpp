// new: the engine's "New Graph", an empty graph asset with the defaults a reset stores.
#include <CLI/CLI.hpp>
#include <ostream>

#include "CliOptions.h"
#include "CommandList.h"
#include "Commands.h"
#include "KilnCli.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "nodes/graphs/KGraphParametersNode.h"

namespace Quorvel::Kiln::Cli {

int NewGraph(const NewGraphOptions& options, std::ostream& out, std::ostream& err) {
  KGraph graph;
  graph.Reset();
  // Resolution and precision are applied after Reset and only when the user gave them, so
  // otherwise the values that Reset set are the ones written.
  if (options.resolution) graph.SetBaseResolution(*options.resolution);
  if (options.highPrecision) graph.SetUseHighPrecision(*options.highPrecision);
  if (options.graphTemplate) graph.GraphData()->AddNode(std::make_shared<KGraphParametersNode>());
  // Without a file name the stored text goes to the output stream and the disk is left alone; the
  // existence check below matters only for a named file.
  if (!options.output) {
    out << KGraphFile::Store(graph);
    return kSuccess;
  }
  // With an error_code, exists reports a failed query as false instead of throwing.
  std::error_code error;
  if (std::filesystem::exists(*options.output, error)) {
    err << "error: " << options.output->string() << " exists; not replacing it with an empty graph.\n";
    return kFailure;
  }
  KGraphFile::Save(graph, *options.output);
  return kSuccess;
}

CommandEntry AddNewCommand(CLI::App& app) {
  // The parser fills the options after this function has returned. The returned callback shares
  // ownership of them, which keeps them alive until the command runs.
  auto options = std::make_shared<NewGraphOptions>();
  auto* command = app.add_subcommand("new", "Write an empty graph with the stored defaults of a new graph.");
  command->add_option("-o,--output", options->output,
                      "File to write (standard output without it; never replaced)");
  AddResolutionOption(*command, options->resolution, "Texture size WxH (or N for NxN); 512x512 without it");
  AddPrecisionFlags(*command, options->highPrecision, "Float textures (the default)", "8-bit textures");
  command->add_flag("--template", options->graphTemplate,
                    "With a Graph Parameters node, for parameters exposed by name (kiln expose)");
  return {command, [options](const CommandStreams& io) { return NewGraph(*options, io.out, io.err); }};
}

}  // namespace Quorvel::Kiln::Cli
