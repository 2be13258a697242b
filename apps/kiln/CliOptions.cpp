#include "CliOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "engine/Exceptions.h"
#include "graph/KConst.h"

namespace Quorvel::Kiln::Cli {

namespace {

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
  auto width = ParsePositive(text.substr(0, x));
  auto height = ParsePositive(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return Engine::Vector2Int(*width, *height);
}

CLI::Option* AddReadOption(CLI::App& command, const std::string& name, const std::string& help,
                           const std::string& typeName, std::function<std::string(const std::string&)> read) {
  // The parse is the option's check: CLI11 checks every text given before it counts them, so a
  // refused text is reported first, as for any other checked option.
  return command.add_option(name, CLI::callback_t(), help)
      ->type_name("TEXT")
      ->check(CLI::Validator([read = std::move(read)](std::string& text) { return read(text); }, typeName));
}

CLI::Option* AddResolutionOption(CLI::App& command, std::optional<Engine::Vector2Int>& resolution,
                                 const std::string& help) {
  return AddReadOption(command, "--resolution", help, "WxH",
                       [&resolution](const std::string& text) -> std::string {
                         const auto size = ParseResolution(text);
                         if (!size) return "'" + text + "' is not WxH with positive integers";
                         const int max = KConst::TEXTURE_SIZE_MAX.x;
                         if (size->x > max || size->y > max)
                           return "'" + text + "' is larger than the largest texture, " +
                                  std::to_string(max) + "x" + std::to_string(max);
                         resolution = size;
                         return {};
                       });
}

void AddPrecisionFlags(CLI::App& command, std::optional<bool>& highPrecision, const std::string& highHelp,
                       const std::string& lowHelp) {
  auto* high = command.add_flag_callback(
      "--high-precision", [&] { highPrecision = true; }, highHelp);
  auto* low = command.add_flag_callback(
      "--low-precision", [&] { highPrecision = false; }, lowHelp);
  high->excludes(low);
}

void AddResourcesOption(CLI::App& command, std::vector<std::filesystem::path>& roots) {
  command.add_option("--resources", roots, "Resource folder searched first (repeatable)")
      ->check(CLI::ExistingDirectory);
}

void AddGraphsArgument(CLI::App& command, std::vector<std::string>& graphs) {
  command.add_option("graphs", graphs, "Graph files, folders of them, or - for standard input")->required();
}

}  // namespace Quorvel::Kiln::Cli
