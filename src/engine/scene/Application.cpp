/*
 * Keeps one process-wide quit flag that is set, polled and cleared through static calls.
 */
#include "engine/scene/Application.h"

namespace Engine {

namespace {
bool gQuitRequested = false;
}

void Application::Quit() { gQuitRequested = true; }
bool Application::IsQuitRequested() { return gQuitRequested; }
void Application::ClearQuitRequest() { gQuitRequested = false; }

}  // namespace Engine
