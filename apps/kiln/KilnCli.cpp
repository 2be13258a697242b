#include "KilnCli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <system_error>

#include "CliOptions.h"
#include "Commands.h"
#include "PreviewCommands.h"
#include "StandardOutput.h"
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

  RenderOptions render;
  std::string resolution;
  auto* renderCmd = app.add_subcommand(
      "render", "Execute graphs once and save each Output node as <output id>.<format> in a folder.");
  renderCmd->add_option("graphs", render.graphs, "Graph files")->required();
  renderCmd->add_option("-o,--output", render.outputDir, "Folder for the images (made when missing)")
      ->default_str(".");
  renderCmd->add_option("--format", render.format, "Image format")
      ->check(CLI::IsMember({"png", "jpg", "exr", "tga"}))
      ->default_str("png");
  renderCmd
      ->add_option("--resolution", resolution,
                   "Texture size WxH (or N for NxN) instead of the stored one; kept within 1..4096")
      ->check(CLI::Validator(
          [](std::string& text) {
            return ParseResolution(text) ? std::string() : "'" + text + "' is not WxH with positive integers";
          },
          "WxH"));
  auto* high = renderCmd->add_flag_callback(
      "--high-precision", [&] { render.highPrecision = true; },
      "Float textures instead of the stored choice");
  auto* low = renderCmd->add_flag_callback(
      "--low-precision", [&] { render.highPrecision = false; },
      "8-bit textures instead of the stored choice");
  high->excludes(low);
  renderCmd->add_option("--resources", render.resourceRoots, "Resource folder searched first (repeatable)")
      ->check(CLI::ExistingDirectory);

  bool nodesJson = false;
  std::optional<std::string> nodesKind;
  auto* nodesCmd = app.add_subcommand(
      "nodes",
      "List every node kind (class, title, creation menu, icon), or describe one: its slots and parameters.");
  nodesCmd->add_option("kind", nodesKind, "A kind's class or title, e.g. Invert");
  nodesCmd->add_flag("--json", nodesJson, "As JSON, with every kind's slots and parameters");

  std::filesystem::path docsDir = "docs/nodes";
  auto* docsCmd =
      app.add_subcommand("docs", "Write the node reference: a page and a picture for every node kind.");
  docsCmd->add_option("-o,--output", docsDir, "Folder of the pages")->default_str("docs/nodes");

  const CommandEntry added[] = {AddPreviewCommand(app), AddViewCommand(app)};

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
    for (const auto& entry : added)
      if (*entry.command) return entry.run(out, err);
    if (*renderCmd) {
      if (!resolution.empty()) render.resolution = ParseResolution(resolution);
      return Render(render, out, err);
    }
    if (*nodesCmd) return ListNodes(nodesKind, nodesJson, out, err);
    if (*docsCmd) return WriteNodeDocs(docsDir, out);
    if (*validateCmd) return Validate(validateGraphs, out, err);
    return Format(fmtGraph, fmtOutput, out, err);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return kFailure;
  }
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  FdOutputStream out(STDOUT_FILENO);
  const int status = Run(std::move(args), out, std::cerr);
  if (const int error = out.Finish()) {
    std::cerr << "error: cannot write to standard output: " << std::generic_category().message(error)
              << ".\n";
    return kFailure;
  }
  return status;
}

}  // namespace Quorvel::Kiln::Cli
