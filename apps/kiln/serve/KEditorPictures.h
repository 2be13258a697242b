#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Guid.h"

namespace Engine {
class Material;
class RenderTexture;
class Texture2D;
}  // namespace Engine

namespace Quorvel::Kiln {

class KGraph;
class KPreviewRenderer;
class KView3DEnvironmentSettings;

/// The pictures the editor shows of a graph: node thumbnails and the 3D preview as PNG, and a
/// node's values for the 2D view. Holds the material and renderer they draw with between
/// requests. GPU thread only.
class KEditorPictures {
 public:
  /// Thumbnails and previews are at most this many pixels on their longer side.
  static constexpr int kMaxSize = 512;

  KEditorPictures();
  ~KEditorPictures();

  /// The node's main output (or output `slot`) as PNG, `size` pixels on its longer side, gray
  /// outputs shown gray. Throws `KApiError` 400 for a size outside 1..512 or a slot that is not an
  /// output, 404 for an unknown node or one that has not drawn yet.
  std::vector<std::uint8_t> Thumbnail(KGraph& graph, const Engine::Guid& node, std::optional<int> slot,
                                      int size);

  /// The values of a node's output as the 2D view reads them: 32-bit float RGBA, rows top first.
  struct Pixels {
    int width = 0, height = 0;
    std::vector<float> rgba;
  };
  /// The values view pictures are at most this many pixels on their longer side.
  static constexpr int kMaxValuesSize = 2048;
  /// The node's main output (or output `slot`) at its own size, scaled down to at most 2048 pixels on
  /// its longer side; gray outputs are gray, alpha 1. Fails as `Thumbnail` does.
  Pixels Values(KGraph& graph, const Engine::Guid& node, std::optional<int> slot);

  /// The 3D preview of the graph's Output nodes on a built-in mesh ("plane", "cube", "sphere",
  /// "cylinder" or "torus") as PNG, `size` x `size`. Throws `KApiError` 400 for another mesh or a
  /// size outside 1..512.
  std::vector<std::uint8_t> Preview(KGraph& graph, const std::string& mesh, int size);

 private:
  std::shared_ptr<Engine::RenderTexture> SourceOf(KGraph& graph, const Engine::Guid& node,
                                                  std::optional<int> slot);
  /// `source` drawn as the editor shows it into a `width` x `height` picture read back.
  std::shared_ptr<Engine::Texture2D> Shown(const std::shared_ptr<Engine::RenderTexture>& source, int width,
                                           int height, bool asFloat);

  std::shared_ptr<Engine::Material> thumbnailMaterial_;
  std::unique_ptr<KView3DEnvironmentSettings> previewSettings_;
  std::unique_ptr<KPreviewRenderer> previewRenderer_;
};

}  // namespace Quorvel::Kiln
