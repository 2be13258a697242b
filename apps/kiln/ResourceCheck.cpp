/*
 * Finds the texture and render-texture nodes of a graph whose stored path gives them nothing to
 * use, and words a warning for each. The nodes are visited in list order; each node's path is
 * turned into a resource path and then either looked up by name or really loaded, as the probe
 * asks. Both kinds of node leave their stored path and the outcome in the same variables, so one
 * tail decides what is reported. Objects that were loaded are returned with the warnings, and stay
 * alive as long as the caller keeps the result.
 */
#include "ResourceCheck.h"

#include <algorithm>

#include "engine/Resources.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/KResourcePath.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace Quorvel::Kiln::Cli {

namespace {

std::string RootList() {
  std::string roots;
  for (const auto& root : Engine::Resources::Roots()) roots += (roots.empty() ? "" : ", ") + root.string();
  return roots;
}

/// Whether the path gives the node something; adds what it loaded to `check`.
template <class Load>
bool Available(std::string_view resourcePath, ResourceProbe probe, std::span<const std::string> extensions,
               ResourceCheck& check, Load load) {
  // Returns before `load` is called, so this probe only looks for a file with one of the
  // extensions and adds nothing to `check.loaded`.
  if (probe == ResourceProbe::Find) return Engine::Resources::Find(resourcePath, extensions).has_value();
  auto object = load(resourcePath);
  if (object) check.loaded.push_back(object);
  return object != nullptr;
}

}  // namespace

ResourceCheck CheckResources(KGraph& graph, ResourceProbe probe,
                             const std::optional<std::vector<Engine::Guid>>& only) {
  ResourceCheck check;
  static const std::vector<std::string> kDescriptor = {"rtasset.json"};
  for (const auto& node : graph.GraphData()->Nodes()) {
    // Without `only` every node is looked at; a list that is present but empty leaves none.
    if (only && std::ranges::find(*only, node->GUID()) == only->end()) continue;
    const std::optional<std::string>* stored = nullptr;
    bool available = false;
    std::optional<std::string_view> resourcePath;
    if (auto texture = std::dynamic_pointer_cast<KLoadTextureNode>(node)) {
      // A live custom texture settles the matter, so the stored path isn't even looked at.
      if (Engine::Object::IsAlive(texture->CustomTexture())) continue;
      stored = &texture->FilePath().value;
      resourcePath = KResourcePath::ToResourcePath(*stored);
      // At the depth the node reads it at, so that the render finds it loaded.
      const auto depth = graph.UseHighPrecision() ? Engine::PixelDepth::Float32 : Engine::PixelDepth::UInt8;
      // No resource path means not available, and the short circuit keeps `Available` from being
      // given an empty optional.
      available = resourcePath && Available(*resourcePath, probe, Engine::Resources::ImageExtensions(), check,
                                            [depth](std::string_view path) {
                                              return Engine::Resources::LoadTexture(path, depth);
                                            });
    } else if (auto target = std::dynamic_pointer_cast<KOutputToRTNode>(node)) {
      // Same steps as for a texture, but the only file that counts is a render-texture descriptor,
      // so an image of the same name doesn't satisfy the node.
      stored = &target->FilePath().value;
      resourcePath = KResourcePath::ToResourcePath(*stored);
      available =
          resourcePath && Available(*resourcePath, probe, kDescriptor, check, [](std::string_view path) {
            return Engine::Resources::Load<Engine::RenderTexture>(path);
          });
    } else {
      // Other kinds of node are passed over here, which guarantees that `stored` is set below.
      continue;
    }
    // An unset path and an empty one are both left out; the optional is tested first because the
    // emptiness test reads through it.
    if (available || !*stored || (*stored)->empty()) continue;
    MissingResource missing;
    missing.node = std::string(node->Descriptor().title) + " " + node->GUID().ToString();
    missing.storedPath = **stored;
    // The wording depends on how far the path got: with a resource path the roots were searched
    // and are listed, without one no search took place.
    missing.message =
        missing.node + ": '" + missing.storedPath + "' " +
        (resourcePath ? "names no usable resource; searched " + RootList()
                      : std::string("does not begin with \"Resources/\", so names no resource")) +
        ". The node draws black.";
    check.missing.push_back(std::move(missing));
  }
  return check;
}

}  // namespace Quorvel::Kiln::Cli
