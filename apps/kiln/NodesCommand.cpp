#include <algorithm>
#include <ostream>

#include "Commands.h"
#include "KilnCli.h"
#include "engine/JsonFields.h"
#include "graph/KTypeRegistry.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln::Cli {

namespace {

struct Row {
  std::string className, fullName, title, creationMenu, icon, documentation;
};

std::vector<Row> Rows() {
  RegisterNodeLibrary();
  std::vector<Row> rows;
  for (const auto& kind : KTypeRegistry::NodeKinds()) {
    const auto& meta = kind.metadata();
    std::string fullName(kind.fullName);
    rows.push_back({fullName.substr(fullName.rfind('.') + 1), fullName, meta.Title(), meta.CreationMenu(),
                    meta.Icon(), meta.Documentation()});
  }
  return rows;
}

void PrintJson(const std::vector<Row>& rows, std::ostream& out) {
  Engine::Json::Value list = Engine::Json::Value::array();
  for (const auto& row : rows)
    list.push_back({{"class", row.className},
                    {"fullName", row.fullName},
                    {"title", row.title},
                    {"creationMenu", row.creationMenu},
                    {"icon", row.icon},
                    {"documentation", row.documentation}});
  out << list.dump(2) << "\n";
}

void PrintTable(const std::vector<Row>& rows, std::ostream& out) {
  std::vector<std::array<std::string, 4>> cells = {{"CLASS", "TITLE", "CREATION MENU", "ICON"}};
  for (const auto& row : rows) cells.push_back({row.className, row.title, row.creationMenu, row.icon});
  std::array<std::size_t, 4> width{};
  for (const auto& line : cells)
    for (std::size_t c = 0; c < 4; ++c) width[c] = std::max(width[c], line[c].size());
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < 3; ++c) out << line[c] << std::string(width[c] - line[c].size() + 2, ' ');
    out << line[3] << "\n";
  }
}

}  // namespace

int ListNodes(bool json, std::ostream& out) {
  const auto rows = Rows();
  if (json)
    PrintJson(rows, out);
  else
    PrintTable(rows, out);
  return kSuccess;
}

}  // namespace Quorvel::Kiln::Cli
