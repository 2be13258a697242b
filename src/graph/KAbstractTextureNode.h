#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Guid.h"
#include "graph/IKGraphSerializeCallbackReceiver.h"
#include "graph/IKStoredObject.h"
#include "graph/KExecutionMetadata.h"
#include "graph/KNodeDescription.h"
#include "graph/KNodeDescriptor.h"
#include "graph/KNodeDrawState.h"
#include "graph/KNodeMetadataAttribute.h"
#include "graph/KObserverList.h"
#include "graph/KRenderTextureRequest.h"
#include "graph/KSlot.h"

namespace Engine {
class Material;
class Texture;
}  // namespace Engine

namespace Quorvel::Kiln {

class KGraphContext;

/// Base of every node kind: identity, editor layout, slots, disposal, storing and the timed
/// execution wrapper.
///
/// A node kind is written like this (kinds that draw with one shader derive from `KShaderNode`):
///
///   class KPowNode : public KAbstractTextureNode {
///     KILN_NODE_KIND(KPowNode, .title = "Pow", .creationMenu = "Filter/Pow",
///                    .icon = "Kiln/NodeIcons/Pow", .documentation = "docs/nodes/Pow.md",
///                    .shader = "Hidden/Kiln/Pow")
///    public:
///     const std::shared_ptr<KSlot> inputSlot =
///         AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
///     const std::shared_ptr<KSlot> outputSlot =
///         AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);
///     std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
///   #define KILN_POW_PARAMETERS(ROW)
///     ROW(KFloatParameter, exponent, Exponent, 2.0f, .text = "...", .range = KAtLeast(0.0f))
///     KILN_PARAMETERS(KAbstractTextureNode, KILN_POW_PARAMETERS)  // the parent kind's fields first
///    protected:
///     void Execute(KGraphContext context) override;
///   };
///
/// Slots are registered by their initialisers, so they are the node's slots in declaration order,
/// a parent kind's first. A kind without stored fields of its own needs no parameter table (see
/// graph/KParameterRow.h).
class KAbstractTextureNode : public IKGraphSerializeCallbackReceiver, public IKStoredObject {
 public:
  using ExecutionObservers = KObserverList<KAbstractTextureNode&, const KExecutionMetadata&>;
  /// An observer of node executions; its identity is the pointer (see `KObserverList`).
  using NodeExecutionCallback = ExecutionObservers::Observer;

  /// Called before any node of any graph runs, with all-zero metadata.
  static ExecutionObservers& OnBeforeExecuting();
  /// Called after any node of any graph has run, with its metadata.
  static ExecutionObservers& OnAfterExecuting();

  KAbstractTextureNode(const KAbstractTextureNode&) = delete;
  KAbstractTextureNode& operator=(const KAbstractTextureNode&) = delete;
  /// Disposes the node; a failing disposal does not stop the node from being discarded.
  ~KAbstractTextureNode() override;

  const Engine::Guid& GUID() const { return guid; }
  const KNodeDrawState& DrawState() const { return drawState; }
  void SetDrawState(const KNodeDrawState& value) { drawState = value; }
  /// The class name without its namespace, e.g. "KBlendNode".
  std::string_view ClassName() const;
  /// The editor metadata of the node's kind.
  virtual const KNodeMetadataAttribute& NodeMetadata() const = 0;
  /// The facts the node's kind states in `KILN_NODE_KIND`.
  virtual const KNodeDescriptor& Descriptor() const = 0;
  /// Lists the kind's stored parameters (see `KNodeDescription`).
  virtual void DescribeStored(KParameterDescriber& describer) = 0;
  /// Sets one stored parameter by name (see `SetParameter`).
  virtual void SetStoredParameter(KParameterSetter& setter) = 0;
  /// Reads the stored parameters' values (see `CurrentValues`).
  virtual void ReadParameterValues(KParameterValueReader& reader) = 0;

  /// Writes the GUID as text into `guidString`.
  void OnBeforeSerialize() override;
  /// Reads the GUID from `guidString`; throws `ArgumentNullException` or `FormatException` for a
  /// missing or malformed text.
  void OnAfterDeserialize() override;

  /// Every slot in declaration order.
  const std::vector<std::shared_ptr<KSlot>>& Slots() const { return slots; }
  virtual std::vector<std::shared_ptr<KSlot>> GetInputSlots() const;
  virtual std::vector<std::shared_ptr<KSlot>> GetOutputSlots() const;
  /// The first slot in declaration order with that id, or null.
  virtual std::shared_ptr<KSlot> GetSlotById(std::int32_t id) const;
  /// Runs before every execution of the node and when the graph validates itself.
  virtual void Validate() {}
  /// Destroys the textures the node has taken ownership of (`OwnTexture`); textures it only
  /// refers to, such as one the user supplied, are left alone.
  virtual void Dispose();
  /// Asks for a texture of the slot's current data type.
  virtual KRenderTextureRequest GetRenderTextureRequest(const KSlot& slot) const;
  /// The output whose texture stands for the node; every node kind names one.
  virtual std::shared_ptr<KSlot> GetMainOutputSlot() const { return nullptr; }
  /// True when the node draws its one output in a single pass in which each pixel depends only on
  /// the same pixel of its inputs, so that a run for results may join its draw with its reader's
  /// (`KRunFusion`).
  virtual bool DrawsPerPixel() const { return false; }

  /// A muted node draws nothing: its main output carries the texture behind its main input (the
  /// first input slot), as if the node were not there; its other outputs carry nothing.
  bool Muted() const { return drawState.muted; }
  /// Throws `InvalidOperationException` with `MuteRefusal`'s text when muting a node that cannot be.
  void SetMuted(bool value);
  /// Why the node cannot be muted: it has no input or no output, or its main input and main output
  /// carry different data types, so that what it would hand on is not what its readers expect.
  /// Empty when it can.
  std::string MuteRefusal() const;
  /// The input a muted node hands on: the first input slot in declaration order, or null.
  std::shared_ptr<KSlot> GetMainInputSlot() const;
  /// The name the user gave this node, shown in place of its kind's title; empty when none.
  const std::string& Label() const { return drawState.label; }
  void SetLabel(std::string value) { drawState.label = std::move(value); }

  /// Runs the node as the graph and the context always do: validate, tell the before-observers,
  /// time `Execute` (or hand the main input on when muted), read the main output's size and format,
  /// tell the after-observers. A failure in `Execute` propagates at once and no after-observer hears
  /// of the run. A stored graph that mutes a node that cannot be muted fails here, with
  /// `MuteRefusal`'s text.
  void ExecuteWithCallback(const KGraphContext& context);
  /// How many times `ExecuteWithCallback` has run the node, so a reader of its textures can tell
  /// whether they were drawn anew since it last looked.
  std::uint64_t ExecutionCount() const { return executionCount; }

  template <class V>
  void VisitStored(V& v) {
    v("guidString", guidString);
    v("drawState", drawState);
  }

 protected:
  /// A new random GUID and an all-zero draw state.
  KAbstractTextureNode();

  /// Draws the node's outputs. The context is a copy that shares the execution's tables.
  virtual void Execute(KGraphContext context) = 0;
  /// Sets the shader properties and keywords the kind's parameter rows bind (see
  /// `KILN_PARAMETERS`); called as the material is prepared.
  virtual void BindParameters(Engine::Material&) const {}

  /// Creates a slot and registers it as the node's next one. Use it only to initialise the
  /// node kind's slot fields.
  std::shared_ptr<KSlot> AddSlot(std::optional<std::string> name, KSlotType slotType, KSlotDataType dataType,
                                 std::int32_t id);
  /// Replaces every slot, for a kind whose slots are another graph's (an instance's).
  void ReplaceSlots(std::vector<std::shared_ptr<KSlot>> newSlots);
  /// Hands a texture the node made and keeps to the node, to be destroyed when it is disposed.
  void OwnTexture(std::shared_ptr<Engine::Texture> texture);

  Engine::Guid guid;
  std::optional<std::string> guidString;
  KNodeDrawState drawState;

 private:
  /// What a muted run does in place of `Execute`.
  void HandOnMainInput(KGraphContext context);

  std::vector<std::shared_ptr<KSlot>> slots;
  // Slot ids side by side: the lookup of every link runs over them.
  std::vector<std::int32_t> slotIds;
  std::vector<std::shared_ptr<Engine::Texture>> ownedTextures;
  std::uint64_t executionCount = 0;
  /// The main output's own data type while a muted run has it carry a Gray input's type.
  std::optional<KSlotDataType> unmutedOutputType;
};

/// Nodes are equal when their GUIDs are.
struct GuidComparer {
  bool operator()(const KAbstractTextureNode& a, const KAbstractTextureNode& b) const {
    return a.GUID() == b.GUID();
  }
  std::size_t operator()(const KAbstractTextureNode& node) const {
    return std::hash<Engine::Guid>{}(node.GUID());
  }
};

/// Declares a node kind in its class body from its facts, the members of a `KNodeDescriptor`
/// (`.title = "Invert", .creationMenu = "Filter/Invert", ...`): its stored type name
/// "Quorvel.Kiln.<Class>", its stored JSON read and written through the class's `VisitStored`, its
/// descriptor `kDescriptor`, its editor metadata `Metadata()` made from it, and its description.
/// It opens a public section.
#define KILN_NODE_KIND(Class, ...)                                                                          \
  KILN_STORED_OBJECT(Class, #Class)                                                                         \
  using KilnSelf = Class;                                                                                   \
  static constexpr ::Quorvel::Kiln::KNodeDescriptor kDescriptor{__VA_ARGS__};                               \
  static const ::Quorvel::Kiln::KNodeMetadataAttribute& Metadata() {                                        \
    static const ::Quorvel::Kiln::KNodeMetadataAttribute metadata = kDescriptor.Metadata();                 \
    return metadata;                                                                                        \
  }                                                                                                         \
  const ::Quorvel::Kiln::KNodeMetadataAttribute& NodeMetadata() const override { return Metadata(); }       \
  const ::Quorvel::Kiln::KNodeDescriptor& Descriptor() const override { return kDescriptor; }               \
  void DescribeStored(::Quorvel::Kiln::KParameterDescriber& describer) override { VisitStored(describer); } \
  void SetStoredParameter(::Quorvel::Kiln::KParameterSetter& setter) override { VisitStored(setter); }      \
  void ReadParameterValues(::Quorvel::Kiln::KParameterValueReader& reader) override { VisitStored(reader); }

}  // namespace Quorvel::Kiln
