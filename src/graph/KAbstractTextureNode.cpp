/*
 * Runs a graph node through a fixed series of steps and keeps the slots, owned textures and output
 * type those steps rely on. A run validates, checks that muting is allowed, restores a borrowed
 * output type, tells the before-observers, then either draws or hands on the main input, and
 * finally reports to the after-observers. Pictures are exchanged through the context under the
 * pair of node GUID and slot id, so the GUID has to be settled before a run.
 */
#include "graph/KAbstractTextureNode.h"

#include <algorithm>

#include "engine/Exceptions.h"
#include "engine/Object.h"
#include "engine/Stopwatch.h"
#include "engine/gpu/RenderTexture.h"
#include "graph/KGraphContext.h"

namespace Quorvel::Kiln {

// The list is built on the first call, so code that registers an observer during static
// initialisation still finds it constructed.
KAbstractTextureNode::ExecutionObservers& KAbstractTextureNode::OnBeforeExecuting() {
  static ExecutionObservers observers;
  return observers;
}

KAbstractTextureNode::ExecutionObservers& KAbstractTextureNode::OnAfterExecuting() {
  static ExecutionObservers observers;
  return observers;
}

KAbstractTextureNode::KAbstractTextureNode() : guid(Engine::Guid::NewGuid()) {}

KAbstractTextureNode::~KAbstractTextureNode() {
  try {
    // Inside a destructor a derived override can no longer be reached, so only the textures in
    // `ownedTextures` are destroyed here.
    KAbstractTextureNode::Dispose();
  } catch (...) {
    // The node goes away regardless; there is no one left to report to.
  }
}

std::string_view KAbstractTextureNode::ClassName() const {
  const std::string_view fullName = TypeFullName();
  const auto dot = fullName.rfind('.');
  // "Quorvel.Kiln.KEdge" gives "KEdge"; a name without a dot is returned whole.
  return dot == std::string_view::npos ? fullName : fullName.substr(dot + 1);
}

void KAbstractTextureNode::OnBeforeSerialize() { guidString = guid.ToString(); }

// Replaces the random GUID that the constructor assigned.
void KAbstractTextureNode::OnAfterDeserialize() { guid = Engine::Guid::Parse(guidString); }

std::vector<std::shared_ptr<KSlot>> KAbstractTextureNode::GetInputSlots() const {
  std::vector<std::shared_ptr<KSlot>> result;
  for (const auto& slot : slots)
    if (slot->SlotType() == KSlotType::Input) result.push_back(slot);
  return result;
}

std::vector<std::shared_ptr<KSlot>> KAbstractTextureNode::GetOutputSlots() const {
  std::vector<std::shared_ptr<KSlot>> result;
  for (const auto& slot : slots)
    if (slot->SlotType() == KSlotType::Output) result.push_back(slot);
  return result;
}

std::shared_ptr<KSlot> KAbstractTextureNode::GetSlotById(std::int32_t id) const {
  // The position found in `slotIds` is used as an index into `slots`, so both lists must change
  // together and keep the same order.
  const auto it = std::find(slotIds.begin(), slotIds.end(), id);
  return it == slotIds.end() ? nullptr : slots[static_cast<std::size_t>(it - slotIds.begin())];
}

void KAbstractTextureNode::Dispose() {
  // A texture already destroyed elsewhere is skipped, and clearing the list lets the destructor
  // call this again after an explicit disposal.
  for (auto& texture : ownedTextures)
    if (Engine::Object::IsAlive(texture)) Engine::Object::Destroy(texture);
  ownedTextures.clear();
}

KRenderTextureRequest KAbstractTextureNode::GetRenderTextureRequest(const KSlot& slot) const {
  KRenderTextureRequest request;
  request.SetDataType(slot.DataType());
  return request;
}

void KAbstractTextureNode::SetMuted(bool value) {
  if (value)
    if (const std::string refusal = MuteRefusal(); !refusal.empty())
      throw Engine::InvalidOperationException(refusal);
  drawState.muted = value;
}

std::shared_ptr<KSlot> KAbstractTextureNode::GetMainInputSlot() const {
  const auto it = std::ranges::find(slots, KSlotType::Input, &KSlot::SlotType);
  return it == slots.end() ? nullptr : *it;
}

std::string KAbstractTextureNode::MuteRefusal() const {
  const std::string title(Descriptor().title);
  const auto input = GetMainInputSlot();
  const auto output = GetMainOutputSlot();
  if (!input) return "A " + title + " node cannot be muted: it has no input to hand on.";
  if (!output) return "A " + title + " node cannot be muted: it has no output to hand its input on to.";
  // After a muted run the output may say Gray for an RGBA slot. Comparing with the remembered RGBA
  // keeps an RGBA input acceptable, where the slot's current type would refuse it.
  const KSlotDataType outputType = unmutedOutputType.value_or(output->DataType());
  if (input->DataType() != outputType) {
    auto name = [](KSlotDataType type) { return type == KSlotDataType::Gray ? "Gray" : "RGBA"; };
    return "A " + title + " node cannot be muted: its input '" + input->Name() + "' takes " +
           name(input->DataType()) + " and its output '" + output->Name() + "' gives " + name(outputType) +
           ".";
  }
  return {};
}

// Dereferences both main slots unchecked, so `MuteRefusal` must have returned empty first.
void KAbstractTextureNode::HandOnMainInput(KGraphContext context) {
  const auto input = KSlotReference::Create(guid, GetMainInputSlot()->Id());
  const auto output = GetMainOutputSlot();
  auto texture = context.GetInputTexture(input);
  // Readers flag a single-channel texture by the type of the output they read, so the output says
  // Gray while it carries a Gray texture into an RGBA input, as a Reroute's does.
  const auto upstream = context.GetSlot(context.GetInputLink(input));
  const KSlotDataType carried = upstream ? upstream->DataType() : output->DataType();
  if (carried != output->DataType()) {
    // Only the first change is remembered: if RGBA became Gray and a later muted run turns it
    // back, the saved type is still RGBA, not Gray.
    if (!unmutedOutputType) unmutedOutputType = output->DataType();
    output->SetDataType(carried);
  }
  context.HandOnRT(KSlotReference::Create(guid, output->Id()), std::move(texture));
  // An earlier unmuted run's pictures would read as current.
  for (const auto& other : GetOutputSlots())
    if (other != output) context.HandOnRT(KSlotReference::Create(guid, other->Id()), nullptr);
}

void KAbstractTextureNode::ExecuteWithCallback(const KGraphContext& context) {
  Validate();
  const bool muted = drawState.muted;
  // `SetDrawState` and loading can set the flag without passing through `SetMuted`, so it is
  // checked again, before any observer hears of the run.
  if (muted)
    if (const std::string refusal = MuteRefusal(); !refusal.empty())
      throw Engine::InvalidOperationException(refusal);
  // Must precede the observers and `Execute`, so that texture requests made from the slot use its
  // own type again.
  if (!muted && unmutedOutputType) {
    GetMainOutputSlot()->SetDataType(*unmutedOutputType);
    unmutedOutputType.reset();
  }
  KExecutionMetadata metadata;
  OnBeforeExecuting().Invoke(*this, metadata);

  auto stopwatch = Engine::Stopwatch::StartNew();
  // Counted before drawing, so a run whose `Execute` throws still raises the count, while a
  // refused one does not.
  ++executionCount;
  if (muted)
    HandOnMainInput(context);
  else
    Execute(context);
  stopwatch.Stop();
  metadata.executionTimeMilis = static_cast<float>(stopwatch.ElapsedMilliseconds());

  // Without a main output or a texture behind it, resolution and format keep their initial values.
  if (auto mainSlot = GetMainOutputSlot()) {
    if (auto texture = context.GetRT(KSlotReference::Create(guid, mainSlot->Id()))) {
      metadata.resolution = {texture->Width(), texture->Height()};
      metadata.format = texture->Format();
    }
  }
  OnAfterExecuting().Invoke(*this, metadata);
}

void KAbstractTextureNode::ReplaceSlots(std::vector<std::shared_ptr<KSlot>> newSlots) {
  slots = std::move(newSlots);
  slotIds.clear();
  for (const auto& slot : slots) slotIds.push_back(slot->Id());
}

std::shared_ptr<KSlot> KAbstractTextureNode::AddSlot(std::optional<std::string> name, KSlotType slotType,
                                                     KSlotDataType dataType, std::int32_t id) {
  // Derived kinds call this from their field initialisers, which works because the base's lists
  // are already constructed. Ids are not checked for duplicates; a lookup finds the earliest.
  slots.push_back(std::make_shared<KSlot>(std::move(name), slotType, dataType, id));
  slotIds.push_back(id);
  return slots.back();
}

void KAbstractTextureNode::OwnTexture(std::shared_ptr<Engine::Texture> texture) {
  // Null is dropped, so a caller may pass on a texture that was not made.
  if (texture) ownedTextures.push_back(std::move(texture));
}

}  // namespace Quorvel::Kiln
