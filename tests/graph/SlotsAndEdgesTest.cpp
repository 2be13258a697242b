/*
 * Tests the smallest parts of a graph: slots, references to a slot by node GUID and slot id, and
 * edges that join two references. References and edges hold a GUID in two forms, and their hooks
 * move it between them: OnBeforeSerialize writes the text and OnAfterDeserialize parses it back.
 * Equality and hash codes rest on the parsed node GUIDs and the slot ids, not on the text.
 */
#include <gtest/gtest.h>

#include "engine/Exceptions.h"
#include "graph/KEdge.h"
#include "graph/KSlot.h"
#include "graph/KSlotReference.h"

namespace {

using Engine::Guid;
using Quorvel::Kiln::KEdge;
using Quorvel::Kiln::KSlot;
using Quorvel::Kiln::KSlotDataType;
using Quorvel::Kiln::KSlotReference;
using Quorvel::Kiln::KSlotType;

const Guid kNode = Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e");
const Guid kOther = Guid::Parse("7c9e6679-7425-40de-944b-e07fc1f90ae7");

TEST(KSlot, KeepsItsFieldsAndReportsAnAbsentNameAsEmpty) {
  KSlot slot(std::nullopt, KSlotType::Output, KSlotDataType::Gray, 7);
  EXPECT_EQ(slot.Name(), "");
  EXPECT_EQ(slot.Id(), 7);
  EXPECT_EQ(slot.SlotType(), KSlotType::Output);
  slot.SetDataType(KSlotDataType::RGBA);
  EXPECT_EQ(slot.DataType(), KSlotDataType::RGBA);
  EXPECT_EQ(KSlot("RGB", KSlotType::Input, KSlotDataType::RGBA, 0).Name(), "RGB");
}

TEST(KSlotReference, EqualityAndHashIgnoreTheStoredText) {
  KSlotReference a = KSlotReference::Create(kNode, 3);
  KSlotReference b = KSlotReference::Create(kNode, 3);
  b.nodeGuidSerialized = "anything";
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_EQ(std::hash<KSlotReference>{}(a), std::hash<KSlotReference>{}(b));
  EXPECT_NE(a, KSlotReference::Create(kNode, 4));
  EXPECT_NE(a, KSlotReference::Create(kOther, 3));
  EXPECT_EQ(KSlotReference{}, KSlotReference::Create(Guid(), 0));
}

TEST(KSlotReference, HashIsGuidHashXorSlotIdTimes397WithWrapAround) {
  const std::int32_t guidHash = kNode.GetHashCode();
  struct Case {
    std::int32_t slotId;
    std::uint32_t product;
  };
  // The products are taken modulo 2 to the 32nd: -1 * 397 is 0xFFFFFE73, and 10822639 * 397 =
  // 4296587683 wraps to 1620387, or 0x0018B9A3. They are unsigned because overflow of a signed int
  // is undefined in C++.
  for (Case c : {Case{0, 0u}, Case{1, 397u}, Case{-1, 0xFFFFFE73u}, Case{0x7FFFFFFF, 0x7FFFFE73u},
                 Case{10822639, 0x0018B9A3u}}) {
    EXPECT_EQ(KSlotReference::Create(kNode, c.slotId).GetHashCode(),
              guidHash ^ static_cast<std::int32_t>(c.product))
        << c.slotId;
  }
}

TEST(KSlotReference, TextFormIsGuidLineFeedId) {
  EXPECT_EQ(KSlotReference::Create(kNode, 1).ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e\n1");
}

TEST(KSlotReference, HooksWriteAndReadTheGuidText) {
  KSlotReference ref = KSlotReference::Create(kNode, 2);
  EXPECT_FALSE(ref.nodeGuidSerialized.has_value());
  ref.OnBeforeSerialize();
  EXPECT_EQ(ref.nodeGuidSerialized, "0f8fad5b-d9cb-469f-a165-70867728950e");

  KSlotReference read;
  // Parsing takes braces and upper case, while the hook above writes plain lower case, so a text
  // in this form changes when it is stored again.
  read.nodeGuidSerialized = "{0F8FAD5B-D9CB-469F-A165-70867728950E}";
  read.OnAfterDeserialize();
  EXPECT_EQ(read.nodeGuid, kNode);

  KSlotReference absent;
  EXPECT_THROW(absent.OnAfterDeserialize(), Engine::ArgumentNullException);
  absent.nodeGuidSerialized = "not a guid";
  EXPECT_THROW(absent.OnAfterDeserialize(), Engine::FormatException);
}

TEST(KEdge, EqualWhenJoiningTheSameSlotsWhateverTheGuids) {
  const auto out = KSlotReference::Create(kNode, 1);
  const auto in = KSlotReference::Create(kOther, 0);
  KEdge a(out, in), b(out, in), reverse(in, out);
  EXPECT_NE(a.GUID(), b.GUID());
  EXPECT_FALSE(a.GUID().IsEmpty());
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.Equals(reverse));
  // XOR ignores the order of the two ends, so an edge and its reverse share a hash code though
  // they are not equal.
  EXPECT_EQ(a.GetHashCode(), reverse.GetHashCode());
  EXPECT_EQ(a.GetHashCode(), out.GetHashCode() ^ in.GetHashCode());
}

TEST(KEdge, HooksRoundTripAndABadEdgeGuidStopsBeforeTheSlots) {
  KEdge edge(KSlotReference::Create(kNode, 1), KSlotReference::Create(kOther, 0));
  // Must run before WriteStored, since a reference has no GUID text until this hook fills it in.
  edge.OnBeforeSerialize();
  Engine::Json::Value json;
  edge.WriteStored(json);

  KEdge read;
  read.ReadStored(json);
  read.OnAfterDeserialize();
  EXPECT_EQ(read.GUID(), edge.GUID());
  EXPECT_TRUE(read.Equals(edge));

  // Only the edge's own GUID text is spoilt. The slot texts are still valid, so the empty node
  // GUIDs below show that the exception came before they were parsed.
  json["guidSerialized"] = "";
  KEdge broken;
  broken.ReadStored(json);
  EXPECT_THROW(broken.OnAfterDeserialize(), Engine::FormatException);
  EXPECT_TRUE(broken.OutputSlot().nodeGuid.IsEmpty());
  EXPECT_TRUE(broken.InputSlot().nodeGuid.IsEmpty());
}

}  // namespace
