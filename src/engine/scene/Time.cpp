/*
 * Holds the frame clock in globals that Advance moves on and Reset returns to zero.
 */
#include "engine/scene/Time.h"

namespace Engine {

namespace {
// A double, so that small frame steps still register in a large total.
double gTime = 0;
float gDeltaTime = 0;
long gFrameCount = 0;
}  // namespace

double Time::CurrentTime() { return gTime; }
float Time::DeltaTime() { return gDeltaTime; }
long Time::FrameCount() { return gFrameCount; }

void Time::Advance(float deltaTime) {
  gDeltaTime = deltaTime;
  gTime += deltaTime;
  ++gFrameCount;
}

void Time::Reset() {
  gTime = 0;
  gDeltaTime = 0;
  gFrameCount = 0;
}

}  // namespace Engine
