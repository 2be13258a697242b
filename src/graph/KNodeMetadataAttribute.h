#pragma once

#include <string>

namespace Quorvel::Kiln {

/// How the editor presents a node kind. Every node kind provides its own as `Metadata()`; a kind
/// derived from another does not inherit its parent's.
class KNodeMetadataAttribute {
 public:
  KNodeMetadataAttribute() = default;
  KNodeMetadataAttribute(std::string title, std::string creationMenu, std::string icon,
                         std::string documentation)
      : title(std::move(title)),
        creationMenu(std::move(creationMenu)),
        icon(std::move(icon)),
        documentation(std::move(documentation)) {}

  /// Display name.
  const std::string& Title() const { return title; }
  void SetTitle(std::string value) { title = std::move(value); }
  /// Slash-separated path in the node creation menu.
  const std::string& CreationMenu() const { return creationMenu; }
  void SetCreationMenu(std::string value) { creationMenu = std::move(value); }
  /// Resource path of the icon image.
  const std::string& Icon() const { return icon; }
  void SetIcon(std::string value) { icon = std::move(value); }
  /// Link to the documentation page.
  const std::string& Documentation() const { return documentation; }
  void SetDocumentation(std::string value) { documentation = std::move(value); }

 private:
  std::string title;
  std::string creationMenu;
  std::string icon;
  std::string documentation;
};

}  // namespace Quorvel::Kiln
