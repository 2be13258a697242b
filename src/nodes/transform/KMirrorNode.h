/*
 * Keeps a mirror switch, a flip switch and a line position for each axis, and gives them to one
 * shader pass. The switches choose shader keywords, while the positions are float properties. The
 * setters replace a switch whole but copy just the clamped number of an offset. VisitStored lists
 * the same six fields after those of the base class.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Mirrors its input along X and/or Y about adjustable lines.
class KMirrorNode : public KShaderNode {
  // With Offset X at 0.5, the output at x = 0.8 shows the input at 2 * 0.5 - 0.8 = 0.2. With Flip
  // X on as well, that place holds what was at 0.8 in the unflipped input.
  KILN_NODE_KIND(KMirrorNode, .title = "Mirror", .creationMenu = "Transformation/Mirror",
                 .icon = "Kiln/NodeIcons/Mirror", .documentation = "docs/nodes/Mirror.md",
                 .shader = "Hidden/Kiln/Mirror",
                 .summary =
                     "Mirror X keeps the part of the input left of the line at Offset X (0 to 1 across the "
                     "texture) and reflects it onto the right; Flip X turns the input left for right first, "
                     "so that the right part is kept. Mirror Y, Flip Y and Offset Y do the same from the "
                     "bottom.")

 public:
  struct KConst : KMainInputConst {
    // Read from the descriptor, so the shader's name is written in one place.
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int OFFSET_X = Engine::Shader::PropertyToID("_OffsetX");
    static inline const int OFFSET_Y = Engine::Shader::PropertyToID("_OffsetY");
    // These are keyword names, passed to the material as text, unlike the property ids above. They
    // must match the keywords the shader declares, or switching them changes nothing.
    static constexpr std::string_view MIRROR_X = "MIRROR_X";
    static constexpr std::string_view FLIP_X = "FLIP_X";
    static constexpr std::string_view MIRROR_Y = "MIRROR_Y";
    static constexpr std::string_view FLIP_Y = "FLIP_Y";
  };
  // In fractions of the texture, not percent; both axes share it.
  static constexpr KRange<float> kOffsetRange{0.0f, 1.0f};

  // Members are initialised in declaration order, so the input slot is added before the output
  // slot.
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  const KBoolParameter& MirrorX() const { return mirrorX; }
  /// Replaces the parameter.
  void SetMirrorX(const KBoolParameter& value) { mirrorX = value; }
  const KBoolParameter& FlipX() const { return flipX; }
  /// Replaces the parameter.
  void SetFlipX(const KBoolParameter& value) { flipX = value; }
  const KFloatParameter& OffsetX() const { return offsetX; }
  /// Copies the value, clamped to `kOffsetRange`.
  void SetOffsetX(const KFloatParameter& value) { offsetX.value = kOffsetRange.Clamp(value.value); }
  const KBoolParameter& MirrorY() const { return mirrorY; }
  /// Replaces the parameter.
  void SetMirrorY(const KBoolParameter& value) { mirrorY = value; }
  const KBoolParameter& FlipY() const { return flipY; }
  /// Replaces the parameter.
  void SetFlipY(const KBoolParameter& value) { flipY = value; }
  const KFloatParameter& OffsetY() const { return offsetY; }
  /// Copies the value, clamped to `kOffsetRange`.
  void SetOffsetY(const KFloatParameter& value) { offsetY.value = kOffsetRange.Clamp(value.value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    // The text is the name the visitor receives for the field, so it is separate from the C++
    // member name.
    v("mirrorX", mirrorX);
    v("flipX", flipX);
    v("offsetX", offsetX, kOffsetRange);
    v("mirrorY", mirrorY);
    v("flipY", flipY);
    v("offsetY", offsetY, kOffsetRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  // A new node reflects the left half onto the right and leaves Y alone. The Y offset already sits
  // in the middle, so turning on Mirror Y alone gives a centred reflection.
  KBoolParameter mirrorX{true};
  KBoolParameter flipX{false};
  KFloatParameter offsetX{0.5f};
  KBoolParameter mirrorY{false};
  KBoolParameter flipY{false};
  KFloatParameter offsetY{0.5f};
};

}  // namespace Quorvel::Kiln
