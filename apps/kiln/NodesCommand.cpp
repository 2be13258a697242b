// nodes: the node kinds of the library, with their slots and parameters.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <ostream>

#include "CliOptions.h"
#include "CommandList.h"
#include "Commands.h"
#include "KilnCli.h"
#include "engine/JsonFields.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln::Cli {

namespace {

// Works in two passes: the first finds the widest cell of each column, starting from the header's
// own width, and the second prints the lines padded to those widths.
void WriteTable(const std::vector<KNodeDescription>& kinds, std::ostream& out) {
  constexpr std::size_t kColumns = 4;
  const std::array<std::string_view, kColumns> header = {"class", "title", "creation menu", "icon"};
  // The cells are views of the description's text, not copies. The lambda therefore takes the
  // description by reference, and `kinds` has to outlive the views.
  auto cells = [](const KNodeDescription& d) {
    return std::array<std::string_view, kColumns>{d.className, d.descriptor.title, d.descriptor.creationMenu,
                                                  d.descriptor.icon};
  };
  std::array<std::size_t, kColumns> width{};
  for (std::size_t c = 0; c < kColumns; ++c) width[c] = header[c].size();
  for (const auto& kind : kinds)
    for (std::size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], cells(kind)[c].size());

  auto line = [&](const std::array<std::string_view, kColumns>& text) {
    std::string s;
    for (std::size_t c = 0; c < kColumns; ++c) {
      s += text[c];
      // Two spaces separate the columns: a 6-letter cell in a column 10 wide gets 10 - 6 + 2 = 6
      // spaces. The last column gets no padding, so lines do not end in blanks.
      if (c + 1 < kColumns) s.append(width[c] - text[c].size() + 2, ' ');
    }
    out << s << "\n";
  };
  line(header);
  for (const auto& kind : kinds) line(cells(kind));
}

std::string ParameterLine(const KParameterDescription& p) {
  // dump() writes the default as JSON, so a string default appears in quotes and an empty one
  // stays visible as "".
  std::string line = "  " + p.name + "  " + p.type + "  default " + p.defaultValue.dump();
  if (const std::string range = p.RangeText(); !range.empty())
    line += (p.min && p.max ? "  range " : "  ") + range;
  if (!p.members.empty()) {
    line += "  members";
    for (const auto& m : p.members) line += " " + m.name + "=" + std::to_string(m.value);
  }
  if (!p.text.empty()) line += "\n      " + p.text;
  return line;
}

void WriteKind(const KNodeDescription& d, std::ostream& out) {
  out << d.descriptor.title << " (" << d.className << ", stored as " << d.typeName << ")\n";
  out << "menu: " << d.descriptor.creationMenu << "\n";
  if (!d.descriptor.shader.empty()) out << "shader: " << d.descriptor.shader << "\n";
  out << "documentation: " << d.descriptor.documentation << "\n";
  out << "slots:\n";
  for (const auto& slot : d.slots)
    out << "  " << slot.id << "  " << slot.name << "  "
        << (slot.direction == KSlotType::Input ? "input" : "output") << "  "
        << (slot.dataType == KSlotDataType::Gray ? "Gray" : "RGBA") << "\n";
  out << "parameters:" << (d.parameters.empty() ? " none" : "") << "\n";
  for (const auto& p : d.parameters) out << ParameterLine(p) << "\n";
}

/// "; did you mean 'Perlin Noise'? ..." for a name a few letters from a kind's title, else nothing.
std::string Suggestion(const std::string& name) {
  // Stays empty until a title beats the starting distance, which is how the return below knows
  // that nothing was close enough.
  std::string_view best;
  // The limit grows with the name's length: up to 2 edits for names shorter than 9 letters, and a
  // third of the length beyond that, so 4 for 12 letters. The added 1 makes up for the strict
  // comparison in the loop.
  std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    const std::size_t distance =
        EditDistance(KNodeLibrary::FoldedName(name), KNodeLibrary::FoldedName(kind.descriptor->title));
    // A strict comparison keeps the first of several equally close titles, in the order of the
    // library's entries.
    if (distance < bestDistance) {
      best = kind.descriptor->title;
      bestDistance = distance;
    }
  }
  return best.empty() ? std::string()
                      : "; did you mean '" + std::string(best) + "'? 'kiln nodes' lists them.";
}

}  // namespace

int ListNodes(const std::optional<std::string>& kindName, bool json, std::ostream& out, std::ostream& err) {
  std::vector<KNodeDescription> kinds;
  if (kindName) {
    // Find is asked only when FindByName has no answer, so FindByName's kind wins for a name that
    // both would accept.
    const KNodeKind* kind = KNodeLibrary::FindByName(*kindName);
    if (!kind) kind = KNodeLibrary::Find(*kindName);
    if (!kind) {
      const std::string suggestion = Suggestion(*kindName);
      err << "error: no node kind is called '" << *kindName << "'"
          << (suggestion.empty() ? "; 'kiln nodes' lists them." : suggestion) << "\n";
      return kUsage;
    }
    // With a name given, `kinds` holds exactly one description from here on, because an unknown
    // name has already returned. The uses of list[0] and kinds[0] below rely on this.
    kinds.push_back(DescribeNodeKind(*kind));
  } else {
    for (const KNodeKind& kind : KNodeLibrary::Entries()) kinds.push_back(DescribeNodeKind(kind));
  }

  if (json) {
    Engine::Json::Value list = Engine::Json::Value::array();
    for (const auto& kind : kinds) list.push_back(ToJson(kind));
    // A named kind is printed as a bare object, not as an array of one; the full list is an array.
    out << (kindName ? list[0] : list).dump(2) << "\n";
  } else if (kindName) {
    WriteKind(kinds[0], out);
  } else {
    WriteTable(kinds, out);
  }
  return kSuccess;
}

CommandEntry AddNodesCommand(CLI::App& app) {
  struct Arguments {
    std::optional<std::string> kind;
    bool json = false;
  };
  // Shared with the callback, since parsing writes to these fields after this function has
  // returned.
  auto args = std::make_shared<Arguments>();
  auto* command = app.add_subcommand(
      "nodes",
      "List every node kind (class, title, creation menu, icon), or describe one: its slots and parameters.");
  command->add_option("kind", args->kind, "A kind's class or title, e.g. Invert");
  command->add_flag("--json", args->json, "As JSON, with every kind's slots and parameters");
  return {command,
          [args](const CommandStreams& io) { return ListNodes(args->kind, args->json, io.out, io.err); }};
}

}  // namespace Quorvel::Kiln::Cli
