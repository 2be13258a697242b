/*
 * Runs a Kiln graph once and turns the texture of one named output into a repeating, mipmapped
 * copy. A std::exception or a missing output ends in a log entry and a null result, which the
 * caller can test for.
 */
#include "SeaRipples.h"

#include <exception>
#include <string>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "nodes/KGraphHost.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Fenmark {

namespace {

std::shared_ptr<Engine::Texture2D> TilingCopy(const std::shared_ptr<Engine::RenderTexture>& source) {
  // The linear flag marks the texels as data rather than sRGB colour, since they hold slopes.
  auto copy =
      std::make_shared<Engine::Texture2D>(source->Width(), source->Height(), Engine::TextureFormat::RGBA32,
                                          /*mipChain=*/true, /*linear=*/true);
  // ReadPixels takes its data from the active render texture, so the source is made active for the
  // copy and released afterwards.
  Engine::RenderTexture::SetActive(source);
  copy->ReadPixels({0, 0, static_cast<float>(source->Width()), static_cast<float>(source->Height())}, 0, 0);
  Engine::RenderTexture::SetActive(nullptr);
  // Far away one pixel covers many ripples: mipmaps average them instead of sparkling.
  copy->SetWrapMode(Engine::TextureWrapMode::Repeat);
  copy->SetFilterMode(Engine::FilterMode::Bilinear);
  copy->Apply(true);
  return copy;
}

}  // namespace

std::shared_ptr<Engine::Texture2D> RenderSeaRipples(const std::filesystem::path& graphFile) {
  std::shared_ptr<Engine::Texture2D> ripples;
  try {
    auto sea = Kiln::KGraphHost::Load(graphFile);
    // Problems found on loading are logged but do not stop the run; the graph is still executed.
    for (const auto& problem : sea.Problems()) Engine::Debug::LogError(graphFile.string() + ": " + problem);
    sea.ExecuteForOutputs();
    // Either lookup may come back empty; `ripples` then stays null and the error below is logged.
    if (auto output = sea.FindOutput(kSeaRipplesOutput))
      if (auto texture = sea.OutputTexture(*output)) ripples = TilingCopy(texture);
    if (!ripples)
      Engine::Debug::LogError(graphFile.string() + ": no Output node \"" + kSeaRipplesOutput +
                              "\" with a texture.");
  } catch (const std::exception& e) {
    Engine::Debug::LogError(e.what());
  }
  if (!ripples) Engine::Debug::Log("The sea computes its ripples.");
  return ripples;
}

}  // namespace Quorvel::Fenmark
