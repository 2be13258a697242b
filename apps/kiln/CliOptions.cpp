/*
 * Checks and converts text from the command line and the ids of Output nodes. Parsing reports bad
 * input as an empty optional and leaves the message to the caller, while an unusable output id
 * throws, with the id escaped in the message.
 */
#include "CliOptions.h"

#include <algorithm>
#include <charconv>

#include "engine/Exceptions.h"

namespace Quorvel::Kiln::Cli {

namespace {

// from_chars stops at the first character it cannot use, so the end check rejects "12a". A value
// beyond int sets the error, and "0" and "-5" fail the range check. Leading blanks and a plus sign
// are refused too.
std::optional<int> ParsePositive(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1)
    return std::nullopt;
  return value;
}

// Control characters in an id would garble the message (or the terminal showing it).
std::string Quoted(const std::string& id) {
  std::string out = "\"";
  for (unsigned char c : id) {
    if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      // A newline, 0x0a, becomes \x0a: its high four bits pick '0' and its low four 'a'.
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool HasControlCharacter(const std::string& id) {
  return std::ranges::any_of(id, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

void CheckOutputId(const std::optional<std::string>& id) {
  if (!id || id->empty())
    throw Engine::ArgumentException("An Output node has an empty output id.", "outputId");
  // The explicit length 3 keeps the NUL in the searched set; a plain C string would end before it.
  if (*id == "." || *id == ".." || id->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    throw Engine::ArgumentException(
        "The output id " + Quoted(*id) +
            " is not a plain file name: it would write outside the output folder.",
        "outputId");
  // A newline would split the list of written files that scripts read; an escape would reach
  // the terminal of whoever lists the folder.
  if (HasControlCharacter(*id))
    throw Engine::ArgumentException(
        "The output id " + Quoted(*id) + " is not a plain file name: it holds control characters.",
        "outputId");
}

std::string UsageName(KTextureUsage usage) {
  switch (usage) {
    case KTextureUsage::Albedo:
      return "albedo";
    case KTextureUsage::Height:
      return "height";
    case KTextureUsage::Normal:
      return "normal";
    case KTextureUsage::None:
      break;
  }
  return "none";
}

std::optional<Engine::Vector2Int> ParseResolution(std::string_view text) {
  auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) {
    auto side = ParsePositive(text);
    if (!side) return std::nullopt;
    return Engine::Vector2Int(*side, *side);
  }
  // The split is at the first x: "512x256" gives 512 by 256, while "x256" has an empty width and
  // "1x2x3" a height of "2x3", so both are refused.
  auto width = ParsePositive(text.substr(0, x));
  auto height = ParsePositive(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return Engine::Vector2Int(*width, *height);
}

}  // namespace Quorvel::Kiln::Cli
