/*
 * Declares the options that several commands share and checks the texts given for them. The Add
 * functions bind an option to a variable of the caller, which must outlive the parse because CLI11
 * writes to it only then. Texts that need more than a plain conversion go through small parsers
 * that answer with an empty optional instead of throwing. The output id check and its messages
 * rest on the same test for unprintable characters.
 */
#include "CliOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "engine/Exceptions.h"
#include "graph/KConst.h"

namespace Quorvel::Kiln::Cli {

namespace {

// The whole text must be the number: "12px" stops early, "99999999999" overflows int, and "0",
// "-4", "+4" and an empty text are refused too.
std::optional<int> ParsePositive(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1)
    return std::nullopt;
  return value;
}

std::string Quoted(const std::string& id) { return "\"" + Printable(id) + "\""; }

}  // namespace

// Backslashes already in the text pass through unchanged, so the result is for reading and not for
// decoding back.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed, and a UTF-8 byte above 0x7f would then be negative and count as a
    // control character.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else if (c == 0xe2 && i + 2 < text.size() && !UnprintableIn(text.substr(i, 3)).empty()) {
      const unsigned code = 0x2000u | (static_cast<unsigned char>(text[i + 1]) & 0x3fu) << 6 |
                            (static_cast<unsigned char>(text[i + 2]) & 0x3fu);
      out += {'\\', 'u', '2', '0', kHex[(code >> 4) & 15], kHex[code & 15]};
      // The loop's own increment takes the third step past the sequence.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Keeps a single row of the distance table, so memory grows with `b` only. Units are bytes, so one
// non-ASCII letter can count as several edits.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  // Before round i, row[j] is the distance from the first i-1 letters of `a` to the first j of
  // `b`; `diagonal` saves the value that the previous step overwrote. For "ab" and "b" the row
  // goes from 0 1 to 1 1 to 2 1, so the answer is 1.
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Control characters are looked for first, so a text with both kinds is reported as holding those.
// The result views a string literal and stays valid after `text` is gone.
std::string_view UnprintableIn(std::string_view text) {
  if (std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
    return "control characters";
  // U+202A to U+202E and U+2066 to U+2069 in UTF-8: they reorder how the rest of a line shows.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
    if (static_cast<unsigned char>(text[i]) == 0xe2 &&
        ((b1 == 0x80 && b2 >= 0xaa && b2 <= 0xae) || (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9)))
      return "bidirectional control characters";
  }
  return {};
}

void CheckOutputId(const std::optional<std::string>& id) {
  if (!id || id->empty())
    throw Engine::ArgumentException("An Output node has an empty output id.", "outputId");
  // The explicit length 3 keeps the NUL in the set, which would otherwise end the literal. Both
  // slashes are refused on every platform.
  if (*id == "." || *id == ".." || id->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    throw Engine::ArgumentException(
        "The output id " + Quoted(*id) +
            " is not a plain file name: it would write outside the output folder.",
        "outputId");
  // A newline would split the list of written files that scripts read; an escape would reach
  // the terminal of whoever lists the folder.
  if (const std::string_view what = UnprintableIn(*id); !what.empty())
    throw Engine::ArgumentException(
        "The output id " + Quoted(*id) + " is not a plain file name: it holds " + std::string(what) + ".",
        "outputId");
}

std::vector<std::string> UsageNames() {
  std::vector<std::string> names;
  for (const auto& member : EnumMembers(KTextureUsage{})) names.push_back(UsageName(member.value));
  return names;
}

// "1024x512" gives 1024 by 512 and "512" a square. The split is at the first x, so "1x2x3" fails
// because "2x3" is not a whole number, and "x512" fails on its empty width.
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

// The option itself stores nothing, as its callback is empty; `read` keeps the value as a side
// effect of the check. Whatever `read` refers to must therefore still exist when the command line
// is parsed.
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
                         // One limit serves both sides. `resolution` is assigned only after every
                         // test has passed, so a refused text leaves it as it was.
                         const int max = KConst::TEXTURE_SIZE_MAX.x;
                         if (size->x > max || size->y > max)
                           return "'" + text + "' is larger than the largest texture, " +
                                  std::to_string(max) + "x" + std::to_string(max);
                         resolution = size;
                         return {};
                       });
}

// With neither flag, `highPrecision` keeps the value the caller gave it, so an empty optional
// still means that nothing was asked.
void AddPrecisionFlags(CLI::App& command, std::optional<bool>& highPrecision, const std::string& highHelp,
                       const std::string& lowHelp) {
  auto* high = command.add_flag_callback(
      "--high-precision", [&] { highPrecision = true; }, highHelp);
  auto* low = command.add_flag_callback(
      "--low-precision", [&] { highPrecision = false; }, lowHelp);
  // CLI11 records the exclusion on both options, so one call covers either order on the command
  // line.
  high->excludes(low);
}

void AddSetOption(CLI::App& command, std::vector<std::string>& sets) {
  command.add_option(
      "--set", sets,
      "NAME=VALUE or TARGET.PARAM=VALUE: set an exposed parameter, or a node's, for this run "
      "(repeatable); TARGET is a node GUID, a GUID prefix or the class or title of a kind the graph holds "
      "once");
}

CLI::Option* AddSeedOption(CLI::App& command, long long& seed) {
  // The check refuses "1.5", "+3" and numbers beyond long long, and accepts "-3". Its `value` is
  // thrown away; CLI11 converts the text into `seed` itself.
  return command.add_option("--seed", seed, "Added to every seed parameter; 0 keeps the stored seeds")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            long long value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size()) return {};
            return "'" + text + "' is not a whole number";
          },
          "N"));
}

void AddResourcesOption(CLI::App& command, std::vector<std::filesystem::path>& roots) {
  command.add_option("--resources", roots, "Resource folder searched first (repeatable)")
      ->check(CLI::ExistingDirectory);
}

// File existence is not checked here, because "-" stands for standard input and names no file.
void AddGraphsArgument(CLI::App& command, std::vector<std::string>& graphs) {
  command.add_option("graphs", graphs, "Graph files, folders of them, or - for standard input")->required();
}

}  // namespace Quorvel::Kiln::Cli
