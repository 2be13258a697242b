#include "nodes/gradients/KGradientFrame.h"

#include <cmath>

namespace Quorvel::Kiln {

Engine::Matrix4x4 KLineFrameMatrix(Engine::Vector2 start, Engine::Vector2 end, bool unitLength) {
  const Engine::Vector2 d = end - start;
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  Engine::Matrix4x4 m(1.0f);  // column-major: m[column][row]
  if (!(length > kGradientMinLength)) {
    // No direction: a zero-length ramp has nothing to spread over, so it stays at its start.
    if (unitLength) {
      m[0][0] = m[1][1] = 0.0f;
    } else {
      m[3][0] = -start.x;
      m[3][1] = -start.y;
    }
    return m;
  }
  const float k = unitLength ? length * length : length;
  m[0][0] = d.x / k, m[1][0] = d.y / k, m[3][0] = -(start.x * d.x + start.y * d.y) / k;
  m[0][1] = -d.y / k, m[1][1] = d.x / k, m[3][1] = (start.x * d.y - start.y * d.x) / k;
  return m;
}

}  // namespace Quorvel::Kiln
