#pragma once

#include <string>
#include <string_view>

#include "graph/KNodeMetadataAttribute.h"

namespace Quorvel::Kiln {

/// The facts of a node kind, stated once in its class with `KILN_NODE_KIND`: what the editor shows
/// (title, creation menu, icon, documentation page) and the hidden shader it draws with.
struct KNodeDescriptor {
  std::string_view title = {};
  /// Slash-separated path in the node creation menu.
  std::string_view creationMenu = {};
  /// Resource path of the icon image.
  std::string_view icon = {};
  /// The kind's page, relative to the project's root.
  std::string_view documentation = {};
  /// "Hidden/Kiln/" and the shader's name; empty for a kind that draws with no shader.
  std::string_view shader = {};
  /// What the kind does, in a sentence or two, for its documentation page and the editor.
  std::string_view summary = {};

  KNodeMetadataAttribute Metadata() const {
    return KNodeMetadataAttribute(std::string(title), std::string(creationMenu), std::string(icon),
                                  std::string(documentation));
  }
};

}  // namespace Quorvel::Kiln
