#pragma once

#include <cstddef>
#include <span>

#include "engine/gpu/RenderTexture.h"

namespace Engine {

/// A caller's buffer for the pixels of a whole render texture: `channels` samples a pixel (4 for
/// RGBA, 1 for the red channel alone), each a byte (0..255) or a 32-bit float, rows packed from the
/// top row of the picture down, as image files and arrays hold them.
struct PixelDestination {
  std::span<std::byte> bytes;
  int channels = 4;
  bool isFloat = false;
};

/// The bytes `PixelDestination` needs for `width` x `height` pixels.
std::size_t PixelBytes(int width, int height, int channels, bool isFloat);

/// Reads all of `target` into `into`, converting each sample as `Texture2D::ReadPixels` does (bytes
/// to floats as value / 255; floats to bytes clamped to 0..1 and rounded). Pixels the buffer holds
/// as the target does are read straight into it; others travel through one small band buffer,
/// never through a copy of the whole texture. Throws
/// `ArgumentException` when `into` is not exactly the size the texture needs or `channels` is
/// neither 1 nor 4.
void ReadRenderTexture(RenderTexture& target, const PixelDestination& into);

}  // namespace Engine
