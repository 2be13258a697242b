#pragma once

#include <filesystem>
#include <memory>

namespace Engine {
class Texture2D;
}

namespace Quorvel::Fenmark {

/// Name of the Output node whose texture the sea is shaded with.
inline constexpr const char* kSeaRipplesOutput = "sea-ripples";

/// Executes the Kiln graph stored in `graphFile` once and returns the texture of its Output node
/// "sea-ripples" as a tiling, mipmapped ripple slope map for the sea (red and green: the slope,
/// 0.5 flat). Returns absent, after logging one error that names the file and the reason, when
/// the graph cannot be loaded or executed or has no such output: the sea then computes its
/// ripples. Needs the GPU context.
std::shared_ptr<Engine::Texture2D> RenderSeaRipples(const std::filesystem::path& graphFile);

}  // namespace Quorvel::Fenmark
