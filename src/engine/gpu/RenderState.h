#pragma once

// Engine-internal: writing a pass's render state into GL.

#include <functional>
#include <string>

#include "engine/gpu/ShaderSource.h"

namespace Engine {

/// Sets blending, culling and depth state for `state`; `read` gives the number a material
/// property holds, for state taken from properties. Numbers the device cannot honour are
/// reported once each and replaced (factors by One or Zero, operations by Add, cull by Off).
void ApplyRenderState(const PassRenderState& state, const std::function<float(const std::string&)>& read);

}  // namespace Engine
