/*
 * Renders a UTF-8 string through SDL_ttf into tightly packed RGBA bytes with the bottom row first.
 * One font is kept open at a time, together with its pixel size, and another size replaces it.
 */
#include "TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

#include "engine/Exceptions.h"

namespace Quorvel::Fenmark {

TextRasterizer::TextRasterizer(std::string fontFile) : fontFile_(std::move(fontFile)) {
  if (TTF_Init() != 0)
    throw Engine::Exception(std::string("Cannot start the font renderer: ") + TTF_GetError());
  // Opening a size now makes an unusable font file fail here rather than at the first text.
  FontOfSize(32);
}

TextRasterizer::~TextRasterizer() {
  if (font_) TTF_CloseFont(font_);
  TTF_Quit();
}

TTF_Font* TextRasterizer::FontOfSize(int pixelHeight) {
  if (font_ && openSize_ == pixelHeight) return font_;
  // The new font is opened before the old one is closed, so a failure leaves font_ and openSize_
  // still matching.
  TTF_Font* font = TTF_OpenFont(fontFile_.c_str(), pixelHeight);
  if (!font) throw Engine::Exception("Cannot open the font '" + fontFile_ + "': " + TTF_GetError());
  if (font_) TTF_CloseFont(font_);
  font_ = font;
  openSize_ = pixelHeight;
  return font_;
}

TextImage TextRasterizer::Rasterize(const std::string& text, int pixelHeight) {
  TextImage image;
  if (text.empty()) return image;
  SDL_Surface* rendered =
      TTF_RenderUTF8_Blended(FontOfSize(std::clamp(pixelHeight, 4, 512)), text.c_str(), {255, 255, 255, 255});
  if (!rendered) throw Engine::Exception("Cannot draw the text '" + text + "': " + TTF_GetError());
  // On a little-endian machine this format lies in memory as R, G, B, A bytes.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(rendered);
  if (!rgba) throw Engine::Exception(std::string("Cannot convert drawn text: ") + SDL_GetError());
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  // Surface rows can be padded, so each is found by its pitch and copied alone; in an image 20
  // high, row 0 lands in row 19.
  const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
  // Rows bottom-up, as textures are addressed.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(&image.rgba[static_cast<std::size_t>(image.height - 1 - y) * image.width * 4],
                pixels + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(image.width) * 4);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace Quorvel::Fenmark
