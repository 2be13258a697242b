#pragma once

#include <filesystem>

#include "engine/Math.h"
#include "game/SceneRenderer.h"

namespace Quorvel::Fenmark {

/// Saves what `renderer` last drew as a PNG file, written whole or not at all.
void SaveScreenshot(SceneRenderer& renderer, Engine::Vector2Int size, const std::filesystem::path& file);

}  // namespace Quorvel::Fenmark
