#pragma once

namespace Engine {

/// Game time, advanced by the host loop once per frame.
class Time {
 public:
  /// Seconds since the host started (or since the last `Reset`).
  static double CurrentTime();
  /// Seconds between the previous frame and this one.
  static float DeltaTime();
  static long FrameCount();

  static void Advance(float deltaTime);
  static void Reset();
};

}  // namespace Engine
