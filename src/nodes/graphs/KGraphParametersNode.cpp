/*
 * Finds exposed parameters by name; executing the node does nothing.
 */
#include "nodes/graphs/KGraphParametersNode.h"

#include <algorithm>

#include "graph/KGraphContext.h"

namespace Quorvel::Kiln {

// The pointer leads into the vector, so adding or removing parameters can invalidate it.
KGraphParameter* KGraphParametersNode::Find(std::string_view name) {
  auto it = std::ranges::find(parameters, name, &KGraphParameter::name);
  return it == parameters.end() ? nullptr : &*it;
}

void KGraphParametersNode::Execute(KGraphContext) {}

}  // namespace Quorvel::Kiln
