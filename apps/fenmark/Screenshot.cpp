/*
 * Reads the renderer's pixels back at the given size, encodes them as PNG and hands the bytes to a
 * single file write.
 */
#include "Screenshot.h"

#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"

namespace Quorvel::Fenmark {

void SaveScreenshot(SceneRenderer& renderer, Engine::Vector2Int size, const std::filesystem::path& file) {
  const std::vector<std::uint8_t> pixels = renderer.ReadPixels(size);
  Engine::File::WriteAllBytes(
      file, Engine::ImageConversion::EncodeToPNG(Engine::ImageView::Of(size.x, size.y, pixels)));
}

}  // namespace Quorvel::Fenmark
