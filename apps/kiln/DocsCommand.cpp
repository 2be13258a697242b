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
#include "nodes/sources/KLoadTextureNode.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

namespace {

// Side of the square pictures in pixels; the pages quote it in their text as well.
constexpr int kPictureSize = 128;
// Beside the pages, written once for all of them.
constexpr std::string_view kSamplesFolder = "samples";

// Names the page, its picture and the links to both, so they agree: a documentation path ending in
// Blend.md gives "Blend". Two kinds with the same stem would overwrite each other's files.
std::string Stem(const KNodeDescriptor& descriptor) {
  return fs::path(std::string(descriptor.documentation)).stem().string();
}

// A bare bar would end the table cell early, so "a|b" becomes "a\|b". Line breaks are not changed,
// so the text has to be a single line.
std::string Cell(std::string text) {
  std::string escaped;
  for (char c : text) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
  return escaped;
}

// "6 (Overlay)" for an enumeration member, else the stored form.
std::string ValueText(const KParameterDescription& p, const Engine::Json::Value& value) {
  // The type is tested before the conversion, so a string or fraction goes straight to its JSON
  // form; a string therefore keeps its quotes.
  for (const auto& m : p.members)
    if (value.is_number_integer() && value.get<int>() == m.value) return value.dump() + " (" + m.name + ")";
  return value.dump();
}

// The path is relative to the folder of the pages, so the same string serves as the link in a page
// and, joined to that folder, as the file that is drawn.
std::string SamplePicture(std::string_view sample) {
  return std::string(kSamplesFolder) + "/" + fs::path(std::string(sample)).filename().string() + ".png";
}

// The inputs the example reads beside what the kind makes of them, so a reader sees the change.
void WritePictures(std::ostream& page, const KNodeDescription& d, const KNodeExample& example) {
  const KNodeDescriptor& k = d.descriptor;
  const std::string result = "![" + std::string(k.title) + "](" + Stem(k) + ".png)";
  if (example.inputSamples.empty()) {
    page << result << "\n\n";
    return;
  }
  // The three table rows grow together, one column for each input slot, which keeps their column
  // counts equal. One input named Source gives the header "| Source | result |".
  std::string header = "|", rule = "|", pictures = "|";
  std::size_t input = 0;
  for (const auto& slot : d.slots) {
    if (slot.direction != KSlotType::Input) continue;
    // Samples are matched to input slots by order alone, and output slots do not advance the
    // counter. `at` throws if there are fewer samples than inputs.
    const std::string_view sample = example.inputSamples.at(input++);
    header.append(" ").append(Cell(slot.name)).append(" |");
    rule += "---|";
    pictures +=
        " ![" + fs::path(std::string(sample)).filename().string() + "](" + SamplePicture(sample) + ") |";
  }
  page << header << " result |\n" << rule << "---|\n" << pictures << " " << result << " |\n\n";
}

// Goes through the parameters in the order of the description, so the sentence and the table below
// it agree. A parameter Mode set to 6, with a member Overlay of that value, reads "with Mode 6
// (Overlay), the other parameters at their defaults".
std::string DrawnWith(const KNodeDescription& d, const KNodeExample& example) {
  std::string values;
  for (const auto& p : d.parameters)
    if (example.setValues.contains(p.name))
      values += (values.empty() ? "" : ", ") + p.name + " " + ValueText(p, example.setValues.at(p.name));
  return values.empty() ? "with its default parameters"
                        : "with " + values + ", the other parameters at their defaults";
}

// Asked both when the page is written and when the picture is drawn, so a kind without a main
// output slot gets neither the picture nor a link to it.
bool DrawsAPicture(const KNodeExample& example) { return example.node->GetMainOutputSlot() != nullptr; }

std::string Page(const KNodeDescription& d, const KNodeExample& example) {
  std::ostringstream page;
  const KNodeDescriptor& k = d.descriptor;
  page << "# " << k.title << "\n\n";
  if (!k.summary.empty()) page << k.summary << "\n\n";
  if (DrawsAPicture(example)) {
    WritePictures(page, d, example);
    page << "Drawn by `kiln docs` at " << kPictureSize << " x " << kPictureSize << " "
         << DrawnWith(d, example);
    if (!example.inputSamples.empty())
      page << "; the inputs read the built-in sample pictures (resources/Kiln/Samples)";
    page << ".\n\n";
  }
  // Markdown tables need a header row, so this one is left blank.
  page << "| | |\n|---|---|\n";
  page << "| creation menu | " << k.creationMenu << " |\n";
  page << "| class | `" << d.className << "` |\n";
  page << "| stored type | `" << d.typeName << "` |\n";
  page << "| shader | " << (k.shader.empty() ? std::string("none") : "`" + std::string(k.shader) + "`")
       << " |\n";
  page << "| icon | `" << k.icon << "` |\n\n";

  page << "## Slots\n\n";
  if (d.slots.empty())
    page << "None.\n";
  else
    page << "| id | name | direction | data |\n|---|---|---|---|\n";
  // With no slots the loop adds nothing after "None.".
  for (const auto& slot : d.slots)
    page << "| " << slot.id << " | " << Cell(slot.name) << " | "
         << (slot.direction == KSlotType::Input ? "input" : "output") << " | "
         << (slot.dataType == KSlotDataType::Gray ? "Gray" : "RGBA") << " |\n";

  page << "\n## Parameters\n\n";
  if (d.parameters.empty()) {
    page << "None.\n";
  } else {
    page << "| name | what it does | type | default | example | range | members |\n"
            "|---|---|---|---|---|---|---|\n";
    for (const auto& p : d.parameters) {
      std::string members;
      for (const auto& m : p.members)
        members += (members.empty() ? "" : ", ") + m.name + " " + std::to_string(m.value);
      std::string shown;
      // The cell shows the value the drawn node was given, not the declared one. `at` throws if a
      // parameter declares an example that was not set, which stops the run instead of printing a
      // wrong page.
      if (!p.example.is_null())
        shown.append("`").append(Cell(ValueText(p, example.setValues.at(p.name)))).append("`");
      page << "| `" << p.name << "` | " << Cell(p.text) << " | " << p.type << " | `"
           << Cell(p.defaultValue.dump()) << "` | " << shown << " | " << p.RangeText() << " | " << members
           << " |\n";
    }
  }
  // Each name brings its own opening backtick, after a comma from the second one on: A and B
  // become `A`, `B`. Without seed parameters the sentence is left out.
  std::string seeds;
  for (const auto& p : d.parameters)
    if (IsSeedParameter(p)) seeds += (seeds.empty() ? "`" : ", `") + p.name + "`";
  if (!seeds.empty()) page << "\n`kiln render --seed N` adds N to " << seeds << ".\n";
  return page.str();
}

// Rows follow the order of `kinds`, and the links are relative, so the index has to lie in the
// same folder as the pages.
std::string Index(const std::vector<KNodeDescription>& kinds) {
  std::ostringstream index;
  index << "# Node kinds\n\nEvery node kind of the library, as `kiln nodes` lists them. These pages are "
           "made by `./scripts/docs`; a test fails when they fall behind the code. Each page draws its kind "
           "with the kind's example values beside the sample pictures its inputs read (samples/).\n\n";
  index << "| kind | creation menu | slots | parameters |\n|---|---|---|---|\n";
  for (const auto& d : kinds)
    index << "| [" << d.descriptor.title << "](" << Stem(d.descriptor) << ".md) | "
          << d.descriptor.creationMenu << " | " << d.slots.size() << " | " << d.parameters.size() << " |\n";
  return index.str();
}

// Runs the example's graph first, because the output node has nothing to save before that.
void Draw(const KNodeExample& example, const fs::path& file) {
  KGraphHost host(example.graph);
  host.Execute();
  // The format is passed separately, so the path goes in without its extension. A failed save
  // throws, which ends the whole docs run at the first kind that cannot be drawn.
  if (!example.output->SaveToImage(KGraphContext::Create(host.Graph()), file.parent_path() / file.stem(),
                                   KImageExtension::PNG))
    throw Engine::Exception("the example of " + std::string(example.node->TypeFullName()) + " drew nothing.");
}

// Drawn through the Load Texture the examples read them with, so they show what the kinds get.
void WriteSamplePictures(const fs::path& dir) {
  fs::create_directories(dir / kSamplesFolder);
  for (const std::string_view sample : {KNodeExample::kColorsSample, KNodeExample::kMaskSample}) {
    KNodeExample example(KNodeKind::Of<KLoadTextureNode>(), kPictureSize);
    // The cast is unchecked and holds because the example was built from this very kind one line
    // above. The path must be set before Draw executes the graph.
    std::static_pointer_cast<KLoadTextureNode>(example.node)->FilePath().value = std::string(sample);
    Draw(example, dir / SamplePicture(sample));
  }
}

}  // namespace

// Writes the samples, then each kind's picture and page, and the index last, since it needs all
// the descriptions. An exception on the way leaves the files written so far in place. Existing
// pages are overwritten.
int WriteNodeDocs(const fs::path& dir, std::ostream& out) {
  fs::create_directories(dir);
  WriteSamplePictures(dir);
  std::vector<KNodeDescription> kinds;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    kinds.push_back(DescribeNodeKind(kind));
    // `kinds.back()` is used only within this round; a reference kept longer could dangle when the
    // vector grows.
    const std::string stem = Stem(kinds.back().descriptor);
    const KNodeExample example(kind, kPictureSize, false, KExampleValues::Examples);
    if (DrawsAPicture(example)) Draw(example, dir / (stem + ".png"));
    Engine::File::WriteAllText(dir / (stem + ".md"), Page(kinds.back(), example));
    // Only the pages are listed, after each is written; pictures and the index are not.
    out << (dir / (stem + ".md")).string() << "\n";
  }
  Engine::File::WriteAllText(dir / "README.md", Index(kinds));
  return kSuccess;
}

CommandEntry AddDocsCommand(CLI::App& app) {
  // Shared because the folder must outlive this function: the option writes to it during the parse
  // and the command reads it afterwards. The option holds only a reference, so the returned entry,
  // whose lambda owns the path, must be kept until the parse is over.
  auto dir = std::make_shared<fs::path>("docs/nodes");
  auto* command =
      app.add_subcommand("docs", "Write the node reference: a page and a picture for every node kind.");
  command->add_option("-o,--output", *dir, "Folder of the pages")->default_str("docs/nodes");
  return {command, [dir](const CommandStreams& io) { return WriteNodeDocs(*dir, io.out); }};
}

}  // namespace Quorvel::Kiln::Cli
