/*
 * Checks what the node base class gives every kind: ordered slots, a GUID that survives storing,
 * names and metadata taken from the kind, and ownership of textures. Slots are added while a node
 * is constructed, so declaration order decides slot order. Two small kinds defined here cover
 * cases the shared test nodes do not: slots with the same id, and a node holding both its own
 * texture and the user's.
 */
#include <gtest/gtest.h>

#include "TestNodes.h"

namespace {

using namespace KilnTest;

/// Two slots sharing an id, to show which one a lookup finds.
class KSharedIdNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KSharedIdNode, .title = "Shared Id", .creationMenu = "Test/Shared Id",
                 .icon = "Kiln/NodeIcons/Test", .documentation = "")

 public:
  // Both slots are given id 4, and members are initialised in declaration order, so this one is
  // added first and is the one a lookup by id has to return.
  const std::shared_ptr<KSlot> first = AddSlot("First", KSlotType::Input, KSlotDataType::RGBA, 4);
  const std::shared_ptr<KSlot> second = AddSlot("Second", KSlotType::Output, KSlotDataType::RGBA, 4);

 protected:
  void Execute(KGraphContext) override {}
};

/// Keeps a texture of its own and refers to one the user supplied.
class KTextureHolderNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KTextureHolderNode, .title = "Texture Holder", .creationMenu = "Test/Texture Holder",
                 .icon = "Kiln/NodeIcons/Test", .documentation = "")

 public:
  // Only referred to and never passed to OwnTexture, so Dispose must leave it alive.
  std::shared_ptr<Engine::Texture> userTexture;
  std::shared_ptr<Engine::RenderTexture> ownTexture;

  void MakeOwnTexture() {
    ownTexture = std::make_shared<Engine::RenderTexture>(4, 4, 0, Engine::RenderTextureFormat::ARGB32,
                                                         Engine::RenderTextureReadWrite::Linear);
    // Puts the texture in the node's care. Holding the pointer in a member is not enough for
    // Dispose to destroy it.
    OwnTexture(ownTexture);
  }

 protected:
  void Execute(KGraphContext) override {}
};

std::vector<std::string> Names(const std::vector<std::shared_ptr<KSlot>>& slots) {
  std::vector<std::string> names;
  for (const auto& slot : slots) names.push_back(slot->Name());
  return names;
}

TEST(KAbstractTextureNode, SlotsFollowDeclarationOrderWithTheParentKindsFirst) {
  KDerivedProbeNode node;
  // Base class members are initialised before derived ones, so Mask comes after the two slots of
  // KProbeNode. The filtered lists below keep the same order.
  EXPECT_EQ(Names(node.Slots()), (std::vector<std::string>{"Input", "Output", "Mask"}));
  EXPECT_EQ(Names(node.GetInputSlots()), (std::vector<std::string>{"Input"}));
  EXPECT_EQ(Names(node.GetOutputSlots()), (std::vector<std::string>{"Output", "Mask"}));
  EXPECT_EQ(node.GetSlotById(2), node.maskSlot);
  EXPECT_EQ(node.GetSlotById(9), nullptr);

  KSharedIdNode shared;
  EXPECT_EQ(shared.GetSlotById(4), shared.first);
}

TEST(KAbstractTextureNode, IdentityNamesAndMetadataComeFromTheKind) {
  KProbeNode a, b;
  EXPECT_NE(a.GUID(), b.GUID());
  EXPECT_EQ(a.DrawState(), KNodeDrawState::Create());
  EXPECT_EQ(a.TypeFullName(), "Quorvel.Kiln.KProbeNode");
  EXPECT_EQ(a.ClassName(), "KProbeNode");
  KDerivedProbeNode derived;
  EXPECT_EQ(derived.ClassName(), "KDerivedProbeNode");
  EXPECT_EQ(derived.NodeMetadata().Title(), "Derived Probe");
  // Asked through a parent reference, the node must still answer with its own kind's metadata.
  EXPECT_EQ(static_cast<KProbeNode&>(derived).NodeMetadata().Title(), "Derived Probe");
  EXPECT_EQ(KProbeNode::Metadata().CreationMenu(), "Test/Probe");
}

TEST(KAbstractTextureNode, GuidSurvivesTheHooksAndTheComparerGoesByGuid) {
  KProbeNode original, copy;
  EXPECT_FALSE(GuidComparer{}(original, copy));
  // The GUID goes through a stored text form: this hook fills it before writing, and
  // OnAfterDeserialize parses it after reading. Without either hook the copy would keep the GUID
  // it was constructed with.
  original.OnBeforeSerialize();
  Engine::Json::Value json;
  original.WriteStored(json);
  copy.ReadStored(json);
  copy.OnAfterDeserialize();
  EXPECT_EQ(copy.GUID(), original.GUID());
  EXPECT_TRUE(GuidComparer{}(original, copy));
  // With one argument the comparer hashes. Nodes it calls equal must hash alike, or hashed
  // containers would miss them.
  EXPECT_EQ(GuidComparer{}(original), GuidComparer{}(copy));

  KProbeNode unread;
  // Nothing was read into this node, so there is no stored GUID to parse and the hook throws.
  EXPECT_THROW(unread.OnAfterDeserialize(), Engine::ArgumentNullException);
}

TEST(KAbstractTextureNode, RequestFollowsTheSlotsCurrentDataType) {
  KProbeNode node;
  EXPECT_EQ(node.GetRenderTextureRequest(*node.outputSlot).DataType(), KSlotDataType::RGBA);
  // The type is changed after the first request, so a request fixed when the slot was made would
  // still say RGBA.
  node.outputSlot->SetDataType(KSlotDataType::Gray);
  EXPECT_EQ(node.GetRenderTextureRequest(*node.outputSlot).DataType(), KSlotDataType::Gray);
}

TEST(KAbstractTextureNode, DisposeDestroysOwnTexturesAndLeavesTheUsersAlone) {
  auto user = std::make_shared<Engine::RenderTexture>(4, 4, 0, Engine::RenderTextureFormat::ARGB32,
                                                      Engine::RenderTextureReadWrite::Linear);
  // Declared outside the block so the texture can be checked once the node is gone. Holding this
  // pointer does not keep it alive in the engine's sense; IsAlive reports whether it was
  // destroyed.
  std::shared_ptr<Engine::RenderTexture> own;
  {
    KTextureHolderNode node;
    node.userTexture = user;
    node.MakeOwnTexture();
    own = node.ownTexture;
    node.Dispose();
    Engine::EndOfFrame();
    EXPECT_FALSE(Engine::Object::IsAlive(own));
    EXPECT_TRUE(Engine::Object::IsAlive(user));

    // A disposed node can take on a new texture. This one is left for the end of the block, where
    // the node's destruction has to dispose it without an explicit call.
    node.MakeOwnTexture();
    own = node.ownTexture;
  }
  Engine::EndOfFrame();
  EXPECT_FALSE(Engine::Object::IsAlive(own)) << "discarding a node disposes it";
  EXPECT_TRUE(Engine::Object::IsAlive(user));
}

}  // namespace
