/*
 * Declares the program's command line with CLI11, parses the arguments and hands the filled
 * options to one command function. The option variables are locals of the longest `Run`, bound to
 * the parser by reference, so declaring, parsing and dispatching have to happen in that one call.
 * The order is fixed: register every subcommand, check the first word against them, parse, then
 * dispatch. Whatever goes wrong ends as an error line and an exit status, with usage errors kept
 * apart from failures. The two shorter overloads only supply the streams and, for the process
 * itself, check that standard output was really written.
 */
#include "KilnCli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <sstream>
#include <system_error>

#include "CliOptions.h"
#include "Commands.h"
#include "PreviewCommands.h"
#include "StandardOutput.h"
#include "graph/KConst.h"
#include "graph/KVersionInfo.h"

namespace Quorvel::Kiln::Cli {

namespace {

/// Checks "WxH" (or "N") within the texture size limits.
CLI::Validator ResolutionValidator() {
  // The string the lambda returns is the verdict: empty accepts the value, anything else becomes
  // the parser's error message. The text is only checked here and not converted, so `Run` calls
  // `ParseResolution` on it again after the parse.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const auto size = ParseResolution(text);
        if (!size) return "'" + text + "' is not WxH with positive integers";
        const int max = KConst::TEXTURE_SIZE_MAX.x;
        if (size->x > max || size->y > max)
          return "'" + text + "' is larger than the largest texture, " + std::to_string(max) + "x" +
                 std::to_string(max);
        return {};
      },
      "WxH");
}

/// `--high-precision` and `--low-precision`, each with its own help text.
void AddPrecisionFlags(CLI::App& command, std::optional<bool>& highPrecision, const std::string& highHelp,
                       const std::string& lowHelp) {
  // A callback writes the optional only when its flag is given, so three states survive: true,
  // false, and unset for "keep the default or the stored choice". The lambdas refer to the
  // caller's variable, which must therefore outlive the parse.
  auto* high = command.add_flag_callback(
      "--high-precision", [&] { highPrecision = true; }, highHelp);
  auto* low = command.add_flag_callback(
      "--low-precision", [&] { highPrecision = false; }, lowHelp);
  // Giving both flags is a parse error, so which callback ran last never decides the precision.
  high->excludes(low);
}

// Counts the single-character insertions, deletions and replacements that turn `a` into `b`,
// keeping one row of the usual table. After pass i, `row[j]` is the distance between the first i
// characters of `a` and the first j of `b`. "rendr" and "render" give 1, for the inserted "e".
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  // From an empty prefix of `a`, j characters of `b` take j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // `diagonal` holds the previous row's value at j - 1, which the update in place has already
    // overwritten by the time column j needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // The three candidates are a deletion, an insertion and a replacement, the last one free
      // when the characters are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

/// "error: 'rendr' is not a kiln command; did you mean 'render'? See 'kiln --help'.", the question
/// only when a command is near enough.
std::string UnknownCommandLine(const CLI::App& app, const std::string& name) {
  std::string best;
  // One more than the largest distance accepted, because the comparison below is strict. A name of
  // 5 letters gives max(2, 1) + 1 = 3, so up to 2 edits still bring a suggestion; one of 12
  // letters gives 5, so up to 4.
  std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
  for (const CLI::App* command : app.get_subcommands({})) {
    const std::size_t distance = EditDistance(name, command->get_name());
    // An empty argument is a prefix of every command and would otherwise always bring a
    // suggestion.
    const bool prefix = command->get_name().starts_with(name) && !name.empty();
    if (prefix || distance < bestDistance) {
      best = command->get_name();
      // A prefix match counts as distance 0, which no later edit distance can beat; only another
      // prefix match replaces it. That lets a short beginning such as "val" suggest "validate",
      // although it is 5 edits away.
      bestDistance = prefix ? 0 : distance;
    }
  }
  std::string line = "error: '" + name + "' is not a kiln command";
  if (!best.empty()) return line + "; did you mean '" + best + "'? See 'kiln --help'.\n";
  return line + "; see 'kiln --help'.\n";
}

}  // namespace

int Run(std::vector<std::string> args, std::ostream& out, std::ostream& err, std::istream& in,
        bool errIsTerminal) {
  CLI::App app{"Renders, describes, checks and formats Kiln texture graphs (.kiln files).", "kiln"};
  app.set_version_flag("--version", KVersionInfo::ProductNameAndVersion());
  // Exactly one subcommand must be given. The dispatch at the end relies on this when it takes
  // "fmt" as the one that is left.
  app.require_subcommand(1);

  // Options write straight into these variables during the parse. What a variable holds beforehand
  // is what the command sees when its option is absent.
  std::vector<std::string> infoGraphs;
  bool infoJson = false;
  auto* infoCmd = app.add_subcommand(
      "info", "Describe graphs: resolution, precision, nodes with their parameters, links and outputs.");
  infoCmd->add_option("graphs", infoGraphs, "Graph files, folders of them, or - for standard input")
      ->required();
  infoCmd->add_flag("--json", infoJson, "As one JSON array with an object per graph");

  NewGraphOptions newGraph;
  // Kept as text because the validator works on text; empty means the option was not given.
  std::string newResolution;
  auto* newCmd = app.add_subcommand("new", "Write an empty graph with the stored defaults of a new graph.");
  newCmd->add_option("-o,--output", newGraph.output,
                     "File to write (standard output without it; never replaced)");
  newCmd->add_option("--resolution", newResolution, "Texture size WxH (or N for NxN); 512x512 without it")
      ->check(ResolutionValidator());
  AddPrecisionFlags(*newCmd, newGraph.highPrecision, "Float textures (the default)", "8-bit textures");

  std::vector<std::filesystem::path> validateGraphs;
  bool validateStrict = false;
  auto* validateCmd = app.add_subcommand(
      "validate", "Load graphs and report nodes, edges, dropped elements, loops and warnings.");
  validateCmd->add_option("graphs", validateGraphs, "Graph files")->required();
  validateCmd->add_flag("--strict", validateStrict, "Fail for warnings too");

  std::filesystem::path fmtGraph;
  std::optional<std::filesystem::path> fmtOutput;
  bool fmtExpanded = false;
  auto* fmtCmd = app.add_subcommand("fmt", "Load a graph and store it again in the canonical layout.");
  fmtCmd->add_option("graph", fmtGraph, "Graph file, or - for standard input")->required();
  fmtCmd->add_option("-o,--output", fmtOutput, "File to write (standard output without it)");
  fmtCmd->add_flag("--expanded", fmtExpanded,
                   "Nested elements as JSON objects instead of escaped strings, for reading and diffs");

  RenderOptions render;
  std::string resolution;
  bool quiet = false, verbose = false;
  auto* renderCmd = app.add_subcommand(
      "render", "Execute graphs once and save each Output node as an image file in a folder.");
  renderCmd->add_option("graphs", render.graphs, "Graph files, folders of them, or - for standard input")
      ->required();
  // `default_str` only sets what the help shows and assigns nothing. The value used without the
  // option is the one `render` already holds, so a changed default has to be changed in both
  // places.
  renderCmd->add_option("-o,--output", render.outputDir, "Folder for the images (made when missing)")
      ->default_str(".");
  renderCmd->add_option("--format", render.format, "Image format")
      ->check(CLI::IsMember({"png", "jpg", "exr", "tga"}))
      ->default_str("png");
  renderCmd
      ->add_option("--resolution", resolution,
                   "Texture size WxH (or N for NxN) instead of the stored one, up to 4096")
      ->check(ResolutionValidator());
  AddPrecisionFlags(*renderCmd, render.highPrecision, "Float textures instead of the stored choice",
                    "8-bit textures instead of the stored choice");
  // The folder is checked during the parse, so a missing one is a usage error before any graph is
  // loaded.
  renderCmd->add_option("--resources", render.resourceRoots, "Resource folder searched first (repeatable)")
      ->check(CLI::ExistingDirectory);
  renderCmd->add_option(
      "--set", render.sets,
      "TARGET.PARAM=VALUE: set a parameter for this run (repeatable); TARGET is a node GUID, a "
      "GUID prefix or the class or title of a kind the graph holds once");
  renderCmd->add_option("--seed", render.seed, "Added to every seed parameter; 0 keeps the stored seeds");
  // The delimiter splits one argument into several ids: "a,b" fills two entries.
  renderCmd->add_option("--outputs", render.outputs, "Only the Output nodes of these ids (ID,ID,...)")
      ->delimiter(',');
  renderCmd->add_option("--usage", render.usage, "Only the Output nodes of this usage")
      ->check(CLI::IsMember({"none", "albedo", "height", "normal"}));
  renderCmd
      ->add_option("--name", render.namePattern,
                   "File name pattern with {graph}, {output}, {usage}, {resolution}, {seed}")
      ->default_str("{output}");
  renderCmd->add_option(
      "--bit-depth", render.bitDepths,
      "8|16|16f|32f for every output, or ID=DEPTH for one (repeatable): PNG 8 or 16, TGA and JPG "
      "8, EXR 16f or 32f");
  renderCmd->add_option("--exr-compression", render.exrCompression, "EXR compression")
      ->check(CLI::IsMember({"none", "zip", "piz", "dwaa"}))
      ->default_str("piz");
  renderCmd->add_option("--jpg-quality", render.jpgQuality, "JPG quality")
      ->check(CLI::Range(1, 100))
      ->default_str("75");
  renderCmd->add_option("--png-level", render.pngLevel, "PNG zlib level, 0 (none) to 9 (smallest)")
      ->check(CLI::Range(0, 9))
      ->default_str("1");
  renderCmd->add_option(
      "--report", render.report,
      "json: a JSON report on standard output instead of the file list; FILE: the report there");
  renderCmd->add_flag(
      "--allow-missing", render.allowMissing,
      "A Load Texture or Output To RT resource that cannot be found is a warning, not a failure");
  renderCmd->footer(
      "Environment:\n  LP_NUM_THREADS   Worker threads of Mesa's CPU driver (llvmpipe). When unset, render "
      "chooses\n"
      "                   from the largest graph: one per 64 pixels of its side (256x256: 4, 512x512:\n"
      "                   8) up to one per core, and none below 256x256, where waking threads costs\n"
      "                   each draw more than they save. A GPU driver does not read it.");
  // The pointer is kept so that `--verbose` can exclude this flag; the two together are a parse
  // error.
  auto* quietFlag = renderCmd->add_flag("-q,--quiet", quiet, "Errors only: no file list, no warnings");
  renderCmd->add_flag("-v,--verbose", verbose, "Also timings per graph")->excludes(quietFlag);

  bool nodesJson = false;
  std::optional<std::string> nodesKind;
  auto* nodesCmd = app.add_subcommand(
      "nodes",
      "List every node kind (class, title, creation menu, icon), or describe one: its slots and parameters.");
  nodesCmd->add_option("kind", nodesKind, "A kind's class or title, e.g. Invert");
  nodesCmd->add_flag("--json", nodesJson, "As JSON, with every kind's slots and parameters");

  // Unlike the bare `default_str` settings, the default is visible here: this initial value is the
  // folder used, and the help text below repeats it.
  std::filesystem::path docsDir = "docs/nodes";
  auto* docsCmd =
      app.add_subcommand("docs", "Write the node reference: a page and a picture for every node kind.");
  docsCmd->add_option("-o,--output", docsDir, "Folder of the pages")->default_str("docs/nodes");

  // These have to be registered before the list of commands is taken below, or their names would
  // be refused as unknown.
  const CommandEntry added[] = {AddPreviewCommand(app), AddViewCommand(app), AddServeCommand(app)};

  const auto commands = app.get_subcommands({});
  // A wrong first word is caught before the parse so that the answer can suggest a near command.
  // Words starting with "-", such as `--help` and `--version`, are left to the parser.
  if (!args.empty() && !args[0].starts_with('-') &&
      std::ranges::none_of(commands, [&](const CLI::App* c) { return c->get_name() == args[0]; })) {
    err << UnknownCommandLine(app, args[0]);
    return kUsage;
  }
  // Taken before the arguments are reversed, because the parse error handler needs it to name the
  // right help: a bad `render` option points to 'kiln render --help'.
  const std::string command = args.empty() || args[0].starts_with('-') ? "" : args[0];
  try {
    // CLI11 takes a vector of arguments in reverse order, since it consumes them from the back.
    std::reverse(args.begin(), args.end());
    app.parse(args);
  } catch (const CLI::Success& e) {
    // `--help` and `--version` arrive as exceptions too. `CLI::Success` derives from
    // `CLI::ParseError`, so its handler must stand first, or a request for help would end as a
    // usage error.
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    err << "error: " << e.what() << "; see 'kiln " << (command.empty() ? "" : command + " ") << "--help'.\n";
    return kUsage;
  }

  try {
    // An `App` converts to true when it was parsed, so this finds the subcommand the user named.
    for (const auto& entry : added)
      if (*entry.command) return entry.run(out, err);
    if (*renderCmd) {
      // The validator has already accepted this text. Without the option, `render.resolution`
      // stays as it was.
      if (!resolution.empty()) render.resolution = ParseResolution(resolution);
      render.verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
      render.progress = errIsTerminal;
      return Render(render, in, out, err);
    }
    if (*infoCmd) return Info(infoGraphs, infoJson, in, out, err);
    if (*newCmd) {
      if (!newResolution.empty()) newGraph.resolution = ParseResolution(newResolution);
      return NewGraph(newGraph, out, err);
    }
    if (*nodesCmd) return ListNodes(nodesKind, nodesJson, out, err);
    if (*docsCmd) return WriteNodeDocs(docsDir, out);
    if (*validateCmd) return Validate(validateGraphs, validateStrict, out, err);
    // No test is needed for "fmt": exactly one subcommand was parsed, and all the others have
    // returned above.
    return Format(fmtGraph, fmtOutput, fmtExpanded ? KGraphLayout::Expanded : KGraphLayout::Canonical, in,
                  out, err);
  } catch (const UsageError& e) {
    // `UsageError`, which `NamePattern` and `OutputEncoding` throw for values the parser lets
    // through, gives `kUsage`. Its handler must come before the general one, which gives
    // `kFailure`.
    err << "error: " << e.what() << "\n";
    return kUsage;
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return kFailure;
  }
}

int Run(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  // Reading a graph named "-" from this stream meets the end of input at once.
  std::istringstream nothing;
  return Run(std::move(args), out, err, nothing);
}

int Run(int argc, char** argv) {
  // Skips the program name. With an `argc` of 0 the minimum is 0 as well, so the range is empty
  // instead of starting beyond its end.
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  FdOutputStream out(STDOUT_FILENO);
  const int status = Run(std::move(args), out, std::cerr, std::cin, isatty(STDERR_FILENO) == 1);
  // Runs after the command so that everything it wrote is accounted for. A nonzero result is taken
  // as a system error number and replaces the command's status, even `kSuccess`, so a script does
  // not mistake cut-off output for a complete one.
  if (const int error = out.Finish()) {
    std::cerr << "error: cannot write to standard output: " << std::generic_category().message(error)
              << ".\n";
    return kFailure;
  }
  return status;
}

}  // namespace Quorvel::Kiln::Cli
