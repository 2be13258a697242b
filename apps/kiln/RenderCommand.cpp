// render: load every graph, apply the command line's changes, plan every file, then execute each
// graph once and save the Output nodes asked for.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <thread>
#include <utility>

#include "CliOptions.h"
#include "CommandList.h"
#include "Commands.h"
#include "Diagnostics.h"
#include "GraphEdits.h"
#include "GraphInputs.h"
#include "KilnCli.h"
#include "LoadReport.h"
#include "OutputNaming.h"
#include "RenderReport.h"
#include "ResourceCheck.h"
#include "ResourceRoots.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/PixelMemory.h"
#include "engine/Resources.h"
#include "engine/gpu/GpuDevice.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "nodes/KGraphHost.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

namespace {

void MakeFolder(const fs::path& dir) {
  if (dir.empty()) return;
  std::error_code error;
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir))
    throw Engine::Exception("cannot make the output folder " + dir.string() + ": " +
                            (error ? error.message() : "a file of that name is in the way") + ".");
}

std::string Milliseconds(std::chrono::steady_clock::time_point from,
                         std::chrono::steady_clock::time_point to) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count()) + " ms";
}

/// Worker threads for Mesa's CPU driver when each target has `pixels` pixels. Every draw wakes
/// the threads and waits for the last, which costs a small target more than sharing its tiles
/// saves. Measured over chains of Invert nodes from 128 x 128 to 2048 x 2048, on this machine idle
/// and under a load of 20: about one thread per 64 pixels of the side was best or near it idle
/// (256 x 256: 4, 512 x 512: 8) and two to six times as fast as one per core below 512 x 512
/// under load; below 256 x 256 drawing on the calling thread alone was best either way.
int CpuDriverThreads(long pixels) {
  const long perSide = std::lround(std::sqrt(static_cast<double>(pixels))) / 64;
  if (perSide < 4) return 0;
  const long cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::min(cores, perSide));
}

/// One Output node to save, and where.
///
/// What the report says of it is made with the plan, before any graph runs, and only filled in when
/// the file is written. A record allocated then would land between the big pixel buffers of the
/// graph being rendered (glibc serves those from the heap once the first one has been freed, and
/// the GL driver's are 64-byte aligned, so a freed one is a few bytes too small for the next) and
/// keep them from being reused or returned: resident memory grew with every graph of a batch, by
/// how much depending on the records' sizes, and so on the spelling of the output folder.
struct PlannedOutput {
  std::shared_ptr<KOutputNode> node;
  std::string id;
  std::string usage;
  /// The file, extension included.
  fs::path file;
  WrittenFile record;
  bool saved = false;
};

/// A graph that loaded and took the command line's changes, with the files it will write.
struct PlannedGraph {
  GraphSource source;
  std::optional<KGraphHost> host;
  std::vector<PlannedOutput> outputs;
  /// Whether some of the graph's Output nodes are left out, so only what the others need runs.
  bool partial = false;
  /// Made with the plan, for the reason `PlannedOutput::record` is.
  GraphReport report;
};

class RenderRun {
 public:
  RenderRun(const RenderOptions& options, std::istream& in, std::ostream& out, Diagnostics& diagnostics)
      : options_(options),
        in_(in),
        out_(out),
        diagnostics_(diagnostics),
        pattern_(options.namePattern),
        encoding_(options.format, options.bitDepths, options.exrCompression, options.jpgQuality,
                  options.pngLevel) {
    for (const std::string& text : options.sets) assignments_.push_back(ParseAssignment(text));
    for (const std::string& id : options.outputs) wantedIds_.insert(id);
  }

  int Run() {
    const std::vector<GraphSource> sources = ExpandGraphArguments(options_.graphs);
    if (options_.report) times_.emplace();
    std::vector<PlannedGraph> planned;
    for (const GraphSource& source : sources)
      if (auto graph = Plan(source)) planned.push_back(std::move(*graph));
    CheckSelectionsMatch();
    CheckNoCollisions(planned);
    StartGpu(planned);

    Engine::PixelMemory::HeapTrimmer heap;
    for (std::size_t i = 0; i < planned.size(); ++i) {
      diagnostics_.Progress(i + 1, planned.size(), planned[i].source.Name());
      RenderPlanned(planned[i]);
      planned[i].host.reset();
      heap.AfterJob();
    }
    for (PlannedGraph& graph : planned) {
      for (PlannedOutput& output : graph.outputs)
        if (output.saved) written_.push_back(std::move(output.record));
      reports_.push_back(std::move(graph.report));
    }
    WriteReport();
    return status_;
  }

 private:
  void Fail(const std::string& line) {
    diagnostics_.Error(line);
    status_ = kFailure;
  }

  /// Begins making the GPU context, with as many CPU driver threads as the largest graph's
  /// targets can use, while the first graph's resources are read (`AwaitGpu`).
  void StartGpu(const std::vector<PlannedGraph>& planned) {
    long pixels = 0;
    for (const PlannedGraph& graph : planned) {
      const Engine::Vector2Int size = graph.host->Graph().BaseResolution();
      pixels = std::max(pixels, static_cast<long>(size.x) * size.y);
    }
    if (pixels == 0) return;
    gpuThreads_ = CpuDriverThreads(pixels);
    Engine::GpuDevice::StartContextWithCpuThreads(*gpuThreads_);
  }

  /// The context begun by `StartGpu`, before the first graph draws, so that its execution time is
  /// its own.
  void AwaitGpu() {
    if (!gpuThreads_) return;
    const int threads = *std::exchange(gpuThreads_, std::nullopt);
    if (const auto used = Engine::GpuDevice::EnsureContextWithCpuThreads(threads))
      diagnostics_.Info("llvmpipe draws with " + Count(*used, "worker thread") + " (LP_NUM_THREADS).");
  }

  std::optional<PlannedGraph> Plan(const GraphSource& source) {
    PlannedGraph graph{source, std::nullopt, {}, false, {source.Name(), false, {}}};
    try {
      graph.host.emplace(LoadGraphSource(source, in_));
    } catch (const std::exception& e) {
      // Load errors already name the file.
      Fail(e.what());
      reports_.push_back({source.Name(), false, {}});
      return std::nullopt;
    }
    KGraphHost& host = *graph.host;
    const std::string name = source.Name();
    for (const std::string& warning : host.LoadWarnings()) diagnostics_.Warning(name + ": " + warning);
    if (host.LostElements()) {
      for (const std::string& line : LostElementLines(name, host, "not rendering the graph")) Fail(line);
      reports_.push_back({name, false, {}});
      return std::nullopt;
    }
    KGraph& g = host.Graph();
    if (options_.resolution) g.SetBaseResolution(*options_.resolution);
    if (options_.highPrecision) g.SetUseHighPrecision(*options_.highPrecision);
    OffsetSeeds(g, options_.seed);
    try {
      ApplyAssignments(g, assignments_);
    } catch (const UsageError& e) {
      throw UsageError(name + ": " + e.what());
    }
    try {
      PlanOutputs(graph);
    } catch (const std::exception& e) {
      Fail(name + ": " + e.what());
      reports_.push_back({name, false, {}});
      return std::nullopt;
    }
    return graph;
  }

  bool Selected(const KOutputNode& node) {
    const std::string& id = node.OutputId().value.value_or("");
    bool wanted = true;
    if (!wantedIds_.empty()) {
      wanted = wantedIds_.contains(id);
      if (wanted) matchedIds_.insert(id);
    }
    if (options_.usage) {
      const bool usageMatches = UsageName(node.Usage().value) == *options_.usage;
      usageMatched_ = usageMatched_ || usageMatches;
      wanted = wanted && usageMatches;
    }
    return wanted;
  }

  void PlanOutputs(PlannedGraph& graph) {
    KGraphHost& host = *graph.host;
    const auto outputs = host.Outputs();
    if (outputs.empty()) throw Engine::Exception("the graph has no Output node; there is nothing to save.");
    const Engine::Vector2Int size = host.Graph().BaseResolution();
    std::map<fs::path, std::string> ownFiles;
    for (const auto& node : outputs) {
      const std::string id = node->OutputId().value.value_or("");
      for (const auto& other : encoding_.IdsWithDepth())
        if (other == id) depthIdsSeen_.insert(id);
      if (!Selected(*node)) {
        graph.partial = true;
        continue;
      }
      if (pattern_.Uses("output")) CheckOutputId(node->OutputId().value);
      PlannedOutput output{node, id, UsageName(node->Usage().value), {}};
      const fs::path relative = pattern_.Expand({graph.source.Stem(), id, output.usage,
                                                 std::to_string(size.x) + "x" + std::to_string(size.y),
                                                 std::to_string(options_.seed)});
      output.file = (options_.outputDir / relative).lexically_normal();
      output.file += "." + encoding_.Format();
      CheckFitsFileSystem(output.file);
      output.record = {output.file,        graph.source.Name(), id, output.usage, 0, 0,
                       encoding_.Format(), encoding_.Depth(id), 0};
      // Two Output nodes of one graph with one id are the graph's fault; it alone is not rendered.
      if (auto [it, added] = ownFiles.emplace(output.file, id); !added && it->second == id)
        throw Engine::ArgumentException("Two Output nodes have the output id \"" + id + "\".", "outputId");
      graph.outputs.push_back(std::move(output));
    }
  }

  void CheckSelectionsMatch() const {
    for (const std::string& id : wantedIds_)
      if (!matchedIds_.contains(id))
        throw UsageError("--outputs: no Output node of the graphs has the id '" + id + "'.");
    if (options_.usage && !usageMatched_)
      throw UsageError("--usage " + *options_.usage + ": no Output node of the graphs has that usage.");
    for (const std::string& id : encoding_.IdsWithDepth())
      if (!depthIdsSeen_.contains(id))
        throw UsageError("--bit-depth " + id + "=...: no Output node of the graphs has the id '" + id + "'.");
  }

  void CheckNoCollisions(const std::vector<PlannedGraph>& planned) const {
    std::map<fs::path, std::string> owners;
    for (const PlannedGraph& graph : planned)
      for (const PlannedOutput& output : graph.outputs) {
        const std::string owner = graph.source.Name() + " output \"" + output.id + "\"";
        if (auto [it, added] = owners.emplace(output.file, owner); !added)
          throw UsageError("--name " + pattern_.Text() + " gives " + output.file.string() + " to both " +
                           it->second + " and " + owner +
                           "; nothing was written. Add {graph}, {output} or {usage} to the pattern.");
      }
  }

  void RenderPlanned(PlannedGraph& graph) {
    const std::string& name = graph.report.graph;
    GraphReport& report = graph.report;
    // The engine's log lines of the run are told through the diagnostics, and each once: the
    // resource check loads what the nodes load again.
    Engine::LogCapture log;
    std::set<std::string> said;
    try {
      // Loading every graph first moved the graph folder's resource root; each run has its own.
      if (graph.source.standardInput)
        Engine::Resources::ClearGraphFile();
      else
        Engine::Resources::SetGraphFile(graph.source.file);
      KGraphHost& host = *graph.host;
      std::vector<Engine::Guid> chosen;
      for (const PlannedOutput& output : graph.outputs) chosen.push_back(output.node->GUID());
      std::optional<std::vector<Engine::Guid>> runs;
      if (graph.partial) runs = host.Graph().NodesNeededFor(chosen);
      std::optional<ResourceCheck> resources = CheckResources(host.Graph(), ResourceProbe::Load, runs);
      RelayLog(log, said);
      for (const MissingResource& missing : resources->missing) {
        diagnostics_.Warning(name + ": " + missing.message);
        if (!options_.allowMissing) status_ = kFailure;
      }
      AwaitGpu();
      const auto started = std::chrono::steady_clock::now();
      if (graph.partial)
        host.Graph().ExecuteFor(chosen);
      else
        host.ExecuteForOutputs();
      if (times_) report.nodes = times_->Take();
      const auto executed = std::chrono::steady_clock::now();
      // What the nodes loaded is drawn and the intermediate targets are read: neither need take
      // memory while the files are made, nor stay for the next graph.
      resources.reset();
      Engine::Resources::UnloadAll();
      host.Graph().ReleaseSpareTargets();
      SaveOutputs(graph);
      report.rendered = true;
      diagnostics_.Info(name + ": executed in " + Milliseconds(started, executed) + ", saved " +
                        std::to_string(graph.outputs.size()) + " file(s) in " +
                        Milliseconds(executed, std::chrono::steady_clock::now()) + ".");
    } catch (const std::exception& e) {
      if (times_) report.nodes = times_->Take();
      RelayLog(log, said);
      Fail(name + ": " + e.what());
    }
    RelayLog(log, said);
  }

  /// Tells what the engine logged since the last call, leaving out errors already told. An error of
  /// the engine (a resource that would not load) fails the run unless missing resources are allowed,
  /// when it is a warning.
  void RelayLog(Engine::LogCapture& log, std::set<std::string>& said) {
    for (const auto& entry : log.Entries()) {
      if (entry.level == Engine::Debug::Level::Info) {
        diagnostics_.Info(entry.message);
      } else if (!said.insert(entry.message).second) {
      } else if (options_.allowMissing) {
        diagnostics_.Warning(entry.message);
      } else {
        diagnostics_.Error(entry.message);
        status_ = kFailure;
      }
    }
    log.Clear();
  }

  /// Writes the graph's images all or nothing: each is encoded to a temporary beside its file, and
  /// only when all are written are they renamed into place.
  void SaveOutputs(PlannedGraph& graph) {
    const auto context = KGraphContext::Create(graph.host->Graph());
    Engine::File::FileBatch batch;
    for (PlannedOutput& output : graph.outputs) {
      MakeFolder(output.file.parent_path());
      // Encoding a node without a texture only logs a note; the run must not count its file.
      const bool executed = Engine::Object::IsAlive(
          context.GetRT(KSlotReference::Create(output.node->GUID(), output.node->outputSlot->Id())));
      const auto image =
          executed ? output.node->EncodeImage(context, encoding_.Extension(), encoding_.For(output.id))
                   : std::nullopt;
      if (!image)
        throw Engine::Exception("the Output node " + output.node->GUID().ToString() +
                                " has not been executed.");
      batch.Add(output.file, image->bytes);
      output.record.bytes = image->bytes.size();
    }
    batch.Commit();
    for (PlannedOutput& output : graph.outputs) {
      const auto texture = graph.host->OutputTexture(*output.node);
      output.record.width = texture ? texture->Width() : 0;
      output.record.height = texture ? texture->Height() : 0;
      output.saved = true;
    }
    // Flushed per graph, so that whoever reads the list sees the images as soon as they exist.
    if (diagnostics_.Level() != Verbosity::Quiet && options_.report != "json") {
      for (const PlannedOutput& output : graph.outputs) out_ << output.file.string() << "\n";
      out_.flush();
    }
  }

  void WriteReport() {
    if (!options_.report) return;
    const std::string text = ReportJson(written_, reports_, diagnostics_).dump(2) + "\n";
    if (*options_.report == "json")
      out_ << text << std::flush;
    else
      Engine::File::WriteAllText(*options_.report, text);
  }

  const RenderOptions& options_;
  std::istream& in_;
  std::ostream& out_;
  Diagnostics& diagnostics_;
  NamePattern pattern_;
  OutputEncoding encoding_;
  std::vector<ParameterAssignment> assignments_;
  std::set<std::string> wantedIds_, matchedIds_, depthIdsSeen_;
  bool usageMatched_ = false;
  std::optional<ExecutionTimes> times_;
  /// The CPU driver threads of the context `StartGpu` began, until `AwaitGpu`.
  std::optional<int> gpuThreads_;
  std::vector<WrittenFile> written_;
  std::vector<GraphReport> reports_;
  int status_ = kSuccess;
};

}  // namespace

int Render(const RenderOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
  Diagnostics diagnostics(err, options.verbosity, options.progress);
  ResourceRootsScope roots(options.resourceRoots);
  try {
    return RenderRun(options, in, out, diagnostics).Run();
  } catch (const UsageError& e) {
    diagnostics.Error(e.what());
    return kUsage;
  }
}

CommandEntry AddRenderCommand(CLI::App& app) {
  struct Arguments {
    RenderOptions options;
    bool quiet = false;
    bool verbose = false;
  };
  auto args = std::make_shared<Arguments>();
  RenderOptions& render = args->options;
  auto* command = app.add_subcommand(
      "render", "Execute graphs once and save each Output node as an image file in a folder.");
  AddGraphsArgument(*command, render.graphs);
  command->add_option("-o,--output", render.outputDir, "Folder for the images (made when missing)")
      ->default_str(".")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Elsewhere "-" is standard output; a folder of that name would be a surprise.
            if (text == "-") return "'-' would be a folder named '-'; the images go into a folder (-o out/)";
            return {};
          },
          "DIR"));
  command->add_option("--format", render.format, "Image format")
      ->check(CLI::IsMember({"png", "jpg", "exr", "tga"}))
      ->default_str("png");
  AddResolutionOption(*command, render.resolution,
                      "Texture size WxH (or N for NxN) instead of the stored one, up to 4096");
  AddPrecisionFlags(*command, render.highPrecision, "Float textures instead of the stored choice",
                    "8-bit textures instead of the stored choice");
  AddResourcesOption(*command, render.resourceRoots);
  command->add_option(
      "--set", render.sets,
      "TARGET.PARAM=VALUE: set a parameter for this run (repeatable); TARGET is a node GUID, a "
      "GUID prefix or the class or title of a kind the graph holds once");
  command->add_option("--seed", render.seed, "Added to every seed parameter; 0 keeps the stored seeds")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            long long value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size()) return {};
            return "'" + text + "' is not a whole number";
          },
          "N"));
  command->add_option("--outputs", render.outputs, "Only the Output nodes of these ids (ID,ID,...)")
      ->delimiter(',');
  command->add_option("--usage", render.usage, "Only the Output nodes of this usage")
      ->check(CLI::IsMember({"none", "albedo", "height", "normal"}));
  command
      ->add_option("--name", render.namePattern,
                   "File name pattern with {graph}, {output}, {usage}, {resolution}, {seed}")
      ->default_str("{output}");
  command->add_option(
      "--bit-depth", render.bitDepths,
      "8|16|16f|32f for every output, or ID=DEPTH for one (repeatable): PNG 8 or 16, TGA and JPG "
      "8, EXR 16f or 32f");
  command->add_option("--exr-compression", render.exrCompression, "EXR compression")
      ->check(CLI::IsMember({"none", "zip", "piz", "dwaa"}))
      ->default_str("piz");
  command->add_option("--jpg-quality", render.jpgQuality, "JPG quality")
      ->check(CLI::Range(1, 100))
      ->default_str("75");
  command->add_option("--png-level", render.pngLevel, "PNG zlib level, 0 (none) to 9 (smallest)")
      ->check(CLI::Range(0, 9))
      ->default_str("1");
  command
      ->add_option("--report", render.report,
                   "json: a JSON report on standard output instead of the file list; FILE: the report there")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // "xml" or "JSON" is a format asked for, not a file the report should be written to.
            const std::filesystem::path file(text);
            if (text == "json" || text.find('/') != std::string::npos || file.has_extension()) return {};
            return "'" + text +
                   "' is neither json nor a file name with a folder or an extension (report.json, ./" + text +
                   ")";
          },
          "json|FILE"));
  command->add_flag(
      "--allow-missing", render.allowMissing,
      "A Load Texture or Output To RT resource that cannot be found is a warning, not a failure");
  command->footer(
      "Environment:\n  LP_NUM_THREADS   Worker threads of Mesa's CPU driver (llvmpipe). When unset, render "
      "chooses\n"
      "                   from the largest graph: one per 64 pixels of its side (256x256: 4, 512x512:\n"
      "                   8) up to one per core, and none below 256x256, where waking threads costs\n"
      "                   each draw more than they save. A GPU driver does not read it.");
  auto* quietFlag = command->add_flag("-q,--quiet", args->quiet, "Errors only: no file list, no warnings");
  command->add_flag("-v,--verbose", args->verbose, "Also timings per graph")->excludes(quietFlag);
  return {command, [args](const CommandStreams& io) {
            RenderOptions& options = args->options;
            options.verbosity = args->quiet     ? Verbosity::Quiet
                                : args->verbose ? Verbosity::Verbose
                                                : Verbosity::Normal;
            options.progress = io.errIsTerminal;
            return Render(options, io.in, io.out, io.err);
          }};
}

}  // namespace Quorvel::Kiln::Cli
