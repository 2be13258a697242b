/*
 * Reads the text typed for a node parameter into its JSON value, and words the error when the text
 * does not fit the type. ParseParameterText is the way in: text that opens like JSON goes to the
 * JSON parser, and the rest goes to Parsed, which picks a reader by the parameter's type. The
 * readers return nullopt for bad input instead of throwing, so a single place builds the message,
 * with DescribeType naming what was expected. The parameter's min and max are not consulted here.
 */
#include "ParameterText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/Exceptions.h"

namespace Quorvel::Kiln::Cli {

namespace {

using Engine::Json::Value;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<double> Number(std::string_view text) {
  text = Trimmed(text);
  // from_chars does not accept a leading '+', so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be used up: "1.5x" stops at the x and is refused. from_chars also reads
  // "inf" and "nan", hence the isfinite test, and the last test refuses numbers too large for a
  // float, such as 1e39.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      std::abs(value) > std::numeric_limits<float>::max())
    return std::nullopt;
  return value;
}

std::optional<std::int32_t> Integer(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports an overflow as an error, so 2147483648 is refused. "1.0" is refused too,
  // because reading stops at the point.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

/// The comma-separated numbers of `text`, when there are `min` to `max` of them.
std::optional<std::vector<double>> Numbers(std::string_view text, std::size_t min, std::size_t max) {
  std::vector<double> numbers;
  // Number trims each piece, so "1, 2, 3" is accepted. A trailing comma leaves an empty last
  // piece, which makes the whole list fail.
  for (;;) {
    const auto comma = text.find(',');
    const auto number = Number(text.substr(0, comma));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (numbers.size() < min || numbers.size() > max) return std::nullopt;
  return numbers;
}

// Expects the caller to have seen the '#' already; here it is only counted in the lengths 7 and 9.
// "#ff8000" gives r 1, g 128/255 = 0.502, b 0 and a 1.
std::optional<Value> HexColor(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  // Alpha starts at 1 and is overwritten only when there is a fourth pair of digits.
  double channels[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; 1 + 2 * i < text.size(); ++i) {
    unsigned byte = 0;
    const char* first = text.data() + 1 + 2 * i;
    const auto [end, error] = std::from_chars(first, first + 2, byte, 16);
    // Both digits have to be read: "f" followed by something other than a hex digit stops after
    // one and is refused.
    if (error != std::errc() || end != first + 2) return std::nullopt;
    channels[i] = byte / 255.0;
  }
  return Value{{"r", channels[0]}, {"g", channels[1]}, {"b", channels[2]}, {"a", channels[3]}};
}

std::optional<Value> Parsed(const KParameterDescription& p, std::string_view text) {
  const std::string& type = p.type;
  // A string is taken exactly as typed, with its surrounding spaces.
  if (type == "string") return Value(std::string(text));
  if (type == "float") {
    if (auto v = Number(text)) return Value(*v);
  } else if (type == "int") {
    if (auto v = Integer(text)) return Value(*v);
  } else if (type == "bool") {
    const std::string word = Lower(Trimmed(text));
    if (word == "true" || word == "yes" || word == "on" || word == "1") return Value(true);
    if (word == "false" || word == "no" || word == "off" || word == "0") return Value(false);
  } else if (type == "enum") {
    const std::string word = Lower(Trimmed(text));
    // Names are tried before numbers, so a member whose name looks like a number is found by that
    // name. A number that belongs to no member is refused.
    for (const auto& member : p.members)
      if (Lower(member.name) == word) return Value(member.value);
    if (auto number = Integer(text))
      for (const auto& member : p.members)
        if (member.value == *number) return Value(member.value);
  } else if (type == "color") {
    if (!text.empty() && text.front() == '#') return HexColor(text);
    if (auto v = Numbers(text, 3, 4))
      return Value{{"r", (*v)[0]}, {"g", (*v)[1]}, {"b", (*v)[2]}, {"a", v->size() == 4 ? (*v)[3] : 1.0}};
  } else if (type == "vector2") {
    if (auto v = Numbers(text, 2, 2)) return Value{{"x", (*v)[0]}, {"y", (*v)[1]}};
  } else if (type == "rect") {
    if (auto v = Numbers(text, 4, 4))
      return Value{{"x", (*v)[0]}, {"y", (*v)[1]}, {"width", (*v)[2]}, {"height", (*v)[3]}};
  }
  // Types without a branch above, such as curves and lists, also end here, which leaves JSON as
  // their only accepted form.
  return std::nullopt;
}

}  // namespace

std::string DescribeType(const KParameterDescription& p) {
  if (p.type == "enum") {
    std::string names;
    for (const auto& member : p.members) names += (names.empty() ? "" : ", ") + member.name;
    return "enum (" + names + ")";
  }
  if (p.type == "color") return "color (r,g,b[,a] or #rrggbb[aa])";
  if (p.type == "vector2") return "vector2 (x,y)";
  if (p.type == "rect") return "rect (x,y,width,height)";
  if (p.type == "bool") return "bool (true or false)";
  if (p.type == "curve" || p.type == "gradient" || p.type.ends_with("[]"))
    return p.type + " (its stored JSON)";
  return p.type;
}

Engine::Json::Value ParseParameterText(const KParameterDescription& p, std::string_view text) {
  const std::string_view trimmed = Trimmed(text);
  // Strings are left out of this test so that text such as "{a}" can be a string value.
  if (p.type != "string" && !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[')) {
    try {
      return Engine::Json::Parse(trimmed);
    } catch (const Engine::FormatException& e) {
      // Thrown again as the same exception type, with the user's text put in front of the parser's
      // message.
      throw Engine::FormatException("'" + std::string(text) + "' is not JSON: " + e.what());
    }
  }
  if (auto value = Parsed(p, text)) return *value;
  const std::string type = DescribeType(p);
  // Picks the article from the first letter of the type: "an int" and "an enum", but "a float".
  const bool vowel = std::string_view("aeiou").find(type.front()) != std::string_view::npos;
  throw Engine::FormatException("'" + std::string(text) + "' is not " + (vowel ? "an " : "a ") + type + ".");
}

}  // namespace Quorvel::Kiln::Cli
