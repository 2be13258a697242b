/*
 * Fills the table of component types that scene data can name, and looks entries up in it.
 */
#include "engine/scene/ComponentRegistry.h"

#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Label.h"

namespace Engine {

ComponentRegistry::ComponentRegistry() {
  Register<Camera>("Engine.Camera");
  Register<Light>("Engine.Light");
  Register<UI::Button>("Engine.UI.Button").Method("Click", &UI::Button::Click);
  Register<UI::Label>("Engine.UI.Label");
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view typeName) const {
  // The map's transparent comparator accepts the string_view directly, so no temporary string is
  // built.
  auto it = entries_.find(typeName);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace Engine
