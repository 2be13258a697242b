/*
 * Turns the preview options into renderer state and keeps one executed graph on show. The
 * constructor fixes the settings, lighting and assignments once; each load then puts a fresh graph
 * through the same resolution, seed and assignment changes, executes it and only then swaps it in.
 * Drawing combines the settings, the mesh and the maps of whichever graph is held at that moment.
 */
#include "PreviewSession.h"

#include <CLI/CLI.hpp>

#include "CliOptions.h"
#include "GraphEdits.h"
#include "LoadReport.h"
#include "engine/Exceptions.h"
#include "engine/Object.h"
#include "nodes/KOutputMaps.h"
#include "nodes/outputs/KOutputNode.h"
#include "rendering/KMeshFiles.h"
#include "rendering/KPremitives.h"

namespace Quorvel::Kiln::Cli {

std::vector<std::string> ApplyPreviewOptions(const PreviewOptions& options,
                                             KView3DEnvironmentSettings& settings) {
  // Roll is fixed at 0, and an option left out keeps the value `settings` already has.
  if (options.camera) settings.SetCameraAngle({options.camera->x, options.camera->y, 0});
  if (options.distance) settings.SetCameraDistance(*options.distance);
  if (options.lightAngle) settings.SetLightAngle(*options.lightAngle);
  if (options.tessellation) settings.SetTessellationLevel(*options.tessellation);
  if (options.displacement) settings.SetDisplacementStrength(*options.displacement);
  const auto builtIn = KPremitives::FromName(options.mesh);
  // A name that resolves to `Custom` stands for no built-in shape, so it is read as a mesh file
  // path, just like an unknown name.
  if (builtIn && *builtIn != KPremitives::KMeshType::Custom) {
    settings.SetMeshType(*builtIn);
  } else {
    settings.SetMeshType(KPremitives::KMeshType::Custom);
    std::vector<std::string> warnings;
    settings.SetCustomMesh(KMeshFiles::Read(options.mesh, &warnings));
    return warnings;
  }
  return {};
}

PreviewSession::PreviewSession(const PreviewOptions& options)
    : resourceRoots_(options.resourceRoots), resolution_(options.resolution), seed_(options.seed) {
  for (const std::string& text : options.sets) assignments_.push_back(ParseAssignment(text));
  meshWarnings_ = ApplyPreviewOptions(options, settings_);
  KPreviewLighting lighting;
  lighting.exposure = options.exposure;
  // Both sides are lowercased, so "Sky" matches "sky"; a name that matches no member leaves the
  // default environment of `KPreviewLighting`.
  for (const auto& member : EnumMembers(KPreviewEnvironment{}))
    if (CLI::detail::to_lower(std::string(member.name)) == CLI::detail::to_lower(options.environment))
      lighting.environment = member.value;
  renderer_.SetLighting(lighting);
}

std::string PreviewSession::Load(const std::filesystem::path& file) {
  // Load errors name the file themselves. A host that fails here releases its textures as it goes.
  KGraphHost host = KGraphHost::Load(file);
  if (host.LostElements()) {
    // One line per problem, as the command line prints a message: the first after its "error: ".
    std::string message;
    for (const auto& line : LostElementLines(file.string(), host, "not previewing the graph"))
      message += (message.empty() ? "" : "\nerror: ") + line;
    throw Engine::Exception(message);
  }
  KGraph& graph = host.Graph();
  if (resolution_) graph.SetBaseResolution(*resolution_);
  // Seeds are shifted before the assignments run, so a seed given by `--set` is not shifted
  // afterwards.
  OffsetSeeds(graph, seed_);
  try {
    ApplyAssignments(graph, assignments_);
  } catch (const UsageError& e) {
    // Rethrown as the same type, so callers can still tell a bad `--set` from a graph that fails
    // to execute.
    throw UsageError(file.string() + ": " + e.what());
  }
  try {
    host.ExecuteForOutputs();
  } catch (const std::exception& e) {
    throw Engine::Exception(file.string() + ": " + e.what());
  }
  // Reached only after execution succeeded, so until here the old and the new graph are both in
  // memory.
  host_.reset();
  host_.emplace(std::move(host));
  for (const auto& output : host_->Outputs()) {
    const KTextureUsage usage = output->Usage().value;
    // A usage value without an enum name counts as not shown; one output that passes is enough to
    // return no warning.
    if (usage != KTextureUsage::None && usage != KTextureUsage::Opacity && !Engine::EnumName(usage).empty())
      return {};
  }
  return file.string() +
         ": no Output node of a usage the preview shows (Albedo, Height, Normal, Roughness, Metallic, "
         "Ambient "
         "Occlusion or Emission); previewing the neutral material.";
}

std::shared_ptr<Engine::Mesh> PreviewSession::Mesh() const {
  auto mesh = settings_.GetMesh();
  if (!mesh)
    throw Engine::Exception("the built-in mesh \"Kiln/Meshes/" +
                            std::string(KPremitives::Name(settings_.MeshType())) +
                            "\" is missing or broken.");
  return mesh;
}

void PreviewSession::Render(const std::shared_ptr<Engine::RenderTexture>& destination,
                            Engine::Vector2Int size) {
  std::optional<KPreviewMaps> maps;
  // Maps are gathered anew for each draw and stay empty before the first load. A missing mesh
  // throws before the renderer is called.
  if (host_) maps = OutputMapsOf(host_->Graph());
  renderer_.Render(settings_, maps, Mesh(), destination, size);
}

}  // namespace Quorvel::Kiln::Cli
