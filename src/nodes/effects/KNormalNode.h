/*
 * Describes a node that derives a normal map from heights. It has one gray input, one colour
 * output and a strength that scales the slopes before the normal is formed. The result is packed
 * into 0 to 1, so whatever reads it has to unpack it with 2 c - 1.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Turns a gray height map into a tangent-space normal map.
class KNormalNode : public KShaderNode {
  KILN_NODE_KIND(KNormalNode, .title = "Normal", .creationMenu = "Basic/Normal",
                 .icon = "Kiln/NodeIcons/Normal", .documentation = "docs/nodes/Normal.md",
                 .shader = "Hidden/Kiln/Normal",
                 .summary =
                     "Turns a height map into a tangent-space normal map in the OpenGL convention (green "
                     "up): each normal n is stored as 0.5 n + 0.5, so a flat height map gives (0.5, 0.5, 1). "
                     "Slopes are measured in height per texture width, the same at every resolution, and "
                     "multiplied by Strength: at 1 a rise of 1 across the whole width tilts the normal 45 "
                     "degrees. It reads across the edges, so tileable height maps give tileable normals.")

 public:
  // There is no gray keyword, as the input slot is itself declared `Gray`.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int HEIGHT_MAP = Engine::Shader::PropertyToID("_HeightMap");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::Gray, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

// A slope of 1 is a rise of 1/1024 from texel to texel in a texture 1024 wide. At strength 1, such
// a rise to the right gives the normal (-0.707, 0, 0.707), stored as about (0.146, 0.5, 0.854). At
// 0 every normal is (0, 0, 1).
#define KILN_NORMAL_PARAMETERS(ROW)                                                                       \
  ROW(KFloatParameter, strength, Strength, 1.0f,                                                          \
      .text =                                                                                             \
          "Steepness of the slopes: at 1 a rise of 1 across the whole width tilts 45 degrees; 0 is flat", \
      .range = KAtLeast(0.0f), .uniform = "_Strength")
  KILN_PARAMETERS(KShaderNode, KILN_NORMAL_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
