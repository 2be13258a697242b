#pragma once

#include <string>
#include <string_view>

#include "engine/JsonFields.h"

namespace Quorvel::Kiln {

/// For the graph data's "An item with the same key has already been added. Key: ..." message,
/// which names only the key: " (...)" saying which elements of the stored document `stored` share
/// it and why that cannot be, to go on the same line; empty for any other message.
std::string RepeatedKeyReason(const Engine::Json::Value& stored, std::string_view message);

}  // namespace Quorvel::Kiln
