/*
 * Bakes the stored gradient into a one-row lookup texture on each run and draws the gray input
 * through it. Fill supplies a gradient where the parameter holds none, CreateGradientTex samples
 * it, and Execute binds the result and releases it afterwards.
 */
#include "nodes/maps/KGradientMapNode.h"

#include <vector>

#include "engine/gpu/Material.h"
#include "engine/gpu/Texture2D.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KUtilities.h"

namespace Quorvel::Kiln {

Engine::Gradient KGradientMapNode::ExampleGradient() {
  Engine::Gradient g;
  // Three colour keys at 0, 0.5 and 1, with alpha held at 1 from end to end.
  g.SetKeys({{Engine::Color(0.1f, 0.05f, 0.3f, 1), 0},
             {Engine::Color(0.9f, 0.3f, 0.1f, 1), 0.5f},
             {Engine::Color(1, 0.95f, 0.6f, 1), 1}},
            {{1, 0}, {1, 1}});
  return g;
}

void KGradientMapNode::Fill(KGradientParameter& parameter) {
  // A gradient that is already there is left as it is.
  if (!parameter.value) parameter.value = KUtilities::CreateLinearBWGradient();
}

std::shared_ptr<Engine::Texture2D> KGradientMapNode::CreateGradientTex() {
  auto lookup =
      std::make_shared<Engine::Texture2D>(kLookupWidth, 1, Engine::TextureFormat::RGBAFloat, false, true);
  // Needs a gradient to be present, which is what Fill provides for an empty parameter.
  const Engine::Gradient& g = *Gradient().value;
  std::vector<Engine::Color> colors(kLookupWidth);
  // Dividing by 1023 and not 1024 puts the last sample exactly on the gradient's end: i = 0 gives
  // 0 and i = 1023 gives 1.
  for (int i = 0; i < kLookupWidth; ++i)
    colors[static_cast<std::size_t>(i)] = g.Evaluate(static_cast<float>(i) / (kLookupWidth - 1));
  lookup->SetPixels(colors);
  lookup->Apply();
  lookup->SetWrapMode(wrapMode.value);
  lookup->SetFilterMode(Engine::FilterMode::Bilinear);
  return lookup;
}

void KGradientMapNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterialOnce();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX);
  // Made after the upstream nodes have run, and handed to deferred destruction however the draw
  // ends: it lives for this execution only.
  const std::shared_ptr<Engine::Texture2D> lookup = CreateGradientTex();
  struct DestroyLater {
    std::shared_ptr<Engine::Texture2D> texture;
    ~DestroyLater() { KUtilities::DestroyObject(texture); }
  } destroyLater{lookup};
  material.SetTexture(KConst::GRADIENT_TEX, lookup);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
