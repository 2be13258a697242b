/*
 * Forwards the input's texture to the output slot and retags that slot as gray or RGBA on each
 * run, following the input.
 */
#include "nodes/layout/KRerouteNode.h"

#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KRerouteNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto texture = run.Input(*inputSlot);
  outputSlot->SetDataType(run.IsGrayInput(*inputSlot) ? KSlotDataType::Gray : KSlotDataType::RGBA);
  context.HandOnRT(run.Reference(*outputSlot), std::move(texture));
}

}  // namespace Quorvel::Kiln
