#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Shears its input about its centre along one axis.
class KSkewNode : public KShaderNode {
  KILN_NODE_KIND(KSkewNode, .title = "Skew", .creationMenu = "Transformation/Skew",
                 .icon = "Kiln/NodeIcons/Skew", .documentation = "docs/nodes/Skew.md",
                 .shader = "Hidden/Kiln/Skew",
                 .summary =
                     "Shears the input about its centre: Horizontal slides rows sideways in proportion to "
                     "their height, Vertical slides columns. Skew Amount is a fraction of a quarter turn "
                     "(0.5 leans 45 degrees); the input repeats where the shear moves it in.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int SKEW_MATRIX = Engine::Shader::PropertyToID("_SkewMatrix");
    /// Texture coordinates of the quad's corners: the shader works in the centred range [-1, 1].
    static constexpr std::array<Engine::Vector2, 4> UVS = {Engine::Vector2(-1, -1), Engine::Vector2(-1, 1),
                                                           Engine::Vector2(1, 1), Engine::Vector2(1, -1)};
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

#define KILN_SKEW_PARAMETERS(ROW)                                                                           \
  ROW(KAxisParameter, skewAxis, SkewAxis, KAxis::Horizontal,                                                \
      .text =                                                                                               \
          "Horizontal leans the image sideways (rows slide), Vertical leans it up or down (columns slide)") \
  ROW(KFloatParameter, skewAmount, SkewAmount, 0.0f,                                                        \
      .text = "Lean as a fraction of a quarter turn: 0.5 leans 45 degrees, the sign picks the direction",   \
      .range = {-1.0f, 1.0f}, .example = 0.25f)
  KILN_PARAMETERS(KShaderNode, KILN_SKEW_PARAMETERS)

  /// N * S: the shear S, x' = x + k y (Horizontal) or y' = y + k x (Vertical) with
  /// k = tan(amount * pi / 2), followed by N, which maps [-1, 1] onto [0, 1]. The amount is held
  /// within (-1, 1) first, so that +-1 (or a stored value beyond) shears as steeply as single
  /// precision allows in the amount's direction instead of reaching the tangent's pole, and NaN
  /// shears nothing; an axis number other than 0 or 1 counts as the nearer of the two.
  Engine::Matrix4x4 GetSkewMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
