/*
 * Turns the outputs of graph nodes, which live in GPU textures, into PNG bytes or float values for
 * the editor. Thumbnails and values share one path: the request is resolved to a live render
 * texture, that texture is drawn through a material into a picture of the wanted size, and the
 * result is read back. The 3D preview goes through a renderer of its own instead. Material,
 * renderer and its settings are made on first use and kept, so what a call sets on them lasts into
 * the next one. Render targets and read-back pictures belong to one call and are destroyed
 * explicitly.
 */
#include "KEditorPictures.h"

#include <algorithm>
#include <cmath>

#include "KApiError.h"
#include "KRequestValues.h"
#include "engine/ImageCodecs.h"
#include "engine/Object.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"
#include "nodes/KOutputMaps.h"
#include "rendering/KDrawing.h"
#include "rendering/KPremitives.h"
#include "rendering/KPreviewRenderer.h"
#include "rendering/KView3DEnvironmentSettings.h"

namespace Quorvel::Kiln {

using Engine::Guid;

// Defined here, where the renderer and its settings are complete types; the header only declares
// them, and a `unique_ptr` cannot delete an incomplete type.
KEditorPictures::KEditorPictures() = default;
KEditorPictures::~KEditorPictures() = default;

std::shared_ptr<Engine::RenderTexture> KEditorPictures::SourceOf(KGraph& graph, const Guid& guid,
                                                                 std::optional<int> slot) {
  auto node = NodeOf(graph, guid);
  std::shared_ptr<Engine::RenderTexture> source;
  // Tests whether a slot was given, not its value, so slot 0 is looked up like another and only an
  // absent slot means the main output.
  if (slot) {
    auto found = node->GetSlotById(*slot);
    if (!found || found->SlotType() != KSlotType::Output)
      throw KApiError(400, "A " + std::string(node->Descriptor().title) + " node has no output slot " +
                               std::to_string(*slot) + ".");
    source = graph.GetRT(KSlotReference::Create(guid, *slot));
  } else {
    source = graph.GetMainRT(guid);
  }
  if (!Engine::Object::IsAlive(source)) throw KApiError(404, "The node has not drawn a picture yet.");
  return source;
}

std::shared_ptr<Engine::Texture2D> KEditorPictures::Shown(
    const std::shared_ptr<Engine::RenderTexture>& source, int width, int height, bool asFloat) {
  if (!thumbnailMaterial_)
    thumbnailMaterial_ = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/Kiln/Output"));
  // The keyword stays on the kept material, so both cases set it; otherwise a color picture drawn
  // after a gray one would still be drawn with "RRR".
  if (source->ChannelCount() == 1)
    thumbnailMaterial_->EnableKeyword("RRR");
  else
    thumbnailMaterial_->DisableKeyword("RRR");
  thumbnailMaterial_->SetTexture("_MainTex", source);
  auto target = std::make_shared<Engine::RenderTexture>(
      width, height, 0,
      asFloat ? Engine::RenderTextureFormat::ARGBFloat : Engine::RenderTextureFormat::ARGB32,
      Engine::RenderTextureReadWrite::Linear);
  auto pixels = std::make_shared<Engine::Texture2D>(
      width, height, asFloat ? Engine::TextureFormat::RGBAFloat : Engine::TextureFormat::RGBA32, false);
  KDrawing::DrawFullQuad(target, *thumbnailMaterial_, 0);
  KDrawing::ReadFromRT(*pixels, target);
  // The material outlives this call and should not go on referring to the graph's texture between
  // requests.
  thumbnailMaterial_->SetTexture("_MainTex", nullptr);
  Engine::Object::Destroy(target);
  // The caller has to destroy the returned picture; only the render target is released here.
  return pixels;
}

std::vector<std::uint8_t> KEditorPictures::Thumbnail(KGraph& graph, const Guid& guid, std::optional<int> slot,
                                                     int size) {
  if (size < 1 || size > kMaxSize)
    throw KApiError(400, "The thumbnail size must be 1 to " + std::to_string(kMaxSize) + ".");
  const auto source = SourceOf(graph, guid, slot);
  // The longer side gets `size` pixels and the picture keeps its proportions.
  const int w = source->Width(), h = source->Height();
  // A 1024 x 256 source at size 128 gives 128 x 32. A 1000 x 1 strip at size 100 would round to a
  // height of 0, which `max` raises to 1. A square source takes `size` on both sides.
  const int width = w >= h ? size : std::max(1, static_cast<int>(std::lround(double(size) * w / h)));
  const int height = h >= w ? size : std::max(1, static_cast<int>(std::lround(double(size) * h / w)));
  auto pixels = Shown(source, width, height, false);
  auto png = Engine::ImageConversion::EncodeToPNG(pixels->View());
  Engine::Object::Destroy(pixels);
  return png;
}

KEditorPictures::Pixels KEditorPictures::Values(KGraph& graph, const Guid& guid, std::optional<int> slot) {
  const auto source = SourceOf(graph, guid, slot);
  // A picture larger than the view's limit is scaled down whole, keeping its proportions.
  const int w = source->Width(), h = source->Height();
  // The cap of 1.0 means small pictures are never enlarged: 300 x 200 keeps its size, while 4096 x
  // 1024 gets a scale of 0.5 and becomes 2048 x 512.
  const double scale = std::min(1.0, double(kMaxValuesSize) / std::max(w, h));
  const int width = std::max(1, static_cast<int>(std::lround(w * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(h * scale)));
  auto shown = Shown(source, width, height, true);
  const auto samples = shown->PixelsFloat();
  Pixels values{width, height, std::vector<float>(samples.size())};
  // Counted in floats, four to a pixel. The loop reverses the order of the rows: for a 2 x 3
  // picture a row is 8 floats, and the first output row is copied from sample 16, the last row
  // read.
  const std::size_t row = std::size_t(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(samples.begin() + std::size_t(height - 1 - y) * row, row,
                values.rgba.begin() + std::size_t(y) * row);
  Engine::Object::Destroy(shown);
  return values;
}

std::vector<std::uint8_t> KEditorPictures::Preview(KGraph& graph, const std::string& mesh, int size) {
  if (size < 1 || size > kMaxSize)
    throw KApiError(400, "The preview size must be 1 to " + std::to_string(kMaxSize) + ".");
  // Mesh files are for the command line; a request names only the built-in meshes.
  const auto type = KPremitives::FromName(mesh);
  if (!type || *type == KPremitives::KMeshType::Custom)
    throw KApiError(400, "The preview mesh must be plane, cube, sphere, cylinder or torus.");
  // Both objects are made together, so testing the renderer is enough to know that the settings
  // exist too.
  if (!previewRenderer_) {
    previewSettings_ = std::make_unique<KView3DEnvironmentSettings>();
    previewRenderer_ = std::make_unique<KPreviewRenderer>();
  }
  // Set on each call, since the kept settings still hold the mesh of the previous request; it must
  // come before `GetMesh` below.
  previewSettings_->SetMeshType(*type);
  auto target = std::make_shared<Engine::RenderTexture>(size, size, 0, Engine::RenderTextureFormat::ARGB32,
                                                        Engine::RenderTextureReadWrite::sRGB);
  previewRenderer_->Render(*previewSettings_, OutputMapsOf(graph), previewSettings_->GetMesh(), target,
                           {size, size});
  const std::vector<std::uint8_t> pixels = ReadPixels8(target);
  Engine::Object::Destroy(target);
  return Engine::ImageConversion::EncodeToPNG(Engine::ImageView::Of(size, size, pixels));
}

}  // namespace Quorvel::Kiln
