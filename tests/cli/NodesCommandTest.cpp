/*
 * Checks the "nodes" command against the node library itself, so a newly registered node kind is
 * covered without a change to the first test. That test takes the library's entries as the
 * expected rows, in their order, and compares the text table and the JSON list with them. The
 * second asks for single kinds by name and compares their slots, parameters and the messages for
 * unknown names with fixed text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "CliTestSupport.h"
#include "KilnCli.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

using Engine::Json::Value;

TEST(NodesCommand, ListsEveryKindOfTheNodeTableAsTextAndAsJson) {
  const auto entries = KNodeLibrary::Entries();

  // Columns are set apart by two blanks or more; titles and menus hold single blanks.
  auto columns = [](const std::string& line) {
    std::vector<std::string> cells;
    // Cuts a line at each run of two or more blanks: "ab  c d    e" gives "ab", "c d" and "e". For
    // the last cell no gap is found, and substr stops at the end of the line however large the
    // length is.
    for (std::size_t at = 0; at < line.size();) {
      const auto gap = line.find("  ", at);
      cells.push_back(line.substr(at, gap - at));
      at = gap == std::string::npos ? line.size() : line.find_first_not_of(' ', gap);
    }
    return cells;
  };
  const auto text = RunKiln({"nodes"});
  ASSERT_EQ(text.status, kSuccess);
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text.out);
  for (std::string line; std::getline(in, line);) rows.push_back(columns(line));
  // One row more than there are entries, for the heading. This has to be an ASSERT, since the loop
  // below indexes rows by entry.
  ASSERT_EQ(rows.size(), entries.size() + 1);
  EXPECT_THAT(rows[0], ::testing::ElementsAre("class", "title", "creation menu", "icon"));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& metadata = entries[i].metadata();
    // Keeps what follows the last dot: "Quorvel.Kiln.KOutputNode" becomes "KOutputNode".
    const std::string className(entries[i].fullName.substr(entries[i].fullName.rfind('.') + 1));
    EXPECT_THAT(rows[i + 1], ::testing::ElementsAre(className, metadata.Title(), metadata.CreationMenu(),
                                                    metadata.Icon()));
  }

  const auto json = RunKiln({"nodes", "--json"});
  ASSERT_EQ(json.status, kSuccess);
  const Value list = Value::parse(json.out);
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), entries.size());
  // The JSON list has no heading, so its index is the entry's own, without the shift by one used
  // for the text.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& metadata = entries[i].metadata();
    EXPECT_EQ(list[i]["typeName"], entries[i].fullName);
    EXPECT_EQ("Quorvel.Kiln." + list[i]["class"].get<std::string>(), entries[i].fullName);
    EXPECT_EQ(list[i]["title"], metadata.Title());
    EXPECT_EQ(list[i]["creationMenu"], metadata.CreationMenu());
    EXPECT_EQ(list[i]["icon"], metadata.Icon());
    EXPECT_EQ(list[i]["documentation"], metadata.Documentation());
    EXPECT_TRUE(list[i]["slots"].is_array());
    EXPECT_TRUE(list[i]["parameters"].is_array());
  }
}

TEST(NodesCommand, DescribesOneKindBySlotsAndParameters) {
  const auto text = RunKiln({"nodes", "Output"});
  ASSERT_EQ(text.status, kSuccess) << text.err;
  // Each slot row gives the id, name, direction and data type.
  EXPECT_THAT(text.out, ::testing::HasSubstr("  0  Input  input  RGBA\n  1  Output  output  RGBA\n"));
  EXPECT_THAT(
      text.out,
      ::testing::HasSubstr(
          "  usage  enum  default 0  members None=0 Albedo=1 Height=2 Normal=3 Roughness=4 Metallic=5 "
          "AmbientOcclusion=6 Emission=7 Opacity=8\n"));

  const auto json = RunKiln({"nodes", "KOutputNode", "--json"});
  ASSERT_EQ(json.status, kSuccess) << json.err;
  const Value kind = Value::parse(json.out);
  EXPECT_EQ(kind["title"], "Output");
  EXPECT_EQ(kind["slots"][1],
            Value::parse(R"({"id":1,"name":"Output","direction":"output","dataType":"RGBA"})"));
  // The text is the row's to word; that there is one is what the description promises.
  Value outputId = kind["parameters"][0];
  EXPECT_FALSE(outputId.value("text", "").empty());
  // With the free wording taken out, the remaining fields can be compared as a whole, which also
  // catches a field too many.
  outputId.erase("text");
  EXPECT_EQ(outputId, Value::parse(R"({"name":"outputId","type":"string","default":"output"})"));
  EXPECT_EQ(kind["parameters"][1]["members"][3], Value::parse(R"({"name":"Normal","value":3})"));

  // Kinds go by the names --set takes: any letter case, with or without spaces, K and Node.
  for (const char* name : {"invert", "PerlinNoise", "perlin noise", "KInvertNode", "invertnode"})
    EXPECT_EQ(RunKiln({"nodes", name}).status, kSuccess) << name;
  // A near miss gets a suggestion; the name further down resembles no kind and gets the same
  // message without one. Both texts are compared in full.
  const auto near = RunKiln({"nodes", "Blurry"});
  EXPECT_EQ(near.status, kUsage);
  EXPECT_EQ(near.err,
            "error: no node kind is called 'Blurry'; did you mean 'Blur'? 'kiln nodes' lists them.\n");
  const auto unknown = RunKiln({"nodes", "Xylophone"});
  EXPECT_EQ(unknown.status, kUsage);
  EXPECT_EQ(unknown.err, "error: no node kind is called 'Xylophone'; 'kiln nodes' lists them.\n");
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
