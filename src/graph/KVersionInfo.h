#pragma once

#include <string>

namespace Quorvel::Kiln {

/// The product's name and version.
class KVersionInfo {
 public:
  static constexpr double Number = 0.3;
  static constexpr bool IsBeta = true;
  /// The version number followed by "b" for a beta: "0.3b".
  static const std::string& Code();
  static constexpr const char* ProductName = "Kiln";
  static constexpr const char* ProductNameShort = "Kiln";
  /// "Kiln v0.3b".
  static const std::string& ProductNameAndVersion();
  static const std::string& ProductNameAndVersionShort();
};

}  // namespace Quorvel::Kiln
