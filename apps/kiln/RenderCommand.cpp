// render: load every graph, apply the command line's changes, plan every file, then execute each
// graph once and save the Output nodes asked for.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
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
#include "GraphFeeds.h"
#include "GraphInputs.h"
#include "KilnCli.h"
#include "LoadReport.h"
#include "OutputNaming.h"
#include "RenderArguments.h"
#include "RenderJobs.h"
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
#include "host/KHost.h"
#include "nodes/KGraphHost.h"
#include "nodes/graphs/KGraphTemplate.h"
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

/// One Output node to save, and where.
///
/// What the report says of it is made with the plan, before any graph runs, and only filled in when
/// the file is written. A record allocated then would land between the big pixel buffers of the
/// graph being rendered (glibc serves those from the heap once the first one has been freed, and
/// the GL driver's are 64-byte aligned, so a freed one is a few bytes too small for the next) and
/// keep them from being reused or returned: resident memory grew with every graph of a batch, by
/// how much depending on the records' sizes, and so on the spelling of the output folder.
struct PlannedOutput {
  /// Held while the job's graph is loaded; the GUID finds it again in the next load.
  std::shared_ptr<KOutputNode> node;
  Engine::Guid guid;
  std::string id;
  std::string usage;
  /// The file, extension included.
  fs::path file;
  WrittenFile record;
  bool saved = false;
};

/// One job: a graph that loaded and took the command line's changes and one variation's, with the
/// files it will write. Its graph is loaded again to be rendered, so that a plan of thousands of
/// jobs holds no graphs.
struct PlannedGraph {
  GraphSource source;
  std::optional<KGraphHost> host;
  std::vector<PlannedOutput> outputs;
  /// Whether some of the graph's Output nodes are left out, so only what the others need runs.
  bool partial = false;
  /// Made with the plan, for the reason `PlannedOutput::record` is.
  GraphReport report;
  /// The job's index in the whole plan, before any shard is taken.
  std::size_t job = 0;
  Variation variation;
  Engine::Vector2Int size;
  JobOutcome outcome = JobOutcome::Planned;
  std::string error;
};

class RenderRun {
 public:
  RenderRun(const RenderOptions& options, std::istream& in, std::ostream& out, Diagnostics& diagnostics)
      : options_(options),
        in_(in),
        out_(out),
        diagnostics_(diagnostics),
        pattern_(options.namePattern),
        singleFileFormat_(SingleFileFormat(options)),
        encoding_(singleFileFormat_.value_or(options.format), options.bitDepths, options.exrCompression,
                  options.jpgQuality, options.pngLevel) {
    for (const std::string& text : options.sets) assignments_.push_back(ParseAssignment(text));
    for (const std::string& id : options.outputs) wantedIds_.insert(id);
    std::vector<SweepAxis> sweeps;
    for (const std::string& text : options.sweeps) sweeps.push_back(ParseSweep(text));
    variations_ = Variations(options.seeds ? ParseSeeds(*options.seeds) : std::vector{options.seed}, sweeps);
    if (options.shard == "auto")
      shard_ = ShardFromEnvironment(
          [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value && *value ? std::optional<std::string>(value) : std::nullopt;
          },
          options.shardCount);
    else if (options.shard)
      shard_ = ParseShard(*options.shard);
    if (options.shardCount && options.shard != "auto")
      throw UsageError("--shard-count goes with --shard auto; --shard I/N names its count itself.");
    if (options.report && *options.report != "json") reportFile_ = ExpandShardField(*options.report, shard_);
    for (const std::string& text : options.inputs) feeds_.push_back(ParseInputFeed(text));
    if (options.params) preset_ = ReadPreset(*options.params);
  }

  int Run() {
    const std::vector<GraphSource> sources = ExpandGraphArguments(options_.graphs);
    if (options_.report) times_.emplace();
    std::vector<PlannedGraph> planned;
    for (const GraphSource& source : sources) PlanGraph(source, planned);
    CheckSelectionsMatch();
    CheckSingleFile(planned);
    CheckNoCollisions(planned);
    planSize_ = planned.size();
    std::string lines;
    for (const PlannedGraph& graph : planned) lines += JobJson(graph).dump() + "\n";
    planDigest_ = PlanDigest(lines);
    // The split reads nothing but the plan, so every task of an array takes the same one.
    if (shard_) {
      std::vector<PlannedGraph> share;
      for (PlannedGraph& graph : planned)
        if (shard_->Holds(graph.job)) share.push_back(std::move(graph));
      planned = std::move(share);
    }
    if (options_.planOnly) {
      for (const PlannedGraph& graph : planned) out_ << JobJson(graph).dump() << "\n";
      out_.flush();
      return status_;
    }
    StartGpu(planned);

    Engine::PixelMemory::HeapTrimmer heap;
    for (std::size_t i = 0; i < planned.size(); ++i) {
      diagnostics_.Progress(i + 1, planned.size(), planned[i].source.Name());
      if (options_.skipExisting && AlreadyWritten(planned[i]))
        planned[i].outcome = JobOutcome::Skipped;
      else
        RenderPlanned(planned[i]);
      Unload(planned[i]);
      heap.AfterJob();
    }
    TellOutcomes(planned);
    for (PlannedGraph& graph : planned) {
      for (PlannedOutput& output : graph.outputs)
        if (output.saved) written_.push_back(std::move(output.record));
      jobs_.push_back(JobJson(graph));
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
    for (const PlannedGraph& graph : planned)
      pixels = std::max(pixels, static_cast<long>(graph.size.x) * graph.size.y);
    if (pixels == 0) return;
    gpuThreads_ = Host::CpuDriverThreads(pixels);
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

  /// The graph, loaded again for each job; standard input is read once.
  KGraphHost LoadSource(const GraphSource& source) {
    if (!source.standardInput) return KGraphHost::Load(source.file);
    if (!standardInput_) standardInput_ = ReadGraphText(source, in_);
    return KGraphHost::Parse(*standardInput_, source.Name());
  }

  /// The graph as it loaded, once, with what the load said of it; none when it cannot be rendered.
  std::optional<KGraphHost> LoadChecked(const GraphSource& source) {
    const std::string name = source.Name();
    try {
      KGraphHost host = LoadSource(source);
      for (const std::string& warning : host.LoadWarnings()) diagnostics_.Warning(name + ": " + warning);
      if (host.LostElements()) {
        for (const std::string& line : LostElementLines(name, host, "not rendering the graph")) Fail(line);
      } else if (const auto refusals = InstanceRefusals(host.Graph()); !refusals.empty()) {
        for (const std::string& refusal : refusals) Fail(name + ": " + refusal + " Not rendering the graph.");
      } else {
        return host;
      }
    } catch (const std::exception& e) {
      // Load errors already name the file.
      Fail(e.what());
    }
    reports_.push_back({name, false, {}});
    return std::nullopt;
  }

  /// The command line's changes, then the variation's: its seed and its sweep values.
  void ApplyChanges(PlannedGraph& graph) {
    KGraph& g = graph.host->Graph();
    if (options_.resolution) g.SetBaseResolution(*options_.resolution);
    if (options_.highPrecision) g.SetUseHighPrecision(*options_.highPrecision);
    KGraphTemplate::Apply(g);
    OffsetSeeds(g, graph.variation.seed);
    try {
      if (options_.params) ApplyPreset(g, preset_, *options_.params);
      ApplyAssignments(g, assignments_);
      ApplyAssignments(g, graph.variation.values);
      CheckInputIds(g, feeds_);
    } catch (const UsageError& e) {
      throw UsageError(graph.source.Name() + ": " + e.what());
    }
  }

  /// Plans a job per variation of the graph. When one cannot be planned, the graph is not
  /// rendered at all: what fails one variation fails them all but for a swept output id.
  void PlanGraph(const GraphSource& source, std::vector<PlannedGraph>& planned) {
    std::optional<KGraphHost> loaded = LoadChecked(source);
    if (!loaded) return;
    const std::size_t first = planned.size();
    bool namesOnly = false;
    for (const Variation& variation : variations_) {
      if (namesOnly) {
        planned.push_back(Renamed(planned[first], planned.size(), variation));
        continue;
      }
      PlannedGraph graph;
      graph.source = source;
      graph.report = {source.Name(), false, {}};
      graph.job = planned.size();
      graph.variation = variation;
      graph.host.emplace(loaded ? std::move(*loaded) : LoadSource(source));
      loaded.reset();
      bool changing = true;
      try {
        ApplyChanges(graph);
        changing = false;
        PlanOutputs(graph);
      } catch (const std::exception& e) {
        // A value the command line cannot set is a usage error; what fails in the graph itself
        // or in its planned files fails this graph only.
        if (changing && dynamic_cast<const UsageError*>(&e)) throw;
        Fail(JobName(graph) + ": " + e.what());
        while (planned.size() > first) planned.pop_back();
        reports_.push_back({source.Name(), false, {}});
        return;
      }
      graph.size = graph.host->Graph().BaseResolution();
      namesOnly = variations_.size() > 1 && SweepsLeaveOutputsAlone(graph.host->Graph());
      Unload(graph);
      planned.push_back(std::move(graph));
    }
  }

  /// Whether the variations differ in nothing that the plan reads of the graph (which Output nodes
  /// there are, their ids and usages, the size), so that the other jobs are planned from the first
  /// without loading the graph for each: no sweep sets a parameter of an Output node. Every sweep
  /// value is tried on `graph` (which is dropped after), so that a value its parameter refuses fails
  /// the plan either way.
  bool SweepsLeaveOutputsAlone(KGraph& graph) const {
    bool alone = true;
    for (const Variation& variation : variations_) {
      if (variation.seed != variations_.front().seed) break;
      ApplyAssignments(graph, variation.values);
      for (const ParameterAssignment& value : variation.values)
        alone = alone && !std::dynamic_pointer_cast<KOutputNode>(FindTarget(graph, value.target));
    }
    return alone;
  }

  /// The plan of job `index`, the variation `variation` of the job `first` planned in full.
  PlannedGraph Renamed(const PlannedGraph& first, std::size_t index, const Variation& variation) const {
    PlannedGraph graph;
    graph.source = first.source;
    graph.partial = first.partial;
    graph.report = {first.source.Name(), false, {}};
    graph.job = index;
    graph.variation = variation;
    graph.size = first.size;
    for (const PlannedOutput& output : first.outputs) {
      PlannedOutput renamed{nullptr, output.guid, output.id, output.usage, {}, {}};
      NameOutput(graph, graph.size, renamed);
      graph.outputs.push_back(std::move(renamed));
    }
    return graph;
  }

  /// Drops the job's graph, nodes included: a node kept alive would hold its material and
  /// parameters between the freed pixel buffers of the jobs that follow (see `PlannedOutput`).
  static void Unload(PlannedGraph& graph) {
    for (PlannedOutput& output : graph.outputs) output.node.reset();
    graph.host.reset();
  }

  /// How messages name a job: by its graph, and by its job index and variation when the graph
  /// has several.
  std::string JobName(const PlannedGraph& graph) const {
    if (variations_.size() == 1) return graph.source.Name();
    std::string name = graph.source.Name() + " job " + std::to_string(graph.job) + " (seed " +
                       std::to_string(graph.variation.seed);
    if (!graph.variation.values.empty()) name += ", variant " + std::to_string(graph.variation.variant);
    return name + ")";
  }

  /// Whether every file of the job is there and whole, as `--skip-existing` asks.
  bool AlreadyWritten(const PlannedGraph& graph) const {
    return std::ranges::all_of(graph.outputs, [&](const PlannedOutput& output) {
      return IsCompleteImage(output.file, graph.size.x, graph.size.y);
    });
  }

  void TellOutcomes(const std::vector<PlannedGraph>& planned) {
    std::size_t skipped = 0;
    std::vector<std::string> failed;
    for (const PlannedGraph& graph : planned) {
      if (graph.outcome == JobOutcome::Skipped) ++skipped;
      if (graph.outcome == JobOutcome::Failed) failed.push_back(std::to_string(graph.job));
    }
    if (skipped > 0)
      diagnostics_.Info(Count(skipped, "job") + " skipped: " + (skipped == 1 ? "its" : "their") +
                        " files are there and whole.");
    if (failed.empty() || planned.size() == 1) return;
    std::string list;
    for (std::size_t i = 0; i < failed.size() && i < 20; ++i) list += (i ? ", " : "") + failed[i];
    if (failed.size() > 20) list += ", ...";
    diagnostics_.Error(std::to_string(failed.size()) + " of " + Count(planned.size(), "job") +
                       " failed (the others were rendered): " + list + ".");
  }

  /// A plan line: the job, its graph and variation and the files it writes.
  Engine::Json::Value JobJson(const PlannedGraph& graph) const {
    Engine::Json::Value values = Engine::Json::Value::object();
    for (const ParameterAssignment& value : graph.variation.values)
      values[value.target + "." + value.parameter] = value.value;
    Engine::Json::Value files = Engine::Json::Value::array();
    for (const PlannedOutput& output : graph.outputs) files.push_back(output.file.string());
    Engine::Json::Value job = {{"job", graph.job},
                               {"graph", graph.source.Name()},
                               {"seed", graph.variation.seed},
                               {"variant", graph.variation.variant},
                               {"values", std::move(values)},
                               {"files", std::move(files)}};
    if (graph.outcome != JobOutcome::Planned) job["status"] = OutcomeName(graph.outcome);
    if (!graph.error.empty()) job["error"] = graph.error;
    return job;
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
      PlannedOutput output{node, node->GUID(), id, UsageName(node->Usage().value), {}, {}};
      NameOutput(graph, size, output);
      // Two Output nodes of one graph with one id are the graph's fault; it alone is not rendered.
      if (auto [it, added] = ownFiles.emplace(output.file, id); !added && it->second == id)
        throw Engine::ArgumentException("Two Output nodes have the output id \"" + id + "\".", "outputId");
      graph.outputs.push_back(std::move(output));
    }
  }

  /// The output's file for the job, and what the report will say of it.
  void NameOutput(const PlannedGraph& graph, Engine::Vector2Int size, PlannedOutput& output) const {
    const fs::path relative = pattern_.Expand(
        {graph.source.Stem(), output.id, output.usage, std::to_string(size.x) + "x" + std::to_string(size.y),
         std::to_string(graph.variation.seed), std::to_string(graph.variation.variant)});
    if (singleFileFormat_) {
      output.file = options_.outputDir;
    } else {
      output.file = (options_.outputDir / relative).lexically_normal();
      output.file += "." + encoding_.Format();
    }
    CheckFitsFileSystem(output.file);
    output.record = {output.file,        graph.source.Name(),        output.id, output.usage, 0, 0,
                     encoding_.Format(), encoding_.Depth(output.id), 0};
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

  /// `-o FILE` (an image extension) names the file of one output, in the format of its extension.
  static std::optional<std::string> SingleFileFormat(const RenderOptions& options) {
    const auto format = OutputFileFormat(options.outputDir);
    if (!format) return std::nullopt;
    const std::string file = options.outputDir.string();
    if (options.format != "png" && options.format != *format)
      throw UsageError("-o " + file + " is a ." + *format + " file, but --format is " + options.format +
                       "; leave --format out, its extension picks the format.");
    if (options.namePattern != "{output}")
      throw UsageError("-o " + file +
                       " names the file itself, so --name has nothing to name; give -o a folder " +
                       "for --name to name files in.");
    return format;
  }

  void CheckSingleFile(const std::vector<PlannedGraph>& planned) const {
    if (!singleFileFormat_) return;
    std::size_t outputs = 0;
    for (const PlannedGraph& graph : planned) outputs += graph.outputs.size();
    if (outputs > 1)
      throw UsageError("-o " + options_.outputDir.string() + " names one file, but there are " +
                       std::to_string(outputs) + " outputs to save; nothing was written. Give -o a folder, " +
                       "or choose one output with --outputs ID or --usage USAGE.");
  }

  void CheckNoCollisions(const std::vector<PlannedGraph>& planned) const {
    std::map<fs::path, std::string> owners;
    for (const PlannedGraph& graph : planned)
      for (const PlannedOutput& output : graph.outputs) {
        const std::string owner = JobName(graph) + " output \"" + output.id + "\"";
        if (auto [it, added] = owners.emplace(output.file, owner); !added)
          throw UsageError("--name " + pattern_.Text() + " gives " + output.file.string() + " to both " +
                           it->second + " and " + owner + "; nothing was written. Add " +
                           (variations_.size() > 1 ? "{graph}, {output}, {usage}, {seed} or {variant}"
                                                   : "{graph}, {output} or {usage}") +
                           " to the pattern.");
      }
  }

  void RenderPlanned(PlannedGraph& graph) {
    const std::string name = JobName(graph);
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
      if (!graph.host) {
        graph.host.emplace(LoadSource(graph.source));
        ApplyChanges(graph);
        const auto nodes = graph.host->Outputs();
        for (PlannedOutput& output : graph.outputs)
          if (const auto it = std::ranges::find(nodes, output.guid, &KOutputNode::GUID); it != nodes.end())
            output.node = *it;
          else
            throw Engine::Exception("the graph changed since it was planned: it has no Output node " +
                                    output.guid.ToString() + ".");
      }
      KGraphHost& host = *graph.host;
      std::vector<Engine::Guid> chosen;
      for (const PlannedOutput& output : graph.outputs) chosen.push_back(output.node->GUID());
      std::optional<std::vector<Engine::Guid>> runs;
      if (graph.partial) runs = host.Graph().NodesNeededFor(chosen);
      std::optional<ResourceCheck> resources = CheckResources(host.Graph(), ResourceProbe::Load, runs);
      RelayLog(log, said);
      if (HasMissingInstance(host.Graph()) && !options_.allowMissing) status_ = kFailure;
      std::vector<std::shared_ptr<Engine::Texture2D>> pictures;
      for (const std::string& problem : FeedInputs(host.Graph(), feeds_, pictures)) {
        diagnostics_.Warning(name + ": " + problem);
        if (!options_.allowMissing) status_ = kFailure;
      }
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
      graph.outcome = JobOutcome::Rendered;
      diagnostics_.Info(name + ": executed in " + Milliseconds(started, executed) + ", saved " +
                        std::to_string(graph.outputs.size()) + " file(s) in " +
                        Milliseconds(executed, std::chrono::steady_clock::now()) + ".");
    } catch (const std::exception& e) {
      if (times_) report.nodes = times_->Take();
      RelayLog(log, said);
      Fail(name + ": " + e.what());
      graph.outcome = JobOutcome::Failed;
      graph.error = e.what();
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
    Engine::Json::Value report = ReportJson(written_, reports_, diagnostics_);
    report["plan"] = {{"jobs", planSize_}, {"digest", planDigest_}};
    report["shard"] = shard_ ? Engine::Json::Value(shard_->Text()) : Engine::Json::Value();
    report["jobs"] = std::move(jobs_);
    const std::string text = report.dump(2) + "\n";
    if (*options_.report == "json")
      out_ << text << std::flush;
    else {
      MakeFolder(std::filesystem::path(reportFile_).parent_path());
      Engine::File::WriteAllText(reportFile_, text);
    }
  }

  const RenderOptions& options_;
  std::istream& in_;
  std::ostream& out_;
  Diagnostics& diagnostics_;
  NamePattern pattern_;
  std::optional<std::string> singleFileFormat_;
  OutputEncoding encoding_;
  std::vector<ParameterAssignment> assignments_;
  std::vector<InputFeed> feeds_;
  Engine::Json::Value preset_;
  std::set<std::string> wantedIds_, matchedIds_, depthIdsSeen_;
  bool usageMatched_ = false;
  std::optional<ExecutionTimes> times_;
  /// The CPU driver threads of the context `StartGpu` began, until `AwaitGpu`.
  std::optional<int> gpuThreads_;
  std::vector<WrittenFile> written_;
  std::vector<GraphReport> reports_;
  std::vector<Variation> variations_;
  std::optional<Shard> shard_;
  std::string reportFile_;
  std::optional<std::string> standardInput_;
  std::size_t planSize_ = 0;
  std::string planDigest_;
  Engine::Json::Value jobs_ = Engine::Json::Value::array();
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

std::function<int(const CommandStreams&)> AddRenderArguments(CLI::App* command, bool planOnly) {
  struct Arguments {
    RenderOptions options;
    bool quiet = false;
    bool verbose = false;
  };
  auto args = std::make_shared<Arguments>();
  RenderOptions& render = args->options;
  render.planOnly = planOnly;
  AddGraphsArgument(*command, render.graphs);
  command
      ->add_option("-o,--output", render.outputDir,
                   "Folder for the images (made when missing), or the image file of a single output "
                   "(x.png, x.exr: its extension picks the format)")
      ->default_str(".")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Elsewhere "-" is standard output; a folder of that name would be a surprise.
            if (text == "-") return "'-' would be a folder named '-'; the images go into a folder (-o out/)";
            return {};
          },
          "DIR|FILE"));
  command->add_option("--format", render.format, "Image format")
      ->check(CLI::IsMember({"png", "jpg", "exr", "tga"}))
      ->default_str("png");
  AddResolutionOption(*command, render.resolution,
                      "Texture size WxH (or N for NxN) instead of the stored one, up to 4096");
  AddPrecisionFlags(*command, render.highPrecision, "Float textures instead of the stored choice",
                    "8-bit textures instead of the stored choice");
  AddResourcesOption(*command, render.resourceRoots);
  AddSetOption(*command, render.sets);
  AddTemplateOptions(*command, render);
  auto* seed = AddSeedOption(*command, render.seed);
  AddSweepOptions(*command, render, seed);
  command->add_option("--outputs", render.outputs, "Only the Output nodes of these ids (ID,ID,...)")
      ->delimiter(',');
  command->add_option("--usage", render.usage, "Only the Output nodes of this usage")
      ->check(CLI::IsMember(UsageNames()));
  command
      ->add_option("--name", render.namePattern,
                   "File name pattern with {graph}, {output}, {usage}, {resolution}, {seed}, {variant}")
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
      "A Load Texture or Output To RT resource, or an --input picture, that cannot be found is a warning, "
      "not a failure");
  command->footer(
      "Environment:\n  LP_NUM_THREADS   Worker threads of Mesa's CPU driver (llvmpipe). When unset, render "
      "chooses\n"
      "                   from the largest graph: one per 64 pixels of its side (256x256: 4, 512x512:\n"
      "                   8) up to one per core, and none below 256x256, where waking threads costs\n"
      "                   each draw more than they save. A GPU driver does not read it.");
  auto* quietFlag = command->add_flag("-q,--quiet", args->quiet, "Errors only: no file list, no warnings");
  command->add_flag("-v,--verbose", args->verbose, "Also timings per graph")->excludes(quietFlag);
  return [args](const CommandStreams& io) {
    RenderOptions& options = args->options;
    options.verbosity = args->quiet     ? Verbosity::Quiet
                        : args->verbose ? Verbosity::Verbose
                                        : Verbosity::Normal;
    options.progress = io.errIsTerminal && !options.planOnly;
    return Render(options, io.in, io.out, io.err);
  };
}

CommandEntry AddRenderCommand(CLI::App& app) {
  auto* command = app.add_subcommand(
      "render", "Execute graphs once and save each Output node as an image file in a folder.");
  return {command, AddRenderArguments(command, false)};
}

}  // namespace Quorvel::Kiln::Cli
