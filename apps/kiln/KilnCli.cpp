#include "KilnCli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>

#include "Commands.h"
#include "graph/KVersionInfo.h"

namespace Quorvel::Kiln::Cli {

int Run(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  CLI::App app{"Renders, checks and formats Kiln texture graphs (.kiln files).", "kiln"};
  app.set_version_flag("--version", KVersionInfo::ProductNameAndVersion());
  app.require_subcommand(1);

  std::vector<std::filesystem::path> validateGraphs;
  auto* validateCmd =
      app.add_subcommand("validate", "Load graphs and report nodes, edges, dropped elements, loops.");
  validateCmd->add_option("graphs", validateGraphs, "Graph files")->required();

  std::filesystem::path fmtGraph;
  std::optional<std::filesystem::path> fmtOutput;
  auto* fmtCmd = app.add_subcommand("fmt", "Load a graph and store it again in the canonical layout.");
  fmtCmd->add_option("graph", fmtGraph, "Graph file")->required();
  fmtCmd->add_option("-o,--output", fmtOutput, "File to write (standard output without it)");

  try {
    std::reverse(args.begin(), args.end());
    app.parse(args);
  } catch (const CLI::Success& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    err << "error: " << e.what() << "\nRun 'kiln --help' for the commands and their options.\n";
    return kUsage;
  }

  try {
    if (*validateCmd) return Validate(validateGraphs, out, err);
    return Format(fmtGraph, fmtOutput, out, err);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return kFailure;
  }
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  return Run(std::move(args), std::cout, std::cerr);
}

}  // namespace Quorvel::Kiln::Cli
