#pragma once

#include <memory>

#include "engine/Guid.h"
#include "engine/JsonFields.h"

namespace Quorvel::Kiln {

class KGraph;
class KAbstractTextureNode;

/// Reads a GUID from a request; throws `KApiError` 400 when it is not one.
Engine::Guid ParseGuid(const Engine::Json::Value& text, const char* what);

/// The member `key` of an edit's operation; throws `KApiError` 400 when the operation lacks it.
const Engine::Json::Value& Member(const Engine::Json::Value& op, const char* key);

/// The graph's node of that GUID; throws `KApiError` 404 when the graph has none.
std::shared_ptr<KAbstractTextureNode> NodeOf(KGraph& graph, const Engine::Guid& guid);

}  // namespace Quorvel::Kiln
