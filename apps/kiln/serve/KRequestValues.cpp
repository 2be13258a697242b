/*
 * Checks and looks up what edit requests name, turning each failure into a KApiError the page can
 * show.
 */
#include "KRequestValues.h"

#include "KApiError.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"

namespace Quorvel::Kiln {

Engine::Guid ParseGuid(const Engine::Json::Value& text, const char* what) {
  if (text.is_string())
    if (auto guid = Engine::Guid::TryParse(text.get<std::string>())) return *guid;
  // The value is quoted as JSON and cut at 80 bytes, so a huge one cannot swell the message.
  throw KApiError(
      400, std::string("\"") + what + "\" holds " + text.dump().substr(0, 80) + ", which is not a GUID.");
}

// The result refers into `op` and is valid only as long as `op` is.
const Engine::Json::Value& Member(const Engine::Json::Value& op, const char* key) {
  auto it = op.find(key);
  if (it == op.end()) throw KApiError(400, std::string("The operation lacks \"") + key + "\".");
  return *it;
}

std::shared_ptr<KAbstractTextureNode> NodeOf(KGraph& graph, const Engine::Guid& guid) {
  auto node = graph.GraphData()->GetNodeByGUID(guid);
  if (!node) throw KApiError(404, "No node of the graph has the GUID " + guid.ToString() + ".");
  return node;
}

}  // namespace Quorvel::Kiln
