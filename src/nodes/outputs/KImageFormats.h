#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln {

/// An image file format a result can be written as, by the name hosts and the command line use.
struct KImageFormat {
  std::string_view name;  ///< "png", "jpg", "exr" or "tga"
  KImageExtension extension;
  /// The bit depths a file of the format holds ("8", "16", "16f", "32f"), the default first.
  std::span<const std::string_view> depths;

  bool Holds(std::string_view depth) const;
};

/// The format `name` names ("png", "jpg", "exr", "tga", in lower case); absent for any other.
std::optional<KImageFormat> FindImageFormat(std::string_view name);

/// The EXR compression `name` names ("none", "zip", "piz", "dwaa"); absent for any other.
std::optional<Engine::ImageConversion::ExrCompression> FindExrCompression(std::string_view name);

/// `encoding` with the samples a file of the bit depth `depth` (one a format holds) is written with.
KImageEncoding WithDepth(KImageEncoding encoding, std::string_view depth);

}  // namespace Quorvel::Kiln
