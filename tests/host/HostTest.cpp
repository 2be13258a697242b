/*
 * Exercises the host functions that a program embedding the graph calls: build or parse a graph,
 * supply input pixels, execute chosen outputs, then read or save them. Outputs have to be executed
 * before their shape can be read or their files saved; otherwise the calls throw. Most tests share
 * one small picture graph with two outputs, rgba and red. Other tests pin down how nodes and
 * parameters are found by name, and which exception type reports which mistake.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "graph/KGraphData.h"
#include "graph/KNodeDescription.h"
#include "host/KHost.h"
#include "nodes/graphs/KGraphTemplate.h"

namespace Quorvel::Kiln::Host {
namespace {

namespace fs = std::filesystem;

/// Load Texture -> Output, and the same picture's red through RGBA Split -> a second (Gray) Output.
struct PictureGraph {
  KGraphHost host{std::make_shared<KGraph>()};
  std::shared_ptr<KAbstractTextureNode> load;

  explicit PictureGraph(bool highPrecision) {
    KGraph& graph = host.Graph();
    graph.SetBaseResolution({4, 3});
    graph.SetUseHighPrecision(highPrecision);
    load = AddNode(graph, "Load Texture");
    auto rgba = AddNode(graph, "Output");
    // The outputId is what SelectOutputs matches and what the saved file is named after. It also
    // tells apart two nodes that share the title Output.
    SetNodeParameter(*rgba, "outputId", "rgba");
    auto split = AddNode(graph, "RGBA Split");
    auto red = AddNode(graph, "Output");
    SetNodeParameter(*red, "outputId", "red");
    Connect(graph, *load, "Texture", *rgba, "Input");
    // The source slot is given as "0" here and as "Texture" above; Connect accepts both forms.
    Connect(graph, *load, "0", *split, "rgba");
    Connect(graph, *split, "R", *red, "Input");
  }
};

/// A 4 x 3 picture whose every byte differs, rows from the top.
std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> bytes(4 * 3 * 4);
  // The largest index is 47, and 47 * 5 = 235 still fits a byte, so no value wraps round and
  // repeats.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 5);
  // Every fourth byte is alpha and is set to opaque, so the variation lies in the colour bytes.
  for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
  return bytes;
}

TEST(HostTest, PixelsComeBackAsGivenRowsFromTheTopInBytesAndFloats) {
  for (const bool highPrecision : {false, true}) {
    SCOPED_TRACE(highPrecision ? "float" : "8-bit");
    PictureGraph g(highPrecision);
    const auto picture = Picture();
    // The picture has to be in place before ExecuteOutputs, since the load node takes its pixels
    // from here.
    SupplyTexture(g.host.Graph(), "Load Texture",
                  TextureFromPixels(4, 3, 4, false, std::as_bytes(std::span(picture))));
    // An empty list selects both outputs, rgba at index 0 and red at index 1, and the code below
    // relies on that order.
    const auto outputs = SelectOutputs(g.host, {});
    ExecuteOutputs(g.host, outputs);

    const KPixelShape rgba = OutputShape(g.host, *outputs[0], false);
    EXPECT_EQ((std::vector{rgba.width, rgba.height, rgba.channels}), (std::vector{4, 3, 4}));
    std::vector<std::uint8_t> bytes(rgba.Bytes());
    ReadOutput(g.host, *outputs[0], rgba, std::as_writable_bytes(std::span(bytes)));
    EXPECT_EQ(bytes, picture);

    const KPixelShape red = OutputShape(g.host, *outputs[1], true);
    ASSERT_EQ(red.channels, 1);
    // Bytes() counts bytes, so it is divided by the size of a float to get the number of values.
    std::vector<float> floats(red.Bytes() / sizeof(float));
    ReadOutput(g.host, *outputs[1], red, std::as_writable_bytes(std::span(floats)));
    // One red value stands for four picture bytes, so floats[2] matches byte 8, which is 40, and
    // must equal 40 / 255.
    for (std::size_t i = 0; i < floats.size(); ++i) EXPECT_FLOAT_EQ(floats[i], picture[i * 4] / 255.0f) << i;

    // One byte too few is enough for ReadOutput to refuse the buffer.
    std::vector<std::byte> small(rgba.Bytes() - 1);
    EXPECT_THROW(ReadOutput(g.host, *outputs[0], rgba, small), Engine::ArgumentException);
  }
}

TEST(HostTest, ReadingOrSavingAnOutputNotExecutedThrows) {
  PictureGraph g(false);
  const auto outputs = SelectOutputs(g.host, {"rgba"});
  ASSERT_EQ(outputs.size(), 1u);
  // The output exists but has no result yet, hence InvalidOperationException. An id that matches
  // no output, as in the last check, is an ArgumentException.
  EXPECT_THROW(OutputShape(g.host, *outputs[0]), Engine::InvalidOperationException);
  EXPECT_THROW(SaveOutputs(g.host, outputs, fs::temp_directory_path(), {}),
               Engine::InvalidOperationException);
  EXPECT_THROW(SelectOutputs(g.host, {"nope"}), Engine::ArgumentException);
}

TEST(HostTest, SavingIsAllOrNothing) {
  PictureGraph g(false);
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("kiln-host-save-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const auto outputs = SelectOutputs(g.host, {});
  ExecuteOutputs(g.host, outputs);
  // In turn: one name for two outputs, a path that leaves the folder, an unsupported format, a
  // depth that does not go with the default format, and an unknown EXR compression.
  for (const KSaveOptions& refused :
       {KSaveOptions{.name = "same"}, KSaveOptions{.name = "../{output}"}, KSaveOptions{.format = "bmp"},
        KSaveOptions{.depth = "32f"}, KSaveOptions{.format = "exr", .exrCompression = "rar"}}) {
    SCOPED_TRACE(refused.name + " " + refused.format);
    EXPECT_THROW(SaveOutputs(g.host, outputs, folder, refused), Engine::ArgumentException);
    // The options must be refused before anything touches the disk, so not even the folder may
    // appear.
    EXPECT_FALSE(fs::exists(folder));
  }
  // A folder standing where the second file goes fails that file, and the first is not written.
  fs::create_directories(folder / "red.png");
  EXPECT_THROW(SaveOutputs(g.host, outputs, folder, {}), Engine::Exception);
  EXPECT_FALSE(fs::exists(folder / "rgba.png"));
  fs::remove(folder / "red.png");
  // The slash in the pattern makes a subfolder, which the save creates itself. For the rgba output
  // the pattern expands to none/rgba-4x3, and the format adds .png.
  const auto files = SaveOutputs(g.host, outputs, folder, {.name = "{usage}/{output}-{resolution}"});
  EXPECT_EQ(files, (std::vector{folder / "none/rgba-4x3.png", folder / "none/red-4x3.png"}));
  for (const auto& file : files) EXPECT_TRUE(fs::exists(file)) << file;
  fs::remove_all(folder);
}

// A name without a '.' is an exposed parameter, set in every field it binds through their setters.
TEST(HostTest, ExposedParametersAreSetByTheirName) {
  KGraph graph;
  auto a = AddNode(graph, "Pow"), b = AddNode(graph, "Pow");
  // Two fields on different nodes share the exposed name strength, so a single call has to change
  // both.
  KGraphTemplate::Expose(graph, *a, "power", "strength");
  KGraphTemplate::Expose(graph, *b, "power", "strength");
  SetGraphParameter(graph, "strength", 0.25);
  EXPECT_EQ(CurrentValues(*a)["power"], 0.25);
  EXPECT_EQ(CurrentValues(*b)["power"], 0.25);
  // The name is misspelt on purpose; the message must list the names that do exist.
  EXPECT_THAT([&] { SetGraphParameter(graph, "strenght", 1); },
              testing::ThrowsMessage<Engine::ArgumentException>(testing::HasSubstr("it exposes: strength")));
  EXPECT_THROW(SetGraphParameter(graph, "strength", "much"), Engine::FormatException);
}

TEST(HostTest, NamesFindOneNodeOrSayWhy) {
  PictureGraph g(false);
  KGraph& graph = g.host.Graph();
  // The same node is found by its title, by its class name and by the first eight characters of
  // its GUID. An output is also found by its outputId.
  EXPECT_EQ(FindNode(graph, "Load Texture"), g.load);
  EXPECT_EQ(FindNode(graph, "KLoadTextureNode"), g.load);
  EXPECT_EQ(FindNode(graph, g.load->GUID().ToString().substr(0, 8)), g.load);
  EXPECT_EQ(FindNode(graph, "red")->Descriptor().title, "Output");
  // Output fits two nodes and Blend fits none. Both are refused with the same exception type, so
  // an ambiguous name does not quietly pick the first match.
  EXPECT_THROW(FindNode(graph, "Output"), Engine::ArgumentException);
  EXPECT_THROW(FindNode(graph, "Blend"), Engine::ArgumentException);
  // A name with a dot means node and parameter. An unknown parameter is an ArgumentException,
  // while a known one given a value of the wrong type is a FormatException.
  EXPECT_THROW(SetGraphParameter(graph, "Load Texture.nope", 1), Engine::ArgumentException);
  EXPECT_THROW(SetGraphParameter(graph, "Load Texture.filePath", 1), Engine::FormatException);
  EXPECT_THROW(SetGraphParameter(graph, "nope", 1), Engine::ArgumentException);
  EXPECT_THROW(AddNode(graph, "Nope"), Engine::ArgumentException);
  EXPECT_THROW(Connect(graph, *g.load, "Nope", *FindNode(graph, "red"), "Input"), Engine::ArgumentException);
  EXPECT_THROW(SupplyTexture(graph, "red", nullptr), Engine::ArgumentException);
}

TEST(HostTest, AStrictLoadRefusesWhatAPlainOneLeavesOut) {
  const std::string text = Engine::File::ReadAllText(KILN_SOURCE_DIR "/examples/worked-example.kiln");
  std::string broken = text;
  // 11 is the length of KInvertNode, so exactly that type name is swapped for one that no kind
  // has.
  broken.replace(broken.find("KInvertNode"), 11, "KNoSuchNode");
  // The unchanged text has to pass the strict load first; otherwise the refusal below would prove
  // nothing about the renamed node.
  EXPECT_NO_THROW(Parse(text, "worked-example.kiln", true));
  const KGraphHost lenient = Parse(broken, "broken.kiln");
  EXPECT_EQ(LoadProblems(lenient).size(), 2u);
  try {
    Parse(broken, "broken.kiln", true);
    ADD_FAILURE() << "a strict load kept a graph that lost a node";
  } catch (const Engine::FormatException& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("broken.kiln: node "));
  }
}

TEST(HostTest, ASeedOffsetLastsAsLongAsItsScope) {
  KGraph graph;
  auto noise = AddNode(graph, "Perlin Noise");
  SetNodeParameter(*noise, "seed", 3);
  {
    // The braces matter: the offset applies while this object lives, giving 3 + 10 = 13, and its
    // destructor brings the seed back to 3.
    KSeedOffset offset(graph, 10);
    EXPECT_EQ(CurrentValues(*noise)["seed"], 13);
  }
  EXPECT_EQ(CurrentValues(*noise)["seed"], 3);
}

}  // namespace
}  // namespace Quorvel::Kiln::Host
