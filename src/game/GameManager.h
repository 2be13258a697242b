#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ui/Button.h"

namespace Quorvel::Fenmark {

/// The start menu: its start button loads the scene "main"; its exit handler quits. The exit
/// button's click is bound to `OnExitGame` by the scene data.
class GameManager : public Engine::Component {
 public:
  Engine::UI::Button* startBtn = nullptr;
  Engine::UI::Button* exitBtn = nullptr;

  /// Subscribes `OnStartBtn` to the start button's click.
  void Start() override;
  /// Loads the scene "main" in place of the current one.
  void OnStartBtn();
  /// Asks the application to quit.
  void OnExitGame();

  template <class V>
  void VisitStored(V& v) {
    v("startBtn", startBtn);
    v("exitBtn", exitBtn);
  }
};

}  // namespace Quorvel::Fenmark
