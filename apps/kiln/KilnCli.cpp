#include "KilnCli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "CliOptions.h"
#include "Commands.h"
#include "graph/KVersionInfo.h"

namespace Quorvel::Kiln::Cli {

namespace {

std::string CheckResolution(const std::string& text) {
  return ParseResolution(text) ? std::string() : "expected WxH with positive integers, e.g. 512x512";
}

}  // namespace

int Run(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  CLI::App app{"Renders, checks and formats Kiln texture graphs (.kiln files).", "kiln"};
  app.set_version_flag("--version", KVersionInfo::ProductNameAndVersion());
  app.require_subcommand(1);

  RenderOptions render;
  std::string resolution;
  bool high = false, low = false;
  auto* renderCmd = app.add_subcommand("render", "Execute graphs and save every Output node as an image file.");
  renderCmd->add_option("graphs", render.graphs, "Graph files")->required();
  renderCmd->add_option("-o,--output", render.outputDir, "Folder for the images (made when missing)");
  renderCmd->add_option("--format", render.format, "Image format")
      ->check(CLI::IsMember({"png", "jpg", "exr", "tga"}, CLI::ignore_case));
  renderCmd->add_option("--resolution", resolution, "Size of every texture, WxH (clamped to 1..4096)")
      ->check(CheckResolution);
  auto* highFlag = renderCmd->add_flag("--high-precision", high, "Float textures for this run");
  renderCmd->add_flag("--low-precision", low, "8-bit textures for this run")->excludes(highFlag);
  renderCmd->add_option("--resources", render.resourceRoots, "Extra resource folder (repeatable)")
      ->allow_extra_args(false)
      ->check(CLI::ExistingDirectory);

  std::vector<std::filesystem::path> validateGraphs;
  auto* validateCmd = app.add_subcommand("validate", "Load graphs and report nodes, edges, dropped elements, loops.");
  validateCmd->add_option("graphs", validateGraphs, "Graph files")->required();

  std::filesystem::path fmtGraph;
  std::optional<std::filesystem::path> fmtOutput;
  auto* fmtCmd = app.add_subcommand("fmt", "Load a graph and store it again in the canonical layout.");
  fmtCmd->add_option("graph", fmtGraph, "Graph file")->required();
  fmtCmd->add_option("-o,--output", fmtOutput, "File to write (standard output without it)");

  bool nodesJson = false;
  auto* nodesCmd = app.add_subcommand("nodes", "List every node kind.");
  nodesCmd->add_flag("--json", nodesJson, "As a JSON array");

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
    if (*renderCmd) {
      std::transform(render.format.begin(), render.format.end(), render.format.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (!resolution.empty()) render.resolution = ParseResolution(resolution);
      if (high || low) render.highPrecision = high;
      return Render(render, out, err);
    }
    if (*validateCmd) return Validate(validateGraphs, out, err);
    if (*fmtCmd) return Format(fmtGraph, fmtOutput, out, err);
    return ListNodes(nodesJson, out);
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
