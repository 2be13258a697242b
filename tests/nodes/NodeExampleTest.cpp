/*
 * Builds KNodeExample objects for a blend node and a texture loader, then checks the node each one
 * holds, the values it reports as set and the samples named for its inputs.
 */
#include <gtest/gtest.h>

#include "graph/KTypeRegistry.h"
#include "nodes/KNodeExample.h"
#include "nodes/blend/KBlendNode.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace {

using namespace Quorvel::Kiln;
using Value = Engine::Json::Value;

// The documentation picture shows the rows' example values; the golden pictures keep a new node's.
TEST(NodeExampleTest, ExampleValuesGoThroughTheSetterOnlyWhenAskedFor) {
  const KNodeExample defaults(KNodeKind::Of<KBlendNode>(), 8);
  // The cast is unchecked, so its type must match the kind passed to the constructor above.
  const auto& plain = static_cast<const KBlendNode&>(*defaults.node);
  EXPECT_EQ(plain.ColorBlendMode().value, KBlendNode::KBlendMode::Normal);
  EXPECT_EQ(plain.Opacity().value, 1.0f);
  EXPECT_EQ(defaults.setValues, Value::object());

  const KNodeExample examples(KNodeKind::Of<KBlendNode>(), 8, false, KExampleValues::Examples);
  const auto& shown = static_cast<const KBlendNode&>(*examples.node);
  EXPECT_EQ(shown.ColorBlendMode().value, KBlendNode::KBlendMode::Overlay);
  EXPECT_EQ(shown.Opacity().value, 0.75f);
  // Checked on the node alone: setValues below has no key for the alpha mode.
  EXPECT_EQ(shown.AlphaBlendMode().value, KBlendNode::KAlphaBlendMode::One);
  // The blend mode is recorded as its number, and 0.75 has an exact binary form, so exact equality
  // holds.
  EXPECT_EQ(examples.setValues, Value::parse(R"({"colorBlendMode": 6, "opacity": 0.75})"));
}

TEST(NodeExampleTest, NamesTheSampleEachInputReadsAndWhatALoaderLoads) {
  const KNodeExample blend(KNodeKind::Of<KBlendNode>(), 8);
  // Vector equality also fixes the count and order: colors first, then the mask twice.
  EXPECT_EQ(blend.inputSamples, (std::vector<std::string>{std::string(KNodeExample::kColorsSample),
                                                          std::string(KNodeExample::kMaskSample),
                                                          std::string(KNodeExample::kMaskSample)}));
  const KNodeExample load(KNodeKind::Of<KLoadTextureNode>(), 8);
  EXPECT_TRUE(load.inputSamples.empty());
  // With no inputs to feed, the loader gets its sample through filePath, even though example
  // values were not requested.
  EXPECT_EQ(load.setValues, Value({{"filePath", KNodeExample::kColorsSample}}));
}

}  // namespace
