// docs: the node reference, one page and one picture per kind, made from the kinds themselves.
#include <CLI/CLI.hpp>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "CommandList.h"
#include "Commands.h"
#include "GraphEdits.h"
#include "KilnCli.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "graph/KNodeDescription.h"
#include "nodes/KGraphHost.h"
#include "nodes/KNodeExample.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

namespace {

constexpr int kPictureSize = 128;

std::string Stem(const KNodeDescriptor& descriptor) {
  return fs::path(std::string(descriptor.documentation)).stem().string();
}

std::string Cell(std::string text) {
  std::string escaped;
  for (char c : text) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
  return escaped;
}

std::string Page(const KNodeDescription& d) {
  std::ostringstream page;
  const KNodeDescriptor& k = d.descriptor;
  page << "# " << k.title << "\n\n";
  if (!k.summary.empty()) page << k.summary << "\n\n";
  page << "![" << k.title << "](" << Stem(k) << ".png)\n\n";
  page << "| | |\n|---|---|\n";
  page << "| creation menu | " << k.creationMenu << " |\n";
  page << "| class | `" << d.className << "` |\n";
  page << "| stored type | `" << d.typeName << "` |\n";
  page << "| shader | " << (k.shader.empty() ? std::string("none") : "`" + std::string(k.shader) + "`")
       << " |\n";
  page << "| icon | `" << k.icon << "` |\n\n";

  page << "## Slots\n\n| id | name | direction | data |\n|---|---|---|---|\n";
  for (const auto& slot : d.slots)
    page << "| " << slot.id << " | " << Cell(slot.name) << " | "
         << (slot.direction == KSlotType::Input ? "input" : "output") << " | "
         << (slot.dataType == KSlotDataType::Gray ? "Gray" : "RGBA") << " |\n";

  page << "\n## Parameters\n\n";
  if (d.parameters.empty()) {
    page << "None.\n";
  } else {
    page << "| name | type | default | range | members |\n|---|---|---|---|---|\n";
    for (const auto& p : d.parameters) {
      std::string members;
      for (const auto& m : p.members)
        members += (members.empty() ? "" : ", ") + m.name + " " + std::to_string(m.value);
      page << "| `" << p.name << "` | " << p.type << " | `" << Cell(p.defaultValue.dump()) << "` | "
           << p.RangeText() << " | " << members << " |\n";
    }
  }
  std::string seeds;
  for (const auto& p : d.parameters)
    if (IsSeedParameter(p)) seeds += (seeds.empty() ? "`" : ", `") + p.name + "`";
  if (!seeds.empty()) page << "\n`kiln render --seed N` adds N to " << seeds << ".\n";
  page << "\nThe picture: the node at " << kPictureSize << " x " << kPictureSize
       << " with its default parameters, its inputs reading the built-in sample pictures "
          "(resources/Kiln/Samples), drawn by `kiln docs`.\n";
  return page.str();
}

std::string Index(const std::vector<KNodeDescription>& kinds) {
  std::ostringstream index;
  index << "# Node kinds\n\nEvery node kind of the library, as `kiln nodes` lists them. These pages are "
           "made by `./scripts/docs`; a test fails when they fall behind the code.\n\n";
  index << "| kind | creation menu | slots | parameters |\n|---|---|---|---|\n";
  for (const auto& d : kinds)
    index << "| [" << d.descriptor.title << "](" << Stem(d.descriptor) << ".md) | "
          << d.descriptor.creationMenu << " | " << d.slots.size() << " | " << d.parameters.size() << " |\n";
  return index.str();
}

void WritePicture(const KNodeKind& kind, const fs::path& file) {
  KNodeExample example(kind, kPictureSize);
  KGraphHost host(example.graph);
  host.Execute();
  if (!example.output->SaveToImage(KGraphContext::Create(host.Graph()), file.parent_path() / file.stem(),
                                   KImageExtension::PNG))
    throw Engine::Exception("the example of " + std::string(kind.fullName) + " drew nothing.");
}

}  // namespace

int WriteNodeDocs(const fs::path& dir, std::ostream& out) {
  fs::create_directories(dir);
  std::vector<KNodeDescription> kinds;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    kinds.push_back(DescribeNodeKind(kind));
    const std::string stem = Stem(kinds.back().descriptor);
    Engine::File::WriteAllText(dir / (stem + ".md"), Page(kinds.back()));
    WritePicture(kind, dir / (stem + ".png"));
    out << (dir / (stem + ".md")).string() << "\n";
  }
  Engine::File::WriteAllText(dir / "README.md", Index(kinds));
  return kSuccess;
}

CommandEntry AddDocsCommand(CLI::App& app) {
  auto dir = std::make_shared<fs::path>("docs/nodes");
  auto* command =
      app.add_subcommand("docs", "Write the node reference: a page and a picture for every node kind.");
  command->add_option("-o,--output", *dir, "Folder of the pages")->default_str("docs/nodes");
  return {command, [dir](const CommandStreams& io) { return WriteNodeDocs(*dir, io.out); }};
}

}  // namespace Quorvel::Kiln::Cli
