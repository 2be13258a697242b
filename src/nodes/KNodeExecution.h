#pragma once

#include <memory>
#include <string_view>

#include "graph/KAbstractTextureNode.h"
#include "graph/KGraphContext.h"
#include "graph/KSlot.h"

namespace Engine {
class Material;
class RenderTexture;
class Shader;
class Texture;
}  // namespace Engine

namespace Quorvel::Kiln {

/// The steps every node kind's `Execute` shares, bound to one node and its execution's context,
/// so that an `Execute` reads as the list of its own steps (its parameter rows are bound by
/// `PrepareMaterial`):
///
///   KNodeExecution run(*this, context);
///   auto target = run.Target(*outputSlot);
///   Engine::Material& material = PrepareMaterial();
///   run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
///   DrawFullQuad(target, KConst::PASS);
class KNodeExecution {
 public:
  using RenderTexturePtr = std::shared_ptr<Engine::RenderTexture>;

  /// `context` is the node's own copy, which must outlive this object.
  KNodeExecution(const KAbstractTextureNode& node, KGraphContext& context) : node_(node), context_(context) {}

  KGraphContext& Context() const { return context_; }
  /// (this node's GUID, the slot's id).
  KSlotReference Reference(const KSlot& slot) const {
    return KSlotReference::Create(node_.GUID(), slot.Id());
  }

  /// The pooled render texture of one of the node's outputs, of the slot's data type at the
  /// graph's resolution and precision.
  RenderTexturePtr Target(const KSlot& outputSlot) const;

  /// The texture behind an input, running its upstream node first when that is still dirty; null
  /// when the input is unconnected or its upstream output was never drawn.
  RenderTexturePtr Input(const KSlot& inputSlot) const;
  /// True when the input is linked to an output that carries Gray.
  bool IsGrayInput(const KSlot& inputSlot) const;

  /// Binds the input's texture to `textureProperty` (an absent texture when unconnected, so the
  /// shader samples its default) and returns it.
  RenderTexturePtr BindInput(const KSlot& inputSlot, Engine::Material& material, int textureProperty) const;
  /// As `BindInput`, then enables `grayKeyword` when the input comes from a Gray output and
  /// disables it otherwise: keywords persist on the material between executions.
  RenderTexturePtr BindInput(const KSlot& inputSlot, Engine::Material& material, int textureProperty,
                             std::string_view grayKeyword) const;
  /// Enables `grayKeyword` when the input comes from a Gray output, else disables it.
  void SetGrayKeyword(const KSlot& inputSlot, Engine::Material& material, std::string_view grayKeyword) const;

 private:
  const KAbstractTextureNode& node_;
  KGraphContext& context_;
};

}  // namespace Quorvel::Kiln
