/*
 * Feeds an output node from a one-value fill, saves the result as PNG, TGA and EXR, and reads the
 * files back to check their channel count and one pixel. In the table the input decides the
 * channels, one for gray and four for colour, while the usage decides whether an EXR gets linear
 * light. Every case runs at both graph precisions, in a new graph and directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NodeTestSupport.h"
#include "engine/Object.h"
#include "nodes/outputs/KOutputNode.h"

namespace KilnTest {
namespace {

float SrgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

// What an artist's tools read from a saved output: a map of one value is one gray channel, and an
// EXR of colour holds linear light while one of data holds the graph's numbers.
TEST(OutputFileLayout, GrayInputsWriteOneChannelAndColourUsagesReachExrAsLinearLight) {
  struct Case {
    const char* what;
    bool grayInput;
    KTextureUsage usage;
    int channels;
    bool linearExr;
  };
  const Case cases[] = {
      {"albedo", false, KTextureUsage::Albedo, 4, true},
      {"emission", false, KTextureUsage::Emission, 4, true},
      {"normal", false, KTextureUsage::Normal, 4, false},
      {"unnamed colour", false, KTextureUsage::None, 4, false},
      {"height", true, KTextureUsage::Height, 1, false},
      {"roughness", true, KTextureUsage::Roughness, 1, false},
      {"metallic", true, KTextureUsage::Metallic, 1, false},
      {"occlusion", true, KTextureUsage::AmbientOcclusion, 1, false},
      {"opacity", true, KTextureUsage::Opacity, 1, false},
      {"height from a colour input", false, KTextureUsage::Height, 4, false},
  };
  const float gray = 0.4f;
  for (const bool high : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (high ? " high" : " normal"));
      auto graph = MakeGraph(high);
      auto output = Add<KOutputNode>(*graph);
      output->SetUsage(KTextureUsageParameter{c.usage});
      if (c.grayInput) {
        auto fill = GrayFill(*graph, gray);
        Link(*graph, *fill, *fill->outputSlot, *output, *output->inputSlot);
      } else {
        auto solid = SolidColor(*graph);
        Link(*graph, *solid, *solid->outputSlot, *output, *output->inputSlot);
      }
      graph->Execute();
      const auto context = KGraphContext::Create(*graph);
      EXPECT_EQ(output->IsGray(context), c.grayInput);

      TempDir dir;
      for (const KImageExtension ext : {KImageExtension::PNG, KImageExtension::TGA, KImageExtension::EXR}) {
        ASSERT_TRUE(output->SaveToImage(context, dir / "out", ext));
        // Looked up by the number behind the extension, so PNG, EXR and TGA must be 0, 2 and 3;
        // the empty entry belongs to a value the loop does not visit.
        const char* name[] = {"out.png", "", "out.exr", "out.tga"};
        const FileImage image = ReadFile(dir / name[static_cast<int>(ext)]);
        ASSERT_EQ(image.header.nchannels, c.channels) << name[static_cast<int>(ext)];
        const float stored = c.grayInput ? gray : kColor.r;
        const float expected = ext == KImageExtension::EXR && c.linearExr ? SrgbToLinear(stored) : stored;
        // Half an 8-bit step, 0.5 / 255, allows for the rounding in PNG and TGA.
        EXPECT_NEAR(image.At(3, 1, 0), expected, 1e-3f + 0.5f / 255) << name[static_cast<int>(ext)];
        if (c.channels == 4) EXPECT_NEAR(image.At(3, 1, 3), kColor.a, 1e-3f + 0.5f / 255);
      }
      graph.reset();
      Engine::EndOfFrame();
    }
}

}  // namespace
}  // namespace KilnTest
