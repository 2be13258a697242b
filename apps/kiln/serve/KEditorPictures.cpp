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
#include "rendering/KDrawing.h"
#include "rendering/KPremitives.h"
#include "rendering/KPreviewRenderer.h"
#include "rendering/KView3DEnvironmentSettings.h"

namespace Quorvel::Kiln {

using Engine::Guid;

KEditorPictures::KEditorPictures() = default;
KEditorPictures::~KEditorPictures() = default;

std::vector<std::uint8_t> KEditorPictures::Thumbnail(KGraph& graph, const Guid& guid, std::optional<int> slot,
                                                     int size) {
  if (size < 1 || size > kMaxSize)
    throw KApiError(400, "The thumbnail size must be 1 to " + std::to_string(kMaxSize) + ".");
  auto node = NodeOf(graph, guid);
  std::shared_ptr<Engine::RenderTexture> source;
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

  // The longer side gets `size` pixels and the picture keeps its proportions.
  const int w = source->Width(), h = source->Height();
  const int width = w >= h ? size : std::max(1, static_cast<int>(std::lround(double(size) * w / h)));
  const int height = h >= w ? size : std::max(1, static_cast<int>(std::lround(double(size) * h / w)));
  if (!thumbnailMaterial_)
    thumbnailMaterial_ = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/Kiln/Output"));
  if (source->ChannelCount() == 1)
    thumbnailMaterial_->EnableKeyword("RRR");
  else
    thumbnailMaterial_->DisableKeyword("RRR");
  thumbnailMaterial_->SetTexture("_MainTex", source);

  auto target = std::make_shared<Engine::RenderTexture>(width, height, 0, Engine::RenderTextureFormat::ARGB32,
                                                        Engine::RenderTextureReadWrite::Linear);
  auto pixels = std::make_shared<Engine::Texture2D>(width, height, Engine::TextureFormat::RGBA32, false);
  KDrawing::DrawFullQuad(target, *thumbnailMaterial_, 0);
  KDrawing::ReadFromRT(*pixels, target);
  thumbnailMaterial_->SetTexture("_MainTex", nullptr);
  auto png = Engine::ImageConversion::EncodeToPNG(pixels->View());
  Engine::Object::Destroy(target);
  Engine::Object::Destroy(pixels);
  return png;
}

std::vector<std::uint8_t> KEditorPictures::Preview(KGraph& graph, const std::string& mesh, int size) {
  if (size < 1 || size > kMaxSize)
    throw KApiError(400, "The preview size must be 1 to " + std::to_string(kMaxSize) + ".");
  // Mesh files are for the command line; a request names only the built-in meshes.
  const auto type = KPremitives::FromName(mesh);
  if (!type || *type == KPremitives::KMeshType::Custom)
    throw KApiError(400, "The preview mesh must be plane, cube, sphere, cylinder or torus.");
  if (!previewRenderer_) {
    previewSettings_ = std::make_unique<KView3DEnvironmentSettings>();
    previewRenderer_ = std::make_unique<KPreviewRenderer>();
  }
  previewSettings_->SetMeshType(*type);
  auto target = std::make_shared<Engine::RenderTexture>(size, size, 0, Engine::RenderTextureFormat::ARGB32,
                                                        Engine::RenderTextureReadWrite::sRGB);
  previewRenderer_->Render(*previewSettings_, &graph, previewSettings_->GetMesh(), target, {size, size});
  const std::vector<std::uint8_t> pixels = ReadPixels8(target);
  Engine::Object::Destroy(target);
  return Engine::ImageConversion::EncodeToPNG(Engine::ImageView::Of(size, size, pixels));
}

}  // namespace Quorvel::Kiln
