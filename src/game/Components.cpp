/*
 * Enters the game's component types into a registry under the names that scene files use for them.
 */
#include "game/Components.h"

#include "game/Beacon.h"
#include "game/FCameraBuoyancyController.h"
#include "game/GameManager.h"
#include "game/WaterSurface.h"

namespace Quorvel::Fenmark {

void RegisterComponents(Engine::ComponentRegistry& registry) {
  // Scene data can bind events only to methods listed here, so a new handler needs its own entry.
  registry.Register<GameManager>("Quorvel.Fenmark.GameManager")
      .Method("OnStartBtn", &GameManager::OnStartBtn)
      .Method("OnExitGame", &GameManager::OnExitGame);
  registry.Register<FCameraBuoyancyController>("Quorvel.Fenmark.FCameraBuoyancyController");
  registry.Register<Beacon>("Quorvel.Fenmark.Beacon");
  registry.Register<WaterSurface>("Quorvel.Fenmark.WaterSurface");
}

}  // namespace Quorvel::Fenmark
