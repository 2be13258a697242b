// fmt: store a graph file again, canonical or readable, without a GPU.
#include <CLI/CLI.hpp>
#include <ostream>

#include "CommandList.h"
#include "Commands.h"
#include "GraphInputs.h"
#include "KilnCli.h"
#include "LoadReport.h"
#include "engine/FileSystem.h"
#include "graph/KGraphFile.h"

namespace Quorvel::Kiln::Cli {

// Nothing is written until both loss checks have passed and the whole text is built, so a refused
// graph leaves an existing output file as it was, even when `output` names the input file itself.
int Format(const std::filesystem::path& file, const std::optional<std::filesystem::path>& output,
           KGraphLayout layout, std::istream& in, std::ostream& out, std::ostream& err) {
  // Only the exact path "-" means standard input; a file of that name can still be given as "./-".
  const GraphSource source{file, file == "-"};
  auto loaded = LoadGraphSource(source, in);
  if (loaded.LostElements()) {
    ReportLostElements(source.Name(), loaded, "not rewriting the graph", err);
    return kFailure;
  }
  // Every line is printed before the return, so one run shows all the lost links.
  if (const auto lines = LostInstanceLinkLines(source.Name(), loaded, "not rewriting the graph");
      !lines.empty()) {
    for (const auto& line : lines) err << "error: " << line << "\n";
    return kFailure;
  }
  const std::string text = KGraphFile::Store(loaded.Graph(), layout);
  if (output)
    Engine::File::WriteAllText(*output, text);
  else
    out << text;
  return kSuccess;
}

CommandEntry AddFmtCommand(CLI::App& app) {
  struct Arguments {
    std::filesystem::path graph;
    std::optional<std::filesystem::path> output;
    bool expanded = false;
  };
  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned. The copy of the pointer in the returned lambda keeps them alive until the command
  // runs.
  auto args = std::make_shared<Arguments>();
  auto* command = app.add_subcommand("fmt", "Load a graph and store it again in the canonical layout.");
  command->add_option("graph", args->graph, "Graph file, or - for standard input")->required();
  command->add_option("-o,--output", args->output, "File to write (standard output without it)");
  command->add_flag("--expanded", args->expanded,
                    "Nested elements as JSON objects instead of escaped strings, for reading and diffs");
  return {command, [args](const CommandStreams& io) {
            return Format(args->graph, args->output,
                          args->expanded ? KGraphLayout::Expanded : KGraphLayout::Canonical, io.in, io.out,
                          io.err);
          }};
}

}  // namespace Quorvel::Kiln::Cli
