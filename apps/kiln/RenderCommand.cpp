#include <algorithm>
#include <ostream>
#include <set>

#include "CliOptions.h"
#include "Commands.h"
#include "GraphLoading.h"
#include "KilnCli.h"
#include "engine/Resources.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli {

namespace {

KImageExtension ExtensionOf(const std::string& format) {
  if (format == "jpg") return KImageExtension::JPG;
  if (format == "exr") return KImageExtension::EXR;
  if (format == "tga") return KImageExtension::TGA;
  return KImageExtension::PNG;
}

void RenderOne(const std::filesystem::path& file, const RenderOptions& options,
               std::set<std::filesystem::path>& written, std::ostream& out, std::ostream& err) {
  auto loaded = LoadGraph(file);
  KGraph& graph = *loaded.graph;
  GraphScope scope(graph);
  if (options.resolution) graph.SetBaseResolution(*options.resolution);
  if (options.highPrecision) graph.SetUseHighPrecision(*options.highPrecision);

  std::vector<std::shared_ptr<KOutputNode>> outputs;
  std::vector<std::optional<std::string>> ids;
  for (const auto& node : graph.GraphData()->Nodes())
    if (auto output = std::dynamic_pointer_cast<KOutputNode>(node)) {
      outputs.push_back(output);
      ids.push_back(output->OutputId()->value);
    }
  const auto files = PlanOutputFiles(options.outputDir, ids, options.format, written);
  if (outputs.empty()) {
    err << "warning: " << file.string() << ": the graph has no Output node; nothing to save.\n";
    return;
  }

  graph.Execute();
  std::filesystem::create_directories(options.outputDir);
  const auto context = KGraphContext::Create(graph);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    auto pathNoExt = files[i];
    pathNoExt.replace_extension();
    outputs[i]->SaveToImage(context, pathNoExt.string(), ExtensionOf(options.format));
    written.insert(files[i]);
    out << files[i].string() << "\n";
  }
}

}  // namespace

int Render(const RenderOptions& options, std::ostream& out, std::ostream& err) {
  for (const auto& root : options.resourceRoots) Engine::Resources::AddRoot(root);
  std::set<std::filesystem::path> written;
  int status = kSuccess;
  for (const auto& file : options.graphs) {
    try {
      RenderOne(file, options, written, out, err);
    } catch (const std::exception& e) {
      err << "error: " << file.string() << ": cannot render: " << e.what() << "\n";
      status = kFailure;
    }
  }
  return status;
}

}  // namespace Quorvel::Kiln::Cli
