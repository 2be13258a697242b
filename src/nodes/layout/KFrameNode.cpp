/*
 * Running a frame has no effect, because it exists for the editor alone.
 */
#include "nodes/layout/KFrameNode.h"

#include "graph/KGraphContext.h"

namespace Quorvel::Kiln {

void KFrameNode::Execute(KGraphContext) {}

}  // namespace Quorvel::Kiln
