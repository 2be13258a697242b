#pragma once

namespace Engine {

/// The running application. `Quit` asks the host loop to end after the current frame.
class Application {
 public:
  static void Quit();
  static bool IsQuitRequested();
  /// Withdraws a quit request, for hosts that keep running (and tests).
  static void ClearQuitRequest();
};

}  // namespace Engine
