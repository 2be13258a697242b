/*
 * Derives a node's icon and page paths from its title: "Gaussian Blur" gives
 * "Kiln/NodeIcons/GaussianBlur" and "docs/nodes/GaussianBlur.md".
 */
#include "nodes/KNodeMetadata.h"

#include <algorithm>

namespace Quorvel::Kiln {

KNodeMetadataAttribute MakeNodeMetadata(const std::string& title, std::string creationMenu) {
  std::string stem = title;
  std::erase(stem, ' ');
  return KNodeMetadataAttribute(title, std::move(creationMenu), "Kiln/NodeIcons/" + stem,
                                "docs/nodes/" + stem + ".md");
}

}  // namespace Quorvel::Kiln
