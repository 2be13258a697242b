#pragma once

#include <string>

#include "graph/KNodeMetadataAttribute.h"

namespace Quorvel::Kiln {

/// The editor metadata of a node kind from its title and creation menu. The icon is
/// "Kiln/NodeIcons/" and the title without blanks; the documentation page is named the same way.
KNodeMetadataAttribute MakeNodeMetadata(const std::string& title, std::string creationMenu);

}  // namespace Quorvel::Kiln
