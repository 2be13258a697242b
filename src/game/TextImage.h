#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quorvel::Fenmark {

/// A line of drawn text: RGBA 8-bit pixels, rows from the bottom up.
struct TextImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

/// Draws `text` `pixelHeight` pixels tall in white; the host supplies it (fonts are its business).
using TextSource = std::function<TextImage(const std::string& text, int pixelHeight)>;

}  // namespace Quorvel::Fenmark
