// nodes: the node kinds as the node library's table lists them.
#include <algorithm>
#include <array>
#include <ostream>

#include "Commands.h"
#include "KilnCli.h"
#include "engine/JsonFields.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln::Cli {

namespace {

struct NodeRow {
  std::string className, typeName, title, creationMenu, icon;
};

std::vector<NodeRow> Rows() {
  std::vector<NodeRow> rows;
  for (const KNodeLibraryEntry& entry : KNodeLibrary::Entries()) {
    const std::string_view fullName = entry.kind.fullName;
    const auto& metadata = entry.kind.metadata();
    rows.push_back({std::string(fullName.substr(fullName.rfind('.') + 1)), std::string(fullName),
                    metadata.Title(), metadata.CreationMenu(), metadata.Icon()});
  }
  return rows;
}

void WriteJson(const std::vector<NodeRow>& rows, std::ostream& out) {
  Engine::Json::Value list = Engine::Json::Value::array();
  for (const auto& row : rows)
    list.push_back({{"class", row.className},
                    {"typeName", row.typeName},
                    {"title", row.title},
                    {"creationMenu", row.creationMenu},
                    {"icon", row.icon}});
  out << list.dump(2) << "\n";
}

void WriteTable(const std::vector<NodeRow>& rows, std::ostream& out) {
  const std::array<const char*, 4> header = {"class", "title", "creation menu", "icon"};
  auto cells = [](const NodeRow& row) {
    return std::array<const std::string*, 4>{&row.className, &row.title, &row.creationMenu, &row.icon};
  };
  std::array<std::size_t, 4> width{};
  for (std::size_t c = 0; c < width.size(); ++c) width[c] = std::string_view(header[c]).size();
  for (const auto& row : rows)
    for (std::size_t c = 0; c < width.size(); ++c) width[c] = std::max(width[c], cells(row)[c]->size());

  auto line = [&](const std::array<std::string_view, 4>& text) {
    std::string s;
    for (std::size_t c = 0; c < text.size(); ++c) {
      s += text[c];
      if (c + 1 < text.size()) s.append(width[c] - text[c].size() + 2, ' ');
    }
    out << s << "\n";
  };
  line({header[0], header[1], header[2], header[3]});
  for (const auto& row : rows) line({row.className, row.title, row.creationMenu, row.icon});
}

}  // namespace

int ListNodes(bool json, std::ostream& out) {
  const auto rows = Rows();
  if (json)
    WriteJson(rows, out);
  else
    WriteTable(rows, out);
  return kSuccess;
}

}  // namespace Quorvel::Kiln::Cli
