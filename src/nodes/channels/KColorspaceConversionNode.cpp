/*
 * Converts a texture in one draw whose pass number is the chosen mode.
 */
#include "nodes/channels/KColorspaceConversionNode.h"

#include "nodes/KNodeExecution.h"
#include "nodes/KStoredEnum.h"

namespace Quorvel::Kiln {

void KColorspaceConversionNode::Execute(KGraphContext context) {
  // Checked first, so an unknown mode throws before it can select a pass.
  const int pass =
      static_cast<int>(RequireEnumMember(kDescriptor.title, "conversionMode", conversionMode.value));
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  run.BindInput(*inputSlot, PrepareMaterial(), KConst::MAIN_TEX, KConst::RRR);
  DrawFullQuad(target, pass);
}

}  // namespace Quorvel::Kiln
