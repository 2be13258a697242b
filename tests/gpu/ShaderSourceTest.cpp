#include <gtest/gtest.h>

#include "engine/Exceptions.h"
#include "engine/gpu/ShaderSource.h"

namespace Engine {
namespace {

TEST(ShaderSourceTest, ReadsPropertiesKeywordsPassesAndTheirRenderState) {
  const auto source = ShaderSource::Parse("Test/Parse", R"(
#property texture _MainTex black
#property texture _Mask
#property float _Opacity 0.5
#property color _Tint 1 0.5 0.25 1
#keywords RRR GRAY_MASK
#cull back
uniform sampler2D _MainTex;
out vec4 fragColor;
#fragment
void main() { fragColor = texture(_MainTex, v_uv); }
#pass Copy
#blend off
#pass Blend
#blend [_SrcColor] [_DstColor], SrcAlpha OneMinusSrcAlpha
#blendop [_ColorOps] Max
#ztest LEqual
#zwrite on
)");
  ASSERT_EQ(source.properties.size(), 4u);
  EXPECT_EQ(source.properties[0].texture, DefaultTexture::Black);
  EXPECT_EQ(source.properties[1].texture, DefaultTexture::White);
  EXPECT_EQ(source.FindProperty("_Opacity")->value.x, 0.5f);
  EXPECT_EQ(source.FindProperty("_Tint")->value, Vector4(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(source.keywords, (std::vector<std::string>{"RRR", "GRAY_MASK"}));
  EXPECT_EQ(source.uniforms, std::vector<std::string>{"_MainTex"});
  EXPECT_TRUE(source.StandardVertex());

  ASSERT_EQ(source.passes.size(), 2u);
  const auto& copy = source.passes[0];
  EXPECT_EQ(copy.name, "Copy");
  EXPECT_FALSE(copy.state.blend);
  EXPECT_EQ(copy.state.cull.constant, 2) << "state before the first pass is every pass's default";
  const auto& blend = source.passes[1].state;
  EXPECT_TRUE(blend.blend);
  EXPECT_EQ(blend.srcColor.property, "_SrcColor");
  EXPECT_EQ(blend.dstColor.property, "_DstColor");
  EXPECT_EQ(blend.srcAlpha.constant, 5);
  EXPECT_EQ(blend.dstAlpha.constant, 10);
  EXPECT_EQ(blend.colorOp.property, "_ColorOps");
  EXPECT_EQ(blend.alphaOp.constant, 4);
  EXPECT_EQ(blend.zTest, static_cast<int>(CompareFunction::LessEqual));
  EXPECT_TRUE(blend.zWrite);
}

TEST(ShaderSourceTest, AFileWithoutPassesHasOneAndStagesCarryTheirDefinesAndLines) {
  const auto source = ShaderSource::Parse("Test/One", "out vec4 fragColor;\n#fragment\nvoid main() {}\n");
  ASSERT_EQ(source.passes.size(), 1u);
  const std::string fragment = source.StageText(true, 0, {"RRR"});
  EXPECT_EQ(fragment.rfind("#version 330 core\n", 0), 0u);
  EXPECT_NE(fragment.find("#define KILN_PASS 0\n"), std::string::npos);
  EXPECT_NE(fragment.find("#define RRR 1\n"), std::string::npos);
  EXPECT_NE(fragment.find("in vec2 v_uv;"), std::string::npos);
  EXPECT_NE(fragment.find("#line 3\nvoid main() {}"), std::string::npos);
  EXPECT_NE(source.StageText(false, 0, {}).find("gl_Position"), std::string::npos);
  EXPECT_EQ(source.StageText(true, 0, {}, true).rfind("#version 300 es\n", 0), 0u);
}

TEST(ShaderSourceTest, MalformedFilesNameTheShaderAndTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"out vec4 c;\n", "Shader \"Test/Bad\" line 2: the file has no #fragment section."},
      {"#version 330\n#fragment\n", "line 1: files never write #version"},
      {"#fragment\n#blend One\n", "line 2: #blend takes off, two factors or four factors"},
      {"#fragment\n#blend One Sideways\n", "line 2: unknown blend factor 'Sideways'"},
      {"#fragment\n#blendop Add Add Add\n", "line 2: #blendop takes one or two operations"},
      {"#fragment\n#cull [1x]\n", "line 2: '1x' is not a property name"},
      {"#property texture _T purple\n#fragment\n", "line 1: unknown default texture 'purple'"},
      {"#property float _F one\n#fragment\n", "line 1: 'one' is not a number"},
      {"#property sampler _S\n#fragment\n", "line 1: unknown property type 'sampler'"},
      {"#fragment\n#pass\nvoid main() {}\n",
       "line 3: only render-state directives may follow the first #pass"},
      {"#fragment\n#pass\n#vertex\n", "line 3: code sections must come before the first #pass"},
      {"#keywords RRR 2X\n#fragment\n", "line 1: '2X' is not a keyword name"},
      {"#fragment\n#zwrite maybe\n", "line 2: #zwrite takes on or off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ShaderSource::Parse("Test/Bad", c.text);
      ADD_FAILURE() << "parsed";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace Engine
