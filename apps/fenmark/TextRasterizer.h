#pragma once

#include <memory>
#include <string>

#include "game/TextImage.h"

struct _TTF_Font;

namespace Quorvel::Fenmark {

/// Draws lines of text with a TrueType font through SDL_ttf.
class TextRasterizer {
 public:
  /// Opens `fontFile`; throws `Engine::Exception` when it cannot.
  explicit TextRasterizer(std::string fontFile);
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer&) = delete;
  TextRasterizer& operator=(const TextRasterizer&) = delete;

  /// `text` in white, `pixelHeight` pixels tall, alpha carrying the glyph coverage.
  TextImage Rasterize(const std::string& text, int pixelHeight);

 private:
  _TTF_Font* FontOfSize(int pixelHeight);

  std::string fontFile_;
  int openSize_ = 0;
  _TTF_Font* font_ = nullptr;
};

}  // namespace Quorvel::Fenmark
