// render: load, execute once, save every Output node as an image file.
#include <ostream>

#include "CliOptions.h"
#include "Commands.h"
#include "GraphLoading.h"
#include "KilnCli.h"
#include "OutputBatch.h"
#include "engine/Exceptions.h"
#include "engine/Resources.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

namespace {

KImageExtension ExtensionOf(std::string_view format) {
  if (format == "jpg") return KImageExtension::JPG;
  if (format == "exr") return KImageExtension::EXR;
  if (format == "tga") return KImageExtension::TGA;
  return KImageExtension::PNG;
}

// Host roots are process-wide; a run removes the ones it added, also when it fails.
class ResourceRootsScope {
 public:
  explicit ResourceRootsScope(const std::vector<fs::path>& roots) {
    for (const auto& root : roots) Engine::Resources::AddRoot(root);
  }
  ~ResourceRootsScope() { Engine::Resources::ClearRoots(); }
  ResourceRootsScope(const ResourceRootsScope&) = delete;
  ResourceRootsScope& operator=(const ResourceRootsScope&) = delete;
};

void MakeOutputFolder(const fs::path& dir) {
  if (dir.empty()) return;
  std::error_code error;
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir))
    throw Engine::Exception("cannot make the output folder " + dir.string() + ": " +
                            (error ? error.message() : "a file of that name is in the way") + ".");
}

struct Outputs {
  std::vector<std::shared_ptr<KOutputNode>> nodes;
  std::vector<std::optional<std::string>> ids;
};

Outputs FindOutputs(KGraph& graph) {
  Outputs outputs;
  for (const auto& node : graph.GraphData()->Nodes())
    if (auto output = std::dynamic_pointer_cast<KOutputNode>(node)) {
      outputs.ids.push_back(output->OutputId().value);
      outputs.nodes.push_back(std::move(output));
    }
  return outputs;
}

/// Renders one graph whose file has loaded; throws with the reason when it cannot.
void RenderLoaded(LoadedGraph& loaded, const RenderOptions& options, WrittenFiles& written,
                  std::ostream& out) {
  KGraph& graph = *loaded.graph;
  if (options.resolution) graph.SetBaseResolution(*options.resolution);
  if (options.highPrecision) graph.SetUseHighPrecision(*options.highPrecision);

  const Outputs outputs = FindOutputs(graph);
  if (outputs.nodes.empty())
    throw Engine::Exception("the graph has no Output node; there is nothing to save.");
  const auto files = PlanOutputFiles(options.outputDir, outputs.ids, options.format, written);

  graph.Execute();
  MakeOutputFolder(options.outputDir);
  SaveOutputs(KGraphContext::Create(graph), outputs.nodes, files, ExtensionOf(options.format));
  for (const auto& file : files) {
    written.Add(file);
    // Flushed per graph, so that whoever reads the list sees the images as soon as they exist.
    out << file.string() << "\n";
  }
  out.flush();
}

bool RenderOne(const fs::path& file, const RenderOptions& options, WrittenFiles& written, std::ostream& out,
               std::ostream& err) {
  std::optional<LoadedGraph> loaded;
  try {
    loaded = LoadGraph(file);
  } catch (const std::exception& e) {
    // Load errors already name the file.
    err << "error: " << e.what() << "\n";
    return false;
  }
  GraphScope scope(*loaded->graph);
  if (loaded->LostElements()) {
    ReportLostElements(*loaded, "not rendering the graph", err);
    return false;
  }
  try {
    RenderLoaded(*loaded, options, written, out);
    return true;
  } catch (const std::exception& e) {
    err << "error: " << file.string() << ": " << e.what() << "\n";
    return false;
  }
}

}  // namespace

int Render(const RenderOptions& options, std::ostream& out, std::ostream& err) {
  ResourceRootsScope roots(options.resourceRoots);
  WrittenFiles written;
  int status = kSuccess;
  for (const auto& file : options.graphs)
    if (!RenderOne(file, options, written, out, err)) status = kFailure;
  return status;
}

}  // namespace Quorvel::Kiln::Cli
