/*
 * Runs the static Engine::Resources lookups against real files in a fresh temporary folder. The
 * fixture lays out pictures, links and a non-picture, then registers a host root and a graph file;
 * tests add files as needed, ask by path and compare what comes back. A captured log often carries
 * half of the check: a path that names nothing stays silent, while a file that is found but cannot
 * be used leaves one error naming it. Roots, graph folder and loaded objects outlive a test, so
 * teardown has to undo them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Support.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"

namespace {

namespace fs = std::filesystem;
using Engine::PixelDepth;
using Engine::RenderTexture;
using Engine::Resources;
using Engine::Texture2D;
using Engine::TextureFormat;

/// host/ is a root the host names; game/graph.json has its resources folder game/Resources/;
/// outside/ is under no root.
class ResourcesTest : public ::testing::Test {
 protected:
  // No graph.json is written, so the graph's resources folder has to follow from the path alone.
  // The tests capture the log after this setup, so nothing logged here counts against them.
  void SetUp() override {
    for (const char* folder :
         {"host/Textures", "game/Resources/Textures", "game/Resources/Targets", "outside"})
      fs::create_directories(dir_ / folder);
    WritePng("game/Resources/Textures/bricks.png", 0.25f);
    // The upper-case extension checks that a path without an extension still finds the file.
    WritePng("game/Resources/Textures/stone.PNG", 0.5f);
    WritePng("game/Resources/Textures/both.png", 0.5f);
    // Shares its stem with game/Resources/Textures/both.png but not its extension, so the name
    // that comes back tells which root answered.
    WritePng("host/Textures/both.jpg", 1.0f);
    WritePng("outside/secret.png", 1.0f);
    // Has a picture's extension but no picture in it: the lookup finds it and decoding then fails,
    // which is the case that must log an error.
    Engine::File::WriteAllText(dir_ / "game/Resources/Textures/notes.png", "not a picture");
    // Two links lead out of the root, one as a file and one as a folder; alias.png below leads to
    // a file within it. The tests expect the first two to be refused and the last to work.
    fs::create_symlink(dir_ / "outside/secret.png", dir_ / "game/Resources/Textures/out.png");
    fs::create_symlink(dir_ / "outside", dir_ / "game/Resources/Linked");
    fs::create_symlink(dir_ / "game/Resources/Textures/bricks.png",
                       dir_ / "game/Resources/Textures/alias.png");
    Resources::AddRoot(dir_ / "host");
    Resources::SetGraphFile(dir_ / "game/graph.json");
  }
  // ClearRoots leaves the graph folder in place, so that needs its own call. The files still exist
  // at this point, because dir_ is removed later, when the fixture is destroyed.
  void TearDown() override {
    Resources::UnloadAll();
    Resources::ClearRoots();
    Resources::ClearGraphFile();
  }

  // Writes a 2 by 2 picture with one channel, hence four samples. At 8 bits a gray of 0.25 is
  // stored as 64 / 255, about 0.251, so readers need a small tolerance.
  void WritePng(const std::string& file, float gray) {
    KilnTest::WriteFile(dir_ / file, 2, 2, 1, OIIO::TypeDesc::UINT8, std::vector<float>(4, gray));
  }
  void Write(const std::string& file, const std::string& text) {
    Engine::File::WriteAllText(dir_ / file, text);
  }
  // Gives the found file relative to the temporary folder, or "" when there is none. fs::relative
  // resolves links on both sides, so alias.png is reported as bricks.png, and a link that escaped
  // would show up as outside/secret.png.
  std::string Found(std::string_view path) {
    const auto file = Resources::Find(path, Resources::ImageExtensions());
    return file ? fs::relative(*file, fs::canonical(dir_.Path())).string() : "";
  }

  KilnTest::TempDir dir_;
};

// The same stem exists under two roots, so the answer changes from host to game once the host's
// root is cleared.
TEST_F(ResourcesTest, RootsAreSearchedHostFirstThenGraphFolderThenBuiltIn) {
  const std::vector<fs::path> roots{dir_ / "host", dir_ / "game/Resources", KILN_BUILTIN_RESOURCES};
  EXPECT_EQ(Resources::Roots(), roots);
  EXPECT_EQ(Found("Textures/both"), "host/Textures/both.jpg");
  Resources::ClearRoots();
  EXPECT_EQ(Found("Textures/both"), "game/Resources/Textures/both.png");
}

// A leading "Resources/", "./" and doubled slashes make no difference. The stem must match in full
// and in case, so "brick" and "Bricks" find nothing, and neither does a folder.
TEST_F(ResourcesTest, StoredAndPlainPathsWithOrWithoutExtensionNameTheSameFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"Resources/Textures/bricks", "game/Resources/Textures/bricks.png"},
      {"Textures/bricks", "game/Resources/Textures/bricks.png"},
      {"Textures/bricks.png", "game/Resources/Textures/bricks.png"},
      {"./Textures//bricks", "game/Resources/Textures/bricks.png"},
      {"Textures/stone", "game/Resources/Textures/stone.PNG"},
      {"Textures/alias", "game/Resources/Textures/bricks.png"},  // a link that stays inside
      {"Textures/Bricks", ""},
      {"Textures/brick", ""},
      {"Textures", ""},
  };
  for (const auto& [path, file] : cases) EXPECT_EQ(Found(path), file) << path;
}

// The dotted paths would reach the real outside/secret.png if followed: "../outside/secret.png"
// from host, the other two from game/Resources once a leading "Resources/" is dropped. An empty
// result therefore means refusal, not a missing file.
TEST_F(ResourcesTest, PathsThatLeaveTheirRootLoadNothing) {
  Engine::LogCapture log;
  using namespace std::string_view_literals;
  // The sv literals keep their full length. As a plain C string the last path would end at its
  // zero byte and be tested as "Textures/".
  for (std::string_view path :
       {"../outside/secret.png"sv, "/etc/passwd"sv, "Resources/../../outside/secret"sv,
        "Textures/../../../outside/secret"sv, "Textures/out"sv, "Linked/secret"sv, ""sv, "Resources"sv,
        "Textures/\0bricks"sv}) {
    EXPECT_EQ(Found(path), "") << path;
    EXPECT_FALSE(Resources::LoadImage(path, PixelDepth::UInt8)) << path;
    EXPECT_FALSE(Resources::Load<Texture2D>(path)) << path;
  }
  // An absolute path inside a root leaves nothing to chance either.
  EXPECT_EQ(Found((dir_ / "game/Resources/Textures/bricks.png").string()), "");
  // Refused paths are treated like missing ones and log nothing.
  EXPECT_TRUE(log.Entries().empty());
}

// The one-channel file comes back as four floats per pixel, with alpha filled in as 1.
TEST_F(ResourcesTest, ImagesLoadByPathAndUnreadableOnesAsNothing) {
  Engine::LogCapture log;
  const auto image = Resources::LoadImage("Resources/Textures/bricks", PixelDepth::Float32);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2);
  EXPECT_NEAR(image->rgbaF[0], 0.25f, 0.003f);
  EXPECT_EQ(image->rgbaF[3], 1.0f);
  EXPECT_TRUE(log.Entries().empty());

  EXPECT_FALSE(Resources::LoadImage("Textures/missing", PixelDepth::UInt8));
  EXPECT_TRUE(log.Entries().empty());
  // Unlike the missing file above, this one exists, so the failure is reported once and by file
  // name.
  EXPECT_FALSE(Resources::LoadImage("Textures/notes", PixelDepth::UInt8));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("notes.png"), std::string::npos) << log.Errors()[0];
}

TEST_F(ResourcesTest, TexturesLoadFromEveryImageFormatUprightAtTheirOwnDepth) {
  // Top half bright, bottom half dark; green is half of red and blue constant so that swapped
  // channels show. Float formats carry a bright value above 1, 16-bit ones a value 8 bits cannot
  // hold (0.3 is 76.5 / 255).
  struct Case {
    const char* file;
    int channels;
    OIIO::TypeDesc type;
    TextureFormat format;
    float bright;
    // Scaled by the expected value where that exceeds 1, so 0.02 allows 0.05 at 2.5. JPEG is lossy
    // and gets the widest margin. For 16-bit files 0.0001 is tight enough to expose a detour
    // through 8 bits, where 0.3 would be off by about 0.002.
    float tolerance;
  };
  // Stems must stay distinct, since files are loaded without their extension. The sample type
  // decides the expected format, not the extension: scan.tif holds 16 bits and becomes RGBAFloat,
  // scan2.tiff holds 8 and becomes RGBA32.
  const Case cases[] = {
      {"rgba.png", 4, OIIO::TypeDesc::UINT8, TextureFormat::RGBA32, 0.8f, 0.003f},
      {"gray.png", 1, OIIO::TypeDesc::UINT8, TextureFormat::RGBA32, 0.8f, 0.003f},
      {"grayalpha.png", 2, OIIO::TypeDesc::UINT8, TextureFormat::RGBA32, 0.8f, 0.003f},
      {"deep.png", 3, OIIO::TypeDesc::UINT16, TextureFormat::RGBAFloat, 0.3f, 0.0001f},
      {"photo.jpg", 3, OIIO::TypeDesc::UINT8, TextureFormat::RGBA32, 0.8f, 0.08f},
      {"photo2.jpeg", 3, OIIO::TypeDesc::UINT8, TextureFormat::RGBA32, 0.8f, 0.08f},
      {"half.exr", 4, OIIO::TypeDesc::HALF, TextureFormat::RGBAFloat, 2.5f, 0.002f},
      {"full.exr", 3, OIIO::TypeDesc::FLOAT, TextureFormat::RGBAFloat, 2.5f, 0.0001f},
      {"paint.tga", 4, OIIO::TypeDesc::UINT8, TextureFormat::RGBA32, 0.8f, 0.003f},
      {"scan.tif", 3, OIIO::TypeDesc::UINT16, TextureFormat::RGBAFloat, 0.3f, 0.0001f},
      {"scan2.tiff", 4, OIIO::TypeDesc::UINT8, TextureFormat::RGBA32, 0.8f, 0.003f},
      {"old.bmp", 3, OIIO::TypeDesc::UINT8, TextureFormat::RGBA32, 0.8f, 0.003f},
      {"sky.hdr", 3, OIIO::TypeDesc::FLOAT, TextureFormat::RGBAFloat, 2.5f, 0.02f},
  };
  constexpr int kSide = 16;
  constexpr float kDark = 0.2f, kBlue = 0.25f, kAlpha = 0.6f;
  Engine::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<float> samples;
    for (int y = 0; y < kSide; ++y) {
      const float v = y < kSide / 2 ? c.bright : kDark;
      for (int x = 0; x < kSide; ++x) {
        // The first c.channels values are written. With two channels the second is alpha, not
        // green, so it takes kAlpha instead of v / 2.
        const float rgba[] = {v, c.channels == 2 ? kAlpha : v / 2, kBlue, kAlpha};
        samples.insert(samples.end(), rgba, rgba + c.channels);
      }
    }
    KilnTest::WriteFile(dir_ / ("game/Resources/Textures/" + std::string(c.file)), kSide, kSide, c.channels,
                        c.type, samples);
    const std::string stem = fs::path(c.file).stem().string();
    const auto texture = Resources::Load<Texture2D>("Resources/Textures/" + stem);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Format(), c.format);
    EXPECT_EQ(std::pair(texture->Width(), texture->Height()), std::pair(kSide, kSide));
    EXPECT_EQ(texture->Name(), stem);
    const bool gray = c.channels <= 2;
    // Files without an alpha channel must read as opaque. Where alpha is 0.6, colors are still
    // expected unmultiplied: 0.8 stays 0.8 and does not become 0.48.
    const float alpha = c.channels == 2 || c.channels == 4 ? kAlpha : 1.0f;
    // Samples were written top row first, yet row 0 is expected dark: the texture counts rows from
    // the bottom. Both rows lie far from the edge between the halves, where lossy formats blur.
    for (const auto& [y, v] : {std::pair(0, kDark), std::pair(kSide - 1, c.bright)}) {
      const Engine::Color p = texture->GetPixel(3, y);
      SCOPED_TRACE("row " + std::to_string(y));
      EXPECT_NEAR(p.r, v, c.tolerance * std::max(v, 1.0f));
      EXPECT_NEAR(p.g, gray ? v : v / 2, c.tolerance * std::max(v, 1.0f));
      EXPECT_NEAR(p.b, gray ? v : kBlue, c.tolerance * std::max(v, 1.0f));
      EXPECT_NEAR(p.a, alpha, c.tolerance);
    }
  }
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ResourcesTest, ATextureFileLoadsAsOneSharedObjectUntilUnloaded) {
  const auto bricks = Resources::Load<Texture2D>("Textures/bricks");
  ASSERT_TRUE(bricks);
  // Identity is tied to the file, not to the spelling of the path.
  EXPECT_EQ(Resources::Load<Texture2D>("Resources/Textures/bricks.png"), bricks);
  EXPECT_EQ(Resources::Load<Texture2D>("Textures/alias"), bricks);  // a link to the same file
  EXPECT_NE(Resources::Load<Texture2D>("Textures/stone"), bricks);

  // A destroyed texture must not be handed out again; the next load reads the file anew.
  Engine::Object::DestroyImmediate(bricks);
  const auto reread = Resources::Load<Texture2D>("Textures/bricks");
  ASSERT_TRUE(Engine::Object::IsAlive(reread));
  EXPECT_NE(reread, bricks);

  Resources::UnloadAll();
  EXPECT_TRUE(reread->IsDestroyed());
}

// The two depths of one file are separate shared objects. Load gives the deep one, and UnloadAll
// destroys the narrow one too.
TEST_F(ResourcesTest, ADeepTextureReadForAnEightBitReaderIsItsRoundedEightBitForm) {
  KilnTest::WriteFile(dir_ / "game/Resources/Textures/deep.png", 2, 1, 1, OIIO::TypeDesc::UINT16,
                      {0.3f, 0.7f});
  const auto deep = Resources::LoadTexture("Textures/deep", Engine::PixelDepth::Float32);
  const auto narrow = Resources::LoadTexture("Textures/deep", Engine::PixelDepth::UInt8);
  ASSERT_TRUE(deep && narrow);
  EXPECT_EQ(deep, Resources::Load<Texture2D>("Textures/deep"));
  EXPECT_EQ(narrow, Resources::LoadTexture("Textures/deep", Engine::PixelDepth::UInt8));
  EXPECT_EQ(std::pair(deep->Format(), narrow->Format()),
            std::pair(TextureFormat::RGBAFloat, TextureFormat::RGBA32));
  // The expected value comes from the deep pixel, not from 0.3 itself. 0.3 falls between the
  // 16-bit steps 19660 and 19661, which scale to about 76.498 and 76.502 and so round to 76 or 77.
  for (int x : {0, 1})
    EXPECT_EQ(narrow->GetPixel(x, 0).r, std::round(deep->GetPixel(x, 0).r * 255) / 255) << x;
  Resources::UnloadAll();
  EXPECT_TRUE(narrow->IsDestroyed());
}

TEST_F(ResourcesTest, WhatIsNoTextureLoadsAsNothingAndABrokenImageSaysWhy) {
  Write("game/Resources/Textures/readme.txt", "not a picture either");
  Write("game/Resources/Targets/live.rtasset.json", R"({"width": 8, "height": 8, "updatable": true})");
  const std::string good = Engine::File::ReadAllText(dir_ / "game/Resources/Textures/bricks.png");
  // Keeps the first half of a valid picture's bytes, so the file is damaged rather than of another
  // kind.
  Write("game/Resources/Textures/cut.png", good.substr(0, good.size() / 2));
  Engine::LogCapture log;
  for (const char* path : {"Textures/missing", "Textures/readme.txt", "Textures/readme", "Targets/live",
                           "Targets/live.rtasset.json"})
    EXPECT_FALSE(Resources::Load<Texture2D>(path)) << path;
  EXPECT_TRUE(log.Entries().empty());

  for (const char* path : {"Textures/notes", "Textures/cut"}) {
    // Clearing per path lets the count of one error apply to this path alone.
    log.Clear();
    EXPECT_FALSE(Resources::Load<Texture2D>(path)) << path;
    ASSERT_EQ(log.Errors().size(), 1u) << path;
    // The path had no extension, so finding ".png" in the message shows that it names the actual
    // file.
    EXPECT_NE(log.Errors()[0].find(fs::path(path).filename().string() + ".png"), std::string::npos)
        << log.Errors()[0];
  }
}

TEST_F(ResourcesTest, UpdatableRenderTextureAssetsLoadAsOneSharedObject) {
  // Each optional field differs from the default checked further down (ARGBFloat against ARGB32,
  // Repeat against Clamp, Point against Bilinear), so an ignored field would show. Unequal sides
  // reveal a swap.
  Write("game/Resources/Targets/live.rtasset.json",
        R"({"width": 256, "height": 128, "format": 11, "wrapMode": 0, "filterMode": 0, "updatable": true})");
  Write("game/Resources/Targets/defaults.rtasset.json", R"({"width": 8, "height": 4, "updatable": true})");
  Engine::LogCapture log;
  const auto live = Resources::Load<RenderTexture>("Resources/Targets/live");
  ASSERT_TRUE(live);
  EXPECT_EQ(std::tuple(live->Width(), live->Height(), live->Format(), live->WrapMode(), live->FilterMode()),
            std::tuple(256, 128, Engine::RenderTextureFormat::ARGBFloat, Engine::TextureWrapMode::Repeat,
                       Engine::FilterMode::Point));
  EXPECT_EQ(live->Name(), "live");
  EXPECT_EQ(Resources::Load<RenderTexture>("Targets/live.rtasset.json"), live);

  const auto defaults = Resources::Load<RenderTexture>("Targets/defaults");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(std::tuple(defaults->Format(), defaults->WrapMode(), defaults->FilterMode()),
            std::tuple(Engine::RenderTextureFormat::ARGB32, Engine::TextureWrapMode::Clamp,
                       Engine::FilterMode::Bilinear));
  EXPECT_TRUE(log.Entries().empty());

  Resources::UnloadAll();
  EXPECT_TRUE(live->IsDestroyed());
  const auto again = Resources::Load<RenderTexture>("Targets/live");
  ASSERT_TRUE(again);
  EXPECT_NE(again, live);
}

// Leaving out "updatable" counts the same as false: the descriptor is found and refused with an
// error, whereas a path without a descriptor is silent.
TEST_F(ResourcesTest, PlainOrMissingRenderTextureAssetsLoadAsNothing) {
  Write("game/Resources/Targets/plain.rtasset.json", R"({"width": 64, "height": 64})");
  Write("game/Resources/Targets/off.rtasset.json", R"({"width": 64, "height": 64, "updatable": false})");
  Engine::LogCapture log;
  EXPECT_FALSE(Resources::Load<RenderTexture>("Targets/missing"));
  EXPECT_FALSE(Resources::Load<RenderTexture>("Textures/bricks"));  // an image, no descriptor
  EXPECT_TRUE(log.Entries().empty());
  for (const char* path : {"Targets/plain", "Targets/off"}) {
    log.Clear();
    EXPECT_FALSE(Resources::Load<RenderTexture>(path)) << path;
    ASSERT_EQ(log.Errors().size(), 1u) << path;
    EXPECT_NE(log.Errors()[0].find("is of the plain kind"), std::string::npos) << log.Errors()[0];
  }
}

TEST_F(ResourcesTest, BrokenRenderTextureDescriptorsLoadAsNothingWithAReason) {
  // Values are not converted: "4" is no width and 1 is no true. The last text is 70002 bytes of
  // valid JSON without a width, yet the reported reason is its size.
  const std::pair<std::string, const char*> cases[] = {
      {"{", "parse error"},
      {"[]", "Expected an object"},
      {R"({"width": 0, "height": 4, "updatable": true})", "Width and height"},
      {R"({"width": 4097, "height": 4, "updatable": true})", "Width and height"},
      {R"({"width": 4, "height": 4, "format": 3, "updatable": true})", "Format must be"},
      {R"({"width": 4, "height": 4, "wrapMode": 4, "updatable": true})", "Wrap mode"},
      {R"({"width": 4, "height": 4, "filterMode": -1, "updatable": true})", "Filter mode"},
      {R"({"width": "4", "height": 4, "updatable": true})", "Field 'width'"},
      {R"({"width": 4, "height": 4, "updatable": 1})", "Field 'updatable'"},
      {std::string(70000, ' ').append("{}"), "too large"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    // The same file is rewritten for each case, so a failed load must not be remembered, or a
    // later case would report an earlier reason.
    Write("game/Resources/Targets/bad.rtasset.json", text);
    Engine::LogCapture log;
    EXPECT_FALSE(Resources::Load<RenderTexture>("Targets/bad"));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("bad.rtasset.json"), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find(reason), std::string::npos) << log.Errors()[0];
  }
}

// The folder "other" does not exist, and host has no bricks, so nothing is found inside the scope.
// Leaving the block ends the scope and brings the fixture's graph folder back.
TEST_F(ResourcesTest, AGraphFileScopeRestoresThePreviousGraphFolder) {
  {
    Engine::GraphFileScope scope(dir_ / "other/graph.json");
    EXPECT_EQ(Found("Textures/bricks"), "");
  }
  EXPECT_EQ(Found("Textures/bricks"), "game/Resources/Textures/bricks.png");
}

}  // namespace
