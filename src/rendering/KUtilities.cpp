/*
 * Stateless helpers: destruction requests passed on to the engine, a black to white gradient, runs
 * of ascending indices and a format test.
 */
#include "rendering/KUtilities.h"

#include <numeric>

#include "engine/Exceptions.h"
#include "engine/Object.h"
#include "engine/gpu/Texture.h"
#include "engine/scene/Scene.h"

namespace Quorvel::Kiln {

void KUtilities::DestroyObject(const std::shared_ptr<Engine::Object>& o) { Engine::Object::Destroy(o); }

void KUtilities::DestroyGameobject(Engine::GameObject& g) { g.GetScene().Destroy(g); }

Engine::Gradient KUtilities::CreateLinearBWGradient() {
  Engine::Gradient gradient;
  // Colour and alpha have separate key lists; alpha is 1 at both ends, so only the colour changes
  // along the gradient.
  gradient.SetKeys({{Engine::Color(0, 0, 0, 1), 0.0f}, {Engine::Color(1, 1, 1, 1), 1.0f}},
                   {{1.0f, 0.0f}, {1.0f, 1.0f}});
  return gradient;
}

std::vector<std::int32_t> KUtilities::GetIndicesArray(std::int32_t length) {
  // Checked before the cast below, which would turn -1 into a huge `size_t`.
  if (length < 0)
    throw Engine::ArgumentException(
        "An index array cannot have the negative length " + std::to_string(length) + ".", "length");
  std::vector<std::int32_t> indices(static_cast<std::size_t>(length));
  std::iota(indices.begin(), indices.end(), 0);
  return indices;
}

std::vector<std::int32_t> KUtilities::GetIndicesArray(std::int32_t from, std::int32_t to) {
  // Widened to 64 bits because the span between two 32-bit values may not fit in 32. From 3 to 6
  // gives 4 elements, from 3 to 2 gives 0, and from 3 to 1 gives -1, which throws.
  const std::int64_t length = static_cast<std::int64_t>(to) - from + 1;
  if (length < 0)
    throw Engine::ArgumentException(
        "An index array cannot have the negative length " + std::to_string(length) + ".", "to");
  std::vector<std::int32_t> indices(static_cast<std::size_t>(length));
  std::iota(indices.begin(), indices.end(), from);
  return indices;
}

bool KUtilities::IsGrayscaleFormat(int format) {
  return format == Engine::GraphicsFormats::R8_UNorm || format == Engine::GraphicsFormats::R16_UNorm ||
         format == Engine::GraphicsFormats::R32_SFloat;
}

}  // namespace Quorvel::Kiln
