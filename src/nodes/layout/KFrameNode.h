#pragma once

#include "engine/Math.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KParameterRow.h"
#include "graph/KParameters.h"

namespace Quorvel::Kiln {

/// A titled, coloured box with a note, drawn behind the nodes it holds in the editor. It has no
/// slots and draws nothing: the graph runs it as a no-op that asks for no target.
class KFrameNode : public KAbstractTextureNode {
  KILN_NODE_KIND(
      KFrameNode, .title = "Frame", .creationMenu = "Layout/Frame", .icon = "Kiln/NodeIcons/Frame",
      .documentation = "docs/nodes/Frame.md",
      .summary = "A titled, coloured box with a note that groups nodes in the editor; it draws nothing.")

 public:
#define KILN_FRAME_PARAMETERS(ROW)                                                                  \
  ROW(KStringParameter, title, Title, "Frame", .text = "The heading shown at the top of the frame") \
  ROW(KColorParameter, color, Color, Engine::Color(0.35f, 0.45f, 0.6f, 0.35f),                      \
      .text = "The colour the frame is filled with, alpha included")                                \
  ROW(KVector2Parameter, size, Size, Engine::Vector2(400.0f, 260.0f),                               \
      .text = "Width and height of the frame in the editor's units", .range = {40.0f, 20000.0f})    \
  ROW(KStringParameter, text, Text, "", .text = "A note shown in the frame under its title")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_FRAME_PARAMETERS)

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
