/*
 * Builds the version and product texts on first use and keeps them in function-local statics, so
 * the returned references stay valid and the product texts are assembled from the same Code()
 * result.
 */
#include "graph/KVersionInfo.h"

#include "engine/CharConv.h"

namespace Quorvel::Kiln {

const std::string& KVersionInfo::Code() {
  static const std::string code = [] {
    char buffer[32];
    auto end = Engine::ToChars(buffer, buffer + sizeof buffer, Number).ptr;
    return std::string(buffer, end) + (IsBeta ? "b" : "");
  }();
  return code;
}

const std::string& KVersionInfo::ProductNameAndVersion() {
  static const std::string text = std::string(ProductName) + " v" + Code();
  return text;
}

const std::string& KVersionInfo::ProductNameAndVersionShort() {
  static const std::string text = std::string(ProductNameShort) + " v" + Code();
  return text;
}

}  // namespace Quorvel::Kiln
