/*
 * Parses small shader texts with ShaderSource::Parse and checks the result: properties, keywords,
 * render state, includes and the stage texts StageText builds for a pass and a set of keywords. It
 * works on strings alone, so generated GLSL is checked by searching for the pieces that matter,
 * not by compiling it. Include files come from a callback, here TestInclude with its fixed table;
 * without one, Parse still finds KilnInput.glsl. Malformed texts must throw an Exception whose
 * message gives the place of the mistake, so line numbers are part of what is tested.
 */
#include <gtest/gtest.h>

#include <map>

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
  // _Mask names no default texture, and white is what it then gets.
  EXPECT_EQ(source.properties[1].texture, DefaultTexture::White);
  // A float property keeps its number in x of the same vector that holds a colour.
  EXPECT_EQ(source.FindProperty("_Opacity")->value.x, 0.5f);
  EXPECT_EQ(source.FindProperty("_Tint")->value, Vector4(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(source.keywords, (std::vector<std::string>{"RRR", "GRAY_MASK"}));
  // Uniforms are gathered from declarations in the code, so _Mask, _Opacity and _Tint, which are
  // only properties, are absent.
  EXPECT_EQ(source.uniforms, std::vector<std::string>{"_MainTex"});
  // The text has no #vertex section, so the standard vertex stage is used.
  EXPECT_TRUE(source.StandardVertex());

  ASSERT_EQ(source.passes.size(), 2u);
  const auto& copy = source.passes[0];
  EXPECT_EQ(copy.name, "Copy");
  EXPECT_FALSE(copy.state.blend);
  EXPECT_EQ(copy.state.cull.constant, 2) << "state before the first pass is every pass's default";
  const auto& blend = source.passes[1].state;
  // Each state value is either a constant or the name of a property in brackets. The factors
  // before the comma are for colour, those after it for alpha: SrcAlpha is 5 and OneMinusSrcAlpha
  // is 10. #blendop follows the same order, so Max, 4, goes to alpha.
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
  // rfind with position 0 returns 0 only if the text starts with the string. #version has to come
  // before everything else in GLSL, so finding it somewhere is not enough.
  EXPECT_EQ(fragment.rfind("#version 330 core\n", 0), 0u);
  EXPECT_NE(fragment.find("#define KILN_PASS 0\n"), std::string::npos);
  EXPECT_NE(fragment.find("#define RRR 1\n"), std::string::npos);
  EXPECT_NE(fragment.find("in vec2 v_uv;"), std::string::npos);
  EXPECT_NE(fragment.find("#line 3 0\nvoid main() {}"), std::string::npos);
  EXPECT_NE(source.StageText(false, 0, {}).find("gl_Position"), std::string::npos);
  // The last argument selects the GLSL ES dialect.
  EXPECT_EQ(source.StageText(true, 0, {}, true).rfind("#version 300 es\n", 0), 0u);
}

TEST(ShaderSourceTest, InCodeAKeywordIsOneWhenEnabledAndZeroWhenNot) {
  const auto source =
      ShaderSource::Parse("Test/Keywords", "#keywords RRR MASK_RRR\n#fragment\nvoid main() {}\n");
  // Only MASK_RRR is enabled. It becomes a macro, while RRR becomes a constant 0: code such as
  // `RRR + 1` compiles in both variants, and #ifdef still tells them apart.
  const std::string fragment = source.StageText(true, 0, {"MASK_RRR"});
  EXPECT_NE(fragment.find("#define MASK_RRR 1\n"), std::string::npos);
  EXPECT_NE(fragment.find("const int RRR = 0;\n"), std::string::npos);
  // MASK_RRR ends in RRR, so the search includes the word before the name; "#define MASK_RRR 1"
  // doesn't match it.
  EXPECT_EQ(fragment.find("#define RRR"), std::string::npos) << "#ifdef RRR must stay false";
  EXPECT_EQ(fragment.find("const int MASK_RRR"), std::string::npos);
}

TEST(ShaderSourceTest, TheSamplersReadInPlaceAreThoseTheCodePassesToTheHelper) {
  // The first case passes _B twice, once with spaces around it, and expects it listed once. Plain
  // texture reads don't count, nor do calls inside either kind of comment.
  const struct {
    const char* code;
    std::vector<std::string> inPlace;
  } cases[] = {
      {"void main() { fragColor = KilnReadInputInPlace(_B, v_uv, 0) + KilnReadInputInPlace( _B , v_uv, 0); }",
       {"_B"}},
      {"void main() { fragColor = texture(_A, v_uv) + texture(_B, v_uv); }", {}},
      {"// KilnReadInputInPlace(_A, v_uv, 0)\n/* KilnReadInputInPlace(_B, v_uv, 0) */ void main() {}", {}},
      // Through a name that is no sampler of the file, any of them may be read.
      {"vec4 Read(sampler2D t) { return KilnReadInputInPlace(t, v_uv, 0); }\n"
       "void main() { fragColor = Read(_A); }",
       {"_A", "_B"}},
  };
  for (const auto& c : cases) {
    // _B is declared with a precision qualifier, which must not hide it from the search for
    // samplers.
    const std::string text = std::string("#include \"KilnInput.glsl\"\nuniform sampler2D _A;\n") +
                             "uniform highp sampler2D _B;\nout vec4 fragColor;\n#fragment\n" + c.code + "\n";
    EXPECT_EQ(ShaderSource::Parse("Test/InPlace", text).inPlaceSamplers, c.inPlace) << c.code;
  }
}

/// Include files of the tests below, by name.
std::optional<std::string> TestInclude(std::string_view name) {
  // std::less<> lets find take the string_view directly, without building a string for the lookup.
  static const std::map<std::string, std::string, std::less<>> files = {
      {"A.glsl", "float a() { return 1.0; }\n"},
      {"B.glsl", "// B uses A.\n#include \"A.glsl\"\nfloat b() { return a(); }\n"},
      {"Cycle1.glsl", "#include \"Cycle2.glsl\"\n"},
      {"Cycle2.glsl", "\n#include \"Cycle1.glsl\"\n"},
      {"Self.glsl", "#include \"Self.glsl\"\n"},
      {"Missing.glsl", "float m;\n#include \"Nowhere.glsl\"\n"},
      {"Property.glsl", "#property float _X 1\n"},
  };
  const auto it = files.find(name);
  // An empty optional tells the parser that there is no such file, which it reports at the
  // #include line.
  return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
}

TEST(ShaderSourceTest, IncludedCodeIsPastedWithTheLinesOfItsOwnFile) {
  const auto source = ShaderSource::Parse("Test/Include", R"(#include "B.glsl"
uniform float _Shared;
#fragment
#include "A.glsl"
out vec4 c;
void main() {}
)",
                                          TestInclude);
  // A.glsl is reached first through B.glsl and then directly, but is listed once. The order is
  // that of first reach, and a file's place in it plus one is its source string number, since 0 is
  // the shader file.
  EXPECT_EQ(source.includes, (std::vector<std::string>{"B.glsl", "A.glsl"}));
  EXPECT_EQ(
      source.SourceStringLegend(),
      "Source string 0 is the shader file, 1 is include file \"B.glsl\", 2 is include file \"A.glsl\".");
  // Each file's lines carry its own source string, and its lines resume after an include.
  for (const char* expected : {"#line 1 1\n// B uses A.\n", "#line 1 2\nfloat a()", "#line 3 1\nfloat b()",
                               "#line 2 0\nuniform float _Shared;"})
    EXPECT_NE(source.common.find(expected), std::string::npos) << expected << " in\n" << source.common;
  EXPECT_NE(source.fragment.find("#line 5 0\nout vec4 c;"), std::string::npos) << source.fragment;
  EXPECT_EQ(source.uniforms, std::vector<std::string>{"_Shared"});
  // Without includes there is only one source string, and so nothing to explain.
  EXPECT_EQ(ShaderSource::Parse("Test/Plain", "#fragment\n").SourceStringLegend(), "");
}

TEST(ShaderSourceTest, BadIncludesNameTheFileAndLineOfTheInclude) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"#fragment\n#include \"Nowhere.glsl\"\n",
       "Shader \"Test/Bad\" line 2: no include file \"Nowhere.glsl\"."},
      {"#include \"Missing.glsl\"\n#fragment\n",
       "Shader \"Test/Bad\" include \"Missing.glsl\" line 2: no include file \"Nowhere.glsl\"."},
      {"#include \"Cycle1.glsl\"\n#fragment\n",
       "include \"Cycle2.glsl\" line 2: include cycle: \"Cycle1.glsl\" includes \"Cycle2.glsl\" includes "
       "\"Cycle1.glsl\"."},
      {"#include \"Self.glsl\"\n#fragment\n",
       "include \"Self.glsl\" line 1: include cycle: \"Self.glsl\" includes"},
      {"#include \"Property.glsl\"\n#fragment\n",
       "include \"Property.glsl\" line 1: an include file holds only code; #property belongs in the shader "
       "file."},
      {"#include <A.glsl>\n#fragment\n", "line 1: #include takes a file name in double quotes"},
      {"#include \"A.glsl\n#fragment\n", "line 1: #include takes a file name in double quotes"},
      {"#include \"../A.glsl\"\n#fragment\n",
       "line 1: #include names a file of shaders/include/ without a folder"},
      {"#include \"A.glsl\" again\n#fragment\n", "line 1: unexpected 'again' after #include"},
      {"#fragment\n#pass\n#include \"A.glsl\"\n", "line 3: #include must come before the first #pass"},
      // After an include, lines count in the shader file again.
      {"#include \"B.glsl\"\n#fragment\n#blend One\n", "Shader \"Test/Bad\" line 3: #blend takes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ShaderSource::Parse("Test/Bad", c.text, TestInclude);
      // Reached only when Parse accepts the text. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "parsed";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(ShaderSourceTest, APerPixelFileGetsAFragmentStageApplyingItsBodyToItsInputsReadInPlace) {
  // #pixel lists the inputs in the order of KilnPixel's parameters. A keyword after a colon is
  // passed on to the read of that input, so _A gets RRR; _B has none and gets 0. RRR can stand as
  // an argument since it is a number whether enabled or not.
  const ShaderSource source = ShaderSource::Parse("Test/Pixel", R"(#include "KilnInput.glsl"
#keywords RRR
#pixel _A:RRR _B
uniform sampler2D _A;
uniform sampler2D _B;
vec4 KilnPixel(vec4 a, vec4 b) { return a * b.r; }
)");
  EXPECT_NE(source.fragment.find("fragColor = KilnPixel(KilnReadInputInPlace(_A, v_uv, RRR), "
                                 "KilnReadInputInPlace(_B, v_uv, 0));"),
            std::string::npos)
      << source.fragment;
  // The generated reads count like handwritten ones, so both inputs are listed.
  EXPECT_EQ(source.inPlaceSamplers, (std::vector<std::string>{"_A", "_B"}));
  // The per-pixel body is kept apart from the files it includes: they are recorded by name, and
  // pixelBody holds only the shader's own code.
  EXPECT_EQ(source.pixelIncludes, std::vector<std::string>{"KilnInput.glsl"});
  EXPECT_EQ(source.pixelBody.find("KilnWidenGray"), std::string::npos) << "the include is not pasted in";
  EXPECT_NE(source.pixelBody.find("vec4 KilnPixel(vec4 a, vec4 b)"), std::string::npos);
  // A file without a #pixel line has no per-pixel body, even when it has a fragment stage.
  EXPECT_TRUE(ShaderSource::Parse("Test/Plain", "#fragment\nvoid main() {}\n").pixelBody.empty());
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
      {"#pixel\n", "line 1: #pixel names the samplers its body reads"},
      {"#pixel _A\n#pixel _B\n", "line 2: a file has one #pixel line"},
      {"#pixel 2A\n", "line 1: '2A' is not a sampler name"},
      {"#pixel _A:3k\n", "line 1: '3k' is not a keyword name"},
      {"#pixel _A\n#fragment\nvoid main() {}\n", "a #pixel file keeps all its code in the shared section"},
      {"#keywords RRR\n#pixel _A:RRR\nvec4 KilnPixel(vec4 c) { return RRR == 1 ? c : -c; }\n",
       "the per-pixel body reads keyword RRR, which #pixel applies to its input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ShaderSource::Parse("Test/Bad", c.text);
      ADD_FAILURE() << "parsed";
    } catch (const Exception& e) {
      // Only the expected part has to occur, and the full message is printed when it doesn't.
      // Exceptions of other types are not caught here and fail the test.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace Engine
