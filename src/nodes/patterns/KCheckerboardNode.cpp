/*
 * Draws the checkerboard over the whole target in one pass, with no input to bind first.
 */
#include "nodes/patterns/KCheckerboardNode.h"

#include "nodes/KNodeExecution.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

void KCheckerboardNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  KDrawing::DrawQuad(target, KDrawing::fullRectUvPoints, PrepareMaterial(), KConst::PASS);
}

}  // namespace Quorvel::Kiln
