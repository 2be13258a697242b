// render: load, execute once, save every Output node as an image file.
#include <ostream>

#include "CliOptions.h"
#include "Commands.h"
#include "KilnCli.h"
#include "LoadReport.h"
#include "OutputBatch.h"
#include "engine/Exceptions.h"
#include "engine/Resources.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "nodes/KGraphHost.h"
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

/// Renders one graph whose file has loaded; throws with the reason when it cannot.
void RenderLoaded(KGraphHost& loaded, const RenderOptions& options, WrittenFiles& written,
                  std::ostream& out) {
  KGraph& graph = loaded.Graph();
  if (options.resolution) graph.SetBaseResolution(*options.resolution);
  if (options.highPrecision) graph.SetUseHighPrecision(*options.highPrecision);

  const auto outputs = loaded.Outputs();
  if (outputs.empty()) throw Engine::Exception("the graph has no Output node; there is nothing to save.");
  std::vector<std::optional<std::string>> ids;
  for (const auto& output : outputs) ids.push_back(output->OutputId().value);
  const auto files = PlanOutputFiles(options.outputDir, ids, options.format, written);

  loaded.ExecuteForOutputs();
  MakeOutputFolder(options.outputDir);
  SaveOutputs(KGraphContext::Create(graph), outputs, files, ExtensionOf(options.format));
  for (const auto& file : files) {
    written.Add(file);
    // Flushed per graph, so that whoever reads the list sees the images as soon as they exist.
    out << file.string() << "\n";
  }
  out.flush();
}

bool RenderOne(const fs::path& file, const RenderOptions& options, WrittenFiles& written, std::ostream& out,
               std::ostream& err) {
  std::optional<KGraphHost> loaded;
  try {
    loaded.emplace(KGraphHost::Load(file));
  } catch (const std::exception& e) {
    // Load errors already name the file.
    err << "error: " << e.what() << "\n";
    return false;
  }
  if (loaded->LostElements()) {
    ReportLostElements(file, *loaded, "not rendering the graph", err);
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
