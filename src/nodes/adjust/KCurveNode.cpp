/*
 * Turns five user curves into lookup textures and draws the input through them in one pass. Each
 * execution samples the curves afresh, sets the textures on the kept material, draws, and then
 * gives the textures up.
 */
#include "nodes/adjust/KCurveNode.h"

#include <array>
#include <vector>

#include "engine/gpu/Material.h"
#include "engine/gpu/Texture2D.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KUtilities.h"

namespace Quorvel::Kiln {

namespace {

/// The five lookup textures of one execution, handed to deferred destruction however the
/// execution ends.
struct Lookups {
  std::array<std::shared_ptr<Engine::Texture2D>, 5> textures;
  // Runs on a normal return and on an exception thrown after the textures were made, so Execute
  // needs no cleanup of its own.
  ~Lookups() {
    for (const auto& texture : textures) KUtilities::DestroyObject(texture);
  }
};

}  // namespace

// Replaces an absent curve alone; a curve the user has set is left as it is.
void KCurveNode::Fill(KCurveParameter& parameter) {
  if (!parameter.value) parameter.value = Engine::AnimationCurve::Linear(0, 0, 1, 1);
}

std::shared_ptr<Engine::Texture2D> KCurveNode::CreateCurveTexture(const Engine::AnimationCurve& curve) {
  auto texture = std::make_shared<Engine::Texture2D>(kLookupSize, 1, Engine::TextureFormat::RGBAFloat,
                                                     /*mipChain=*/false, /*linear=*/true);
  std::vector<Engine::Color> pixels(kLookupSize);
  for (int i = 0; i < kLookupSize; ++i) {
    // Dividing by 1023 rather than 1024 puts a sample on both ends: i = 0 reads the curve at 0 and
    // i = 1023 at exactly 1.
    const float v = curve.Evaluate(static_cast<float>(i) / static_cast<float>(kLookupSize - 1));
    pixels[static_cast<std::size_t>(i)] = Engine::Color(v, v, v, v);
  }
  texture->SetPixels(pixels);
  texture->Apply(false);
  // With clamping, a lookup past either edge gives the end sample instead of wrapping round to the
  // other end of the curve.
  texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
  texture->SetFilterMode(Engine::FilterMode::Bilinear);
  return texture;
}

void KCurveNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterialOnce();
  // The dereferences need a curve in every parameter, which Fill supplies for an empty one. Being
  // declared after run, the lookups are given up before run is destroyed.
  const Lookups lookups{{CreateCurveTexture(*CurveRGB().value), CreateCurveTexture(*CurveR().value),
                         CreateCurveTexture(*CurveG().value), CreateCurveTexture(*CurveB().value),
                         CreateCurveTexture(*CurveA().value)}};
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  // Paired by index with the textures above, so both lists must keep the same order.
  const int properties[] = {KConst::CURVE_RGB, KConst::CURVE_R, KConst::CURVE_G, KConst::CURVE_B,
                            KConst::CURVE_A};
  for (std::size_t i = 0; i < lookups.textures.size(); ++i)
    material.SetTexture(properties[i], lookups.textures[i]);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
