#pragma once

#include <string_view>

#include "engine/Math.h"

namespace Quorvel::Kiln {

/// Constants of the graph as a whole. The engine uses only the texture size limits; the others
/// serve the editor's graph view.
struct KConst {
  static inline const Engine::Vector2 NODE_PREVIEW_SIZE{98.0f, 98.0f};
  static inline const Engine::Vector2 NODE_CREATION_POSITION_OFFSET{53.0f, 65.5f};
  static constexpr std::string_view STYLE_STRETCH = "stretch";
  static constexpr std::string_view STYLE_LEFT_CONTAINER = "left-container";
  static constexpr std::string_view STYLE_RIGHT_CONTAINER = "right-container";
  static constexpr std::string_view STYLE_PREVIEW_CONTAINER = "preview-container";
  static constexpr std::string_view STYLE_COLUMN = "column";
  static constexpr std::string_view STYLE_ROW = "row";
  static constexpr std::string_view STYLE_SCROLL_VIEW_CONTENT = "scroll-view-content";
  static inline const Engine::Vector2Int TEXTURE_SIZE_MIN{1, 1};
  static inline const Engine::Vector2Int TEXTURE_SIZE_MAX{4096, 4096};
};

}  // namespace Quorvel::Kiln
