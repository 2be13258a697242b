/*
 * Holds the table of node kinds in KNodeLibrary against what must agree with it: the metadata and
 * slots of the nodes its factories build, the type registry, the embedded shaders and the
 * documentation pages. One test pins chosen kinds by exact values, while the others walk
 * Entries(), so a kind added to the library is checked by them without an edit here. The shader
 * check runs in both directions, from kind to shader and from shader file back to kind. The last
 * test needs no library and pins the form in which a texture path is stored.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/gpu/EmbeddedShaders.h"
#include "engine/gpu/Shader.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KTypeRegistry.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace {

using namespace Quorvel::Kiln;

TEST(NodeLibraryTest, KindsCarryTheirMetadataAndSlots) {
  struct Case {
    std::string_view fullName, title, menu, icon, slots;
  };
  const Case cases[] = {
      {"Quorvel.Kiln.KSolidColorNode", "Solid Color", "Basic/Solid Color", "Kiln/NodeIcons/SolidColor",
       "0 Output Color out RGBA"},
      {"Quorvel.Kiln.KLoadTextureNode", "Load Texture", "Basic/Load Texture", "Kiln/NodeIcons/LoadTexture",
       "0 Texture out RGBA"},
      {"Quorvel.Kiln.KOutputNode", "Output", "Output/Output", "Kiln/NodeIcons/Output",
       "0 Input in RGBA, 1 Output out RGBA"},
      {"Quorvel.Kiln.KOutputToRTNode", "Output To RT", "Output/Output To RT", "Kiln/NodeIcons/OutputToRT",
       "0 Texture in RGBA, 1 Output out RGBA"},
      {"Quorvel.Kiln.KInvertNode", "Invert", "Filter/Invert", "Kiln/NodeIcons/Invert",
       "0 Input in RGBA, 1 Output out RGBA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fullName);
    const KNodeKind* kind = KNodeLibrary::Find(c.fullName);
    ASSERT_NE(kind, nullptr);
    const KNodeMetadataAttribute& metadata = kind->metadata();
    EXPECT_EQ(metadata.Title(), c.title);
    EXPECT_EQ(metadata.CreationMenu(), c.menu);
    EXPECT_EQ(metadata.Icon(), c.icon);
    EXPECT_FALSE(metadata.Documentation().empty());

    // The factory's result is cast to the texture node base, and the assertion stops the test
    // before a null pointer is used below.
    auto node = std::dynamic_pointer_cast<KAbstractTextureNode>(kind->factory(nullptr));
    ASSERT_NE(node, nullptr);
    // The slots are flattened in the order of Slots(), so a changed id, name, direction, type or
    // order shows up as one readable string difference.
    std::string slots;
    for (const auto& slot : node->Slots()) {
      if (!slots.empty()) slots += ", ";
      slots += std::to_string(slot->Id()) + " " + slot->Name() +
               (slot->SlotType() == KSlotType::Input ? " in " : " out ") +
               (slot->DataType() == KSlotDataType::RGBA ? "RGBA" : "Gray");
    }
    EXPECT_EQ(slots, c.slots);
    // back() needs at least one output slot, which each kind in the table has.
    EXPECT_EQ(node->GetMainOutputSlot(), node->GetOutputSlots().back());
    // Addresses are compared, not contents: the node must refer to the kind's own metadata object,
    // and an equal copy would fail.
    EXPECT_EQ(&node->NodeMetadata(), &metadata);
  }
}

TEST(NodeLibraryTest, RegistersEveryKindOnceUnderItsOwnName) {
  KNodeLibrary::RegisterNodeKinds();
  // The second call must leave the registry as it was; entries added twice would upset the count
  // compared at the end.
  KNodeLibrary::RegisterNodeKinds();
  std::set<std::string_view> names;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    EXPECT_TRUE(names.insert(kind.fullName).second) << kind.fullName;
    auto type = KTypeRegistry::Find(kind.fullName);
    ASSERT_TRUE(type.has_value()) << kind.fullName;
    EXPECT_EQ(type->factory(nullptr)->TypeFullName(), kind.fullName);
    EXPECT_TRUE(kind.descriptor->shader.empty() || kind.descriptor->shader.starts_with("Hidden/Kiln/"));
  }
  // Each library kind was found in the registry by its unique name, so equal counts mean that the
  // registry holds no node kind besides them.
  EXPECT_EQ(KTypeRegistry::NodeKinds().size(), KNodeLibrary::Entries().size());
}

TEST(NodeLibraryTest, EveryNodeShaderBelongsToAKindAndEveryKindsShaderExists) {
  // The shaders of the engine, the game shell, the 3D preview and the blurs' later stages; every
  // other file of shaders/ is a node kind's.
  const std::set<std::string_view> notNodeShaders = {"BlitCopy",  "BlurStage",    "FenmarkLit", "FenmarkSky",
                                                     "FenmarkUI", "FenmarkWater", "Preview3D"};
  std::set<std::string_view> kindShaders;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    const std::string_view shader = kind.descriptor->shader;
    if (shader.empty()) continue;
    SCOPED_TRACE(kind.fullName);
    EXPECT_TRUE(shader.starts_with("Hidden/Kiln/"));
    // The part after the last slash is the file's stem: "Hidden/Kiln/PerlinNoise" gives
    // "PerlinNoise". Kinds that share a shader collapse into one entry of the set.
    kindShaders.insert(shader.substr(shader.rfind('/') + 1));
    auto found = Engine::Shader::Find(shader);
    ASSERT_NE(found, nullptr);
    EXPECT_GT(found->PassCount(), 0);
  }
  for (const Engine::EmbeddedShader& file : Engine::EmbeddedShaders())
    EXPECT_TRUE(kindShaders.contains(file.stem) || notNodeShaders.contains(file.stem))
        << "shaders/" << file.stem << ".glsl belongs to no node kind of the library";
}

TEST(NodeLibraryTest, EveryKindsDocumentationPageExists) {
  for (const KNodeKind& kind : KNodeLibrary::Entries())
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(KILN_SOURCE_DIR) /
                                                 std::string(kind.descriptor->documentation)))
        << kind.fullName << ": " << kind.descriptor->documentation;
}

// The stored form starts at the last "Resources/" in the path and drops the extension; a path
// without that folder is kept whole. Only a dot in the last component with text after it starts an
// extension, so "a.b.png" becomes "a.b", while "dir.v2/Stone" and "Stone." stay as they are.
TEST(NodeLibraryTest, SetPathStoresTheResourceForm) {
  struct Case {
    std::string_view path, stored;
  };
  const Case cases[] = {
      {"D:/images/a.png", "D:/images/a.png"},
      {"C:/Game/Assets/Resources/Tex/Stone.png", "Resources/Tex/Stone"},
      {"C:/a/Resources/x/Resources/b.png", "Resources/b"},
      {"/home/me/Resources/Tex/Stone", "Resources/Tex/Stone"},
      {"/home/me/Resources/a.b.png", "Resources/a.b"},
      {"/home/me/Resources/dir.v2/Stone", "Resources/dir.v2/Stone"},
      {"/home/me/Resources/Stone.", "Resources/Stone."},
  };
  for (const Case& c : cases) {
    KLoadTextureNode node;
    node.SetPath(c.path);
    EXPECT_EQ(node.FilePath().value, std::string(c.stored)) << c.path;
  }
}

}  // namespace
