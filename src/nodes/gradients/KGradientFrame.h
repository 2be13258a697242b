#pragma once

#include "engine/Math.h"

namespace Quorvel::Kiln {

/// Points closer than this give a gradient no direction.
inline constexpr float kGradientMinLength = 0.00001f;

/// The matrix that maps image points into the frame of the line from `start` to `end`: `start` to
/// the origin and the line's direction onto +x, lengths divided by |end - start| when
/// `unitLength`, else kept. It is the inverse of translating to `start` after turning +x onto the
/// direction (and scaling by the length), written out. For points closer than
/// `kGradientMinLength` the direction is taken as +x without scaling, or, when `unitLength` asks
/// for a division by that length, every point maps to the origin.
Engine::Matrix4x4 KLineFrameMatrix(Engine::Vector2 start, Engine::Vector2 end, bool unitLength);

}  // namespace Quorvel::Kiln
