/*
 * Checks how text from the command line becomes parameter values on graph nodes. It covers parsing
 * by parameter type, assignment through a kind's own setter with clamping, and the shifting of
 * seeds. The tests over node kinds build a graph from the whole library, so a newly added kind is
 * covered without a change here. Values are read back through the node descriptions, which makes
 * those descriptions part of what is tested.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "CliOptions.h"
#include "GraphEdits.h"
#include "ParameterText.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln::Cli {
namespace {

using Engine::Json::Value;

/// A graph holding one node of every kind of the library.
struct EveryKind {
  // The graph and the list share the same node objects, so an edit made through the graph can be
  // read back through the list. The list follows the order of Entries(), which lets two instances
  // be compared index by index.
  KGraph graph;
  std::vector<std::shared_ptr<KAbstractTextureNode>> nodes;

  EveryKind() {
    for (const KNodeKind& kind : KNodeLibrary::Entries()) {
      // The cast gives null for a kind that is not a KAbstractTextureNode, and the tests use the
      // pointers unchecked, so every entry of the library has to be one.
      nodes.push_back(std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr)));
      graph.GraphData()->AddNode(nodes.back());
    }
  }
};

// The node's parameters, each with its value now in place of its default.
std::vector<KParameterDescription> CurrentParameters(KAbstractTextureNode& node) {
  std::vector<KParameterDescription> parameters = DescribeNode(node).parameters;
  const Value current = CurrentValues(node);
  // The lookup is on a const value and cannot add a missing entry, so CurrentValues has to hold
  // each name that DescribeNode lists.
  for (KParameterDescription& p : parameters) p.defaultValue = current[p.name];
  return parameters;
}

// Describes the node afresh on each call, so it sees the latest edit. An unknown name gives null.
Value Stored(KAbstractTextureNode& node, const std::string& name) {
  for (const auto& p : CurrentParameters(node))
    if (p.name == name) return p.defaultValue;
  return nullptr;
}

// Nine significant digits are enough to identify any float. The stream's default of six would lose
// digits, and the text route could then store another number than the setter route.
std::string Text(double v) {
  std::ostringstream text;
  text.precision(9);
  text << v;
  return text.str();
}

// Every ranged number of every kind: --set of a value beyond each bound and one inside stores what
// the kind's own setter stores for that number (some setters also keep a pair of parameters in
// order), and that lies within the declared range.
TEST(GraphEdits, SetGoesThroughTheKindsSetterClampingForEveryRangedParameter) {
  // Two separate graphs take the same edits in the same order, one through assignment text and one
  // through SetParameter. They must stay in step because a setter may adjust a second parameter,
  // which affects later comparisons.
  EveryKind byText, bySetter;
  int checked = 0;
  for (std::size_t n = 0; n < byText.nodes.size(); ++n) {
    KAbstractTextureNode& node = *byText.nodes[n];
    for (const KParameterDescription& p : CurrentParameters(node)) {
      if ((p.type != "float" && p.type != "int" && p.type != "vector2") || (!p.min && !p.max)) continue;
      SCOPED_TRACE(std::string(node.ClassName()) + "." + p.name);
      // With both bounds this is the middle, so 0 to 1 gives 0.5. With one bound it is a step of 1
      // inward from it, so a minimum of 0 alone gives 1.
      double inside = p.min && p.max ? (*p.min + *p.max) / 2 : p.min ? *p.min + 1 : *p.max - 1;
      // An int does not accept a fraction: a range of 1 to 4 gives 2.5, which becomes 2.
      if (p.type == "int") inside = std::floor(inside);
      std::vector<double> values = {inside};
      if (p.max) values.push_back(*p.max + 100);
      if (p.min) values.push_back(*p.min - 100);
      for (const double v : values) {
        const bool vector = p.type == "vector2";
        // The assignment reads guid.name=value. A vector2 gets the same number twice, as in
        // "0.5,0.5".
        ApplyAssignments(byText.graph, {ParseAssignment(node.GUID().ToString() + "." + p.name + "=" +
                                                        (vector ? Text(v) + "," + Text(v) : Text(v)))});
        const Value number = p.type == "int" ? Value(static_cast<long long>(v)) : Value(v);
        SetParameter(*bySetter.nodes[n], p.name, vector ? Value{{"x", number}, {"y", number}} : number);
        const Value stored = Stored(node, p.name);
        EXPECT_EQ(stored, Stored(*bySetter.nodes[n], p.name)) << v;
        // For a vector the range check looks at x. The comparison above already covers the whole
        // value, y included.
        const double x = vector ? stored["x"].get<double>() : stored.get<double>();
        // Bounds and values are floats or ints, whatever JSON carries them as.
        EXPECT_GE(static_cast<float>(x), static_cast<float>(p.min.value_or(-1e30))) << v;
        EXPECT_LE(static_cast<float>(x), static_cast<float>(p.max.value_or(1e30))) << v;
      }
      ++checked;
    }
  }
  // Guards against a filter that skips everything, which would let the test pass without checking
  // a single parameter.
  EXPECT_GT(checked, 0);
}

TEST(GraphEdits, ValuesAreReadByTheParametersType) {
  // The descriptions carry no bounds, so these cases show parsing alone and no clamping.
  const auto described = [](const char* type, std::vector<KEnumMemberDescription> members = {}) {
    KParameterDescription p;
    p.name = "p";
    p.type = type;
    p.members = std::move(members);
    return p;
  };
  const auto usage = described("enum", {{"None", 0},
                                        {"Albedo", 1},
                                        {"Height", 2},
                                        {"Normal", 3},
                                        {"Roughness", 4},
                                        {"Metallic", 5},
                                        {"AmbientOcclusion", 6},
                                        {"Emission", 7},
                                        {"Opacity", 8}});
  // The hex colour divides each byte by 255: 33 is 51, giving 0.2, and cc is 204, giving 0.8. A
  // colour of three numbers gets an alpha of 1. Strings keep their spaces, and enumeration members
  // match whatever their case.
  const std::vector<std::tuple<KParameterDescription, const char*, Value>> good = {
      {described("float"), "0.25", 0.25},
      {described("float"), "-3e2", -300.0},
      {described("int"), "+7", 7},
      {described("bool"), "yes", true},
      {described("bool"), "OFF", false},
      {described("string"), " kept as typed ", " kept as typed "},
      {described("string"), "{output}", "{output}"},
      {described("color"), "1,0.5,0", {{"r", 1.0}, {"g", 0.5}, {"b", 0.0}, {"a", 1.0}}},
      {described("color"), "#336699cc", {{"r", 0.2}, {"g", 0.4}, {"b", 0.6}, {"a", 0.8}}},
      {described("vector2"), "2, -1", {{"x", 2.0}, {"y", -1.0}}},
      {described("rect"), "0,0,1,2", {{"x", 0.0}, {"y", 0.0}, {"width", 1.0}, {"height", 2.0}}},
      {usage, "height", 2},
      {usage, "3", 3},
      {described("curve"), R"({"keys":[]})", {{"keys", Value::array()}}},
  };
  for (const auto& [p, text, value] : good)
    EXPECT_EQ(ParseParameterText(p, text), value) << p.type << " " << text;
  // 1e39 exceeds a float and 99999999999 an int. The enumeration takes numbers too, but just those
  // of a member, so 9 is refused although 3 is accepted above.
  const std::vector<std::pair<KParameterDescription, const char*>> bad = {
      {described("float"), "fast"},
      {described("float"), "1e39"},
      {described("float"), "nan"},
      {described("int"), "1.5"},
      {described("int"), "99999999999"},
      {described("bool"), "maybe"},
      {described("color"), "1,0"},
      {described("color"), "#12345"},
      {described("color"), "#gg0000"},
      {described("vector2"), "1"},
      {usage, "diffuse"},
      {usage, "9"},
      {described("curve"), "{"},
      {described("gradient"), "smooth"},
  };
  for (const auto& [p, text] : bad)
    EXPECT_THROW(ParseParameterText(p, text), Engine::FormatException) << text;
}

TEST(GraphEdits, SeedsAreOffsetWithinTheirRange) {
  KParameterDescription seed;
  seed.type = "int";
  // The name has to end in "seed", in either case of the S, and the type has to be int.
  for (const char* name : {"seed", "positionSeed", "rotationseed"}) {
    seed.name = name;
    EXPECT_TRUE(IsSeedParameter(seed)) << name;
  }
  for (const char* name : {"seeds", "seeding", "scale"}) {
    seed.name = name;
    EXPECT_FALSE(IsSeedParameter(seed)) << name;
  }
  seed.name = "seed";
  seed.type = "float";
  EXPECT_FALSE(IsSeedParameter(seed));

  EveryKind every;
  std::vector<std::pair<std::shared_ptr<KAbstractTextureNode>, KParameterDescription>> seeds;
  // Keeps each description with the value from before the offset, which the checks below count
  // from.
  for (const auto& node : every.nodes)
    for (const auto& p : CurrentParameters(*node))
      if (IsSeedParameter(p)) seeds.emplace_back(node, p);
  if (seeds.empty()) GTEST_SKIP() << "no kind has a seed parameter yet";
  OffsetSeeds(every.graph, 3);
  for (const auto& [node, before] : seeds)
    EXPECT_EQ(Stored(*node, before.name), before.defaultValue.get<long long>() + 3) << node->ClassName();
  // An offset that passes the top of the range comes round to its bottom, never to the bound.
  OffsetSeeds(every.graph, std::numeric_limits<int>::max());
  for (const auto& [node, before] : seeds) {
    const long long value = Stored(*node, before.name).get<long long>();
    EXPECT_GE(value, before.min.value_or(std::numeric_limits<int>::min()));
    // A clamped value would rest exactly on the upper bound, so this check is what tells coming
    // round from clamping.
    EXPECT_NE(value, before.max.value_or(std::numeric_limits<int>::max()));
  }
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli
