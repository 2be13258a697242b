#pragma once

#include "engine/scene/ComponentRegistry.h"

namespace Quorvel::Fenmark {

/// Adds the game's component types to `registry` under their full type names.
void RegisterComponents(Engine::ComponentRegistry& registry);

}  // namespace Quorvel::Fenmark
