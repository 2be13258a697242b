/*
 * Draws a scene through the engine's drawing layer and reads finished pixels back. Both Render
 * overloads end in Draw, which binds the target, clears it, draws the world if there is a camera,
 * and then puts the interface on top. Materials, meshes, the water grid and a cache of label
 * textures live in Impl and are reused from frame to frame. Material values persist between draws,
 * so each pass sets what differs per object just before drawing it.
 */
#include "game/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "engine/Exceptions.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Mesh.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Time.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Label.h"
#include "game/Beacon.h"
#include "game/WaterGrid.h"
#include "game/WaterSurface.h"

namespace Quorvel::Fenmark {

using Engine::Color;
using Engine::Matrix4x4;
using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;

namespace {

constexpr int kWaterCells = 96;
constexpr float kWaterHalfExtent = 400;
constexpr float kFogDensity = 0.006f;
const Vector3 kZenith{0.18f, 0.38f, 0.68f};
// Also the clear colour of a scene that has no camera.
const Vector3 kHorizon{0.70f, 0.80f, 0.88f};

Vector3 Rgb(Color c, float scale = 1) { return Vector3(c.r, c.g, c.b) * scale; }

/// `value` wrapped into 0..`period`, in double precision.
float Wrapped(double value, double period) {
  // Rounding down rather than toward zero keeps negative values in range as well: -1.7 with period
  // 1 gives -1.7 + 2 = 0.3.
  return static_cast<float>(value - std::floor(value / period) * period);
}

/// The water shader's time, as the phases of its ripples rather than one time in seconds: each
/// repeats on a period of its own, and wrapping each by that period keeps them small enough for a
/// float and continuous however long the game runs (one time wrapped every hour jumped).
void SetRippleTime(Engine::Material& water, double time) {
  // Offsets of the two layers of the ripple texture, which repeats every unit.
  water.SetVector("_RippleShift", Vector4(Wrapped(0.020 * time, 1), Wrapped(0.013 * time, 1),
                                          Wrapped(-0.017 * time, 1), Wrapped(0.011 * time, 1)));
  // Phases of the four computed ripples, in radians.
  constexpr double kTwoPi = 6.283185307179586;
  water.SetVector("_RipplePhase", Vector4(Wrapped(2.9 * time, kTwoPi), Wrapped(3.4 * time, kTwoPi),
                                          Wrapped(4.6 * time, kTwoPi), Wrapped(5.1 * time, kTwoPi)));
}

/// A closed cylinder from y = 0 to y = 1 of radius 1, flat-shaded caps.
std::shared_ptr<Engine::Mesh> MakeCylinder(int sides) {
  std::vector<Vector3> p, n;
  std::vector<std::uint32_t> idx;
  // Runs to `sides` inclusive, so the last pair repeats the first position and the index loop
  // needs no wrap-around. With 24 sides this makes 25 pairs, vertices 0 to 49.
  for (int i = 0; i <= sides; ++i) {
    const float a = 6.2831853f * i / sides;
    const Vector3 d(std::cos(a), 0, std::sin(a));
    // The bottom vertex comes first, then the top one, so step i owns indices 2i and 2i + 1. Both
    // share a normal pointing straight out from the axis, which shades the side as round.
    p.insert(p.end(), {d, d + Vector3(0, 1, 0)});
    n.insert(n.end(), {d, d});
  }
  for (int i = 0; i < sides; ++i) {
    const auto a = static_cast<std::uint32_t>(2 * i);
    // Two triangles for each side, both wound counter-clockwise seen from outside. The last of 24
    // sides starts at 46 and ends at 49.
    idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
  // The cap needs vertices of its own, because its normals point up while those of the side's rim
  // point outward. With 24 sides the centre is vertex 50 and the rim 51 to 75.
  const auto top = static_cast<std::uint32_t>(p.size());
  p.push_back({0, 1, 0});
  n.push_back({0, 1, 0});
  for (int i = 0; i <= sides; ++i) {
    const float a = 6.2831853f * i / sides;
    p.push_back({std::cos(a), 1, std::sin(a)});
    n.push_back({0, 1, 0});
  }
  for (int i = 0; i < sides; ++i) {
    const auto a = top + 1 + static_cast<std::uint32_t>(i);
    // The angle runs from +x toward +z, so a + 1 has to come before a for the triangle to face up.
    idx.insert(idx.end(), {top, a + 1, a});
  }
  auto mesh = std::make_shared<Engine::Mesh>();
  mesh->SetVertices(p);
  mesh->SetNormals(n);
  mesh->SetTriangles(idx);
  return mesh;
}

}  // namespace

struct SceneRenderer::Impl {
  TextSource text;
  std::shared_ptr<Engine::Material> sky, water, lit, panel, label;
  WaterGrid grid{kWaterCells, kWaterHalfExtent};
  std::shared_ptr<Engine::Mesh> waterMesh = std::make_shared<Engine::Mesh>();
  std::shared_ptr<Engine::Mesh> cylinder = MakeCylinder(24);
  std::shared_ptr<Engine::Texture> detail;
  float detailTile = 8;
  /// Label textures by text and pixel height, with the frame that last drew each. A resized window
  /// draws every label at new heights; what the last frame did not draw is dropped, so the cache
  /// holds at most the labels of two frames.
  struct CachedText {
    std::shared_ptr<Engine::Texture2D> texture;
    long frame = 0;
  };
  std::map<std::pair<std::string, int>, CachedText> textCache;
  // Counts interface passes rather than game frames, so rendering into a texture advances it too.
  long frame = 0;

  explicit Impl(TextSource source) : text(std::move(source)) {
    sky = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/FenmarkSky"));
    water = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/FenmarkWater"));
    lit = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/FenmarkLit"));
    panel = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/FenmarkUI"));
    // Uses the same shader as the panel but a separate material, so that the TEXT keyword applies
    // to labels alone.
    label = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/FenmarkUI"));
    label->EnableKeyword("TEXT");
    // Set once, since DrawWorld replaces only the positions and normals of this mesh.
    waterMesh->SetTriangles(grid.Indices());
  }

  void SetLighting(Engine::Material& m, const Engine::Camera& camera, const Engine::Light* sun) {
    m.SetVector("_CameraPos", Vector4(camera.GetTransform().Position(), 0));
    // A light's direction is the way its rays travel, so it is negated to point toward the sun.
    // Without a light, a fixed direction and plain white stand in.
    const Vector3 toSun = sun ? -sun->Direction() : glm::normalize(Vector3(0.3f, 0.5f, 0.8f));
    m.SetVector("_SunDir", Vector4(toSun, 0));
    m.SetVector("_SunColor", Vector4(sun ? Rgb(sun->color, sun->intensity) : Vector3(1), 0));
    m.SetVector("_ZenithColor", Vector4(kZenith, 0));
    m.SetVector("_HorizonColor", Vector4(kHorizon, 0));
    m.SetFloat("_FogDensity", kFogDensity);
  }

  void DrawWorld(Engine::Scene& scene, const Engine::Camera& camera, Engine::Vector2Int screen) {
    // Only the first light in scene order lights the world.
    const Engine::Light* sun = scene.FindComponent<Engine::Light>();
    // Applied right to left: world to view, then view to clip. Draw has already turned away a zero
    // height, which the aspect ratio could not take.
    const Matrix4x4 worldToClip =
        camera.ProjectionMatrix(static_cast<float>(screen.x) / screen.y) * camera.WorldToCameraMatrix();
    const double time = Engine::Time::CurrentTime();

    // What is the same for every object of a kind is set once a frame; the loops set the rest.
    SetLighting(*water, camera, sun);
    water->SetMatrix("_WorldToClip", worldToClip);
    SetRippleTime(*water, time);
    if (detail) {
      water->EnableKeyword("WATER_TEXTURE");
      water->SetTexture("_DetailTex", detail);
      // The reciprocal of the tile size, so a tile of 8 gives 0.125. SetWaterDetailTexture keeps
      // the size above zero.
      water->SetFloat("_DetailScale", 1 / detailTile);
    }
    const float snap = grid.CoarsestSpacing();
    for (WaterSurface* surface : scene.FindComponents<WaterSurface>()) {
      const Engine::Transform& t = surface->GetTransform();
      // The eye is taken into the surface's own space, because the grid is built there and
      // _ObjectToWorld places it afterwards.
      const Vector3 eye = t.InverseTransformPoint(camera.GetTransform().Position());
      // The grid centre follows the camera in whole steps of the coarsest spacing instead of with
      // every small movement. With a spacing of 10, an eye at x = 37 centres the grid at 40.
      grid.Displace(*surface, {std::round(eye.x / snap) * snap, std::round(eye.z / snap) * snap}, time);
      // All surfaces share this one mesh, so each must be drawn before the next one overwrites it.
      waterMesh->SetVertices(grid.Positions());
      waterMesh->SetNormals(grid.Normals());
      water->SetMatrix("_ObjectToWorld", t.LocalToWorldMatrix());
      water->SetColor("_DeepColor", surface->deepColor);
      water->SetColor("_ShallowColor", surface->shallowColor);
      if (water->SetPass(0)) waterMesh->Draw();
    }

    SetLighting(*lit, camera, sun);
    lit->SetMatrix("_WorldToClip", worldToClip);
    lit->SetColor("_BandColor", Color(0.92f, 0.92f, 0.88f));
    lit->SetVector("_Band", Vector4(0.55f, 0.75f, 0, 0));
    for (Beacon* beacon : scene.FindComponents<Beacon>()) {
      // The scale on the right applies first, stretching the unit cylinder to the beacon's size
      // before its transform places it. The base stays at y = 0, so the post stands on the
      // object's position.
      lit->SetMatrix("_ObjectToWorld",
                     beacon->GetTransform().LocalToWorldMatrix() *
                         glm::scale(Matrix4x4(1), {beacon->radius, beacon->height, beacon->radius}));
      lit->SetColor("_Color", beacon->color);
      if (lit->SetPass(0)) cylinder->Draw();
    }

    // Last of the world: the depth test leaves it only the pixels that nothing else covers.
    SetLighting(*sky, camera, sun);
    sky->SetMatrix("_ClipToWorld", glm::inverse(worldToClip));
    DrawQuad(*sky, {0, 0, 1, 1});
  }

  std::shared_ptr<Engine::Texture2D> TextTexture(const std::string& s, int pixelHeight) {
    auto key = std::make_pair(s, pixelHeight);
    if (auto it = textCache.find(key); it != textCache.end()) {
      // Stamping the entry with the current frame is what keeps it from being dropped.
      it->second.frame = frame;
      return it->second.texture;
    }
    const TextImage image = text(s, pixelHeight);
    std::shared_ptr<Engine::Texture2D> texture;
    // Text that yields no pixels leaves the texture null. The null is cached as well, so such text
    // is not rasterised again on each frame, and DrawText skips it.
    if (image.width > 0 && image.height > 0) texture = MakeTexture(image);
    textCache[key] = {texture, frame};
    return texture;
  }

  void DropTextsNotDrawnSince(long oldest) {
    std::erase_if(textCache, [&](const auto& entry) { return entry.second.frame < oldest; });
  }

  void DrawText(const std::string& s, float fontSize, Color color, Engine::Rect box, float scale,
                const Matrix4x4& pixelToClip) {
    // Text is rasterised at its final pixel height rather than stretched: size 32 on a screen 1080
    // high has scale 1.5 and is made 48 pixels high.
    const auto texture = TextTexture(s, static_cast<int>(std::lround(fontSize * scale)));
    if (!texture) return;
    const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    // Centres the text, then rounds to whole pixels so that texels line up with pixels and the
    // glyphs stay sharp. A box at x = 100 of width 160 with text 75 wide gives 142.5, rounded to
    // 143. Text wider than its box sticks out evenly on both sides.
    const float x = std::round(box.x + (box.width - w) / 2), y = std::round(box.y + (box.height - h) / 2);
    label->SetTexture("_MainTex", texture);
    label->SetColor("_Color", color);
    label->SetMatrix("_PixelToClip", pixelToClip);
    DrawQuad(*label, {x, y, w, h});
  }

  void DrawInterface(Engine::Scene& scene, Engine::Vector2Int screen) {
    // Puts the origin at the bottom-left with y up, matching what ScreenRect returns.
    const Matrix4x4 pixelToClip =
        glm::ortho(0.0f, static_cast<float>(screen.x), 0.0f, static_cast<float>(screen.y));
    const float scale = Engine::UI::UIElement::Scale(screen);
    for (Engine::UI::Button* b : scene.FindComponents<Engine::UI::Button>()) {
      const Engine::Rect r = b->ScreenRect(screen);
      panel->SetColor("_Color", b->CurrentColor());
      panel->SetColor("_BorderColor",
                      b->IsHovered() || b->IsSelected() ? Color(1, 1, 1, 0.9f) : Color(1, 1, 1, 0.25f));
      panel->SetVector("_Size", Vector4(r.width, r.height, 0, 0));
      // Scaled like the rectangle to keep its proportion at every screen height: 12 becomes 18 at
      // 1080.
      panel->SetFloat("_Radius", 12 * scale);
      panel->SetMatrix("_PixelToClip", pixelToClip);
      DrawQuad(*panel, r);
      DrawText(b->label, b->fontSize, b->textColor, r, scale, pixelToClip);
    }
    for (Engine::UI::Label* l : scene.FindComponents<Engine::UI::Label>())
      DrawText(l->text, l->fontSize, l->color, l->ScreenRect(screen), scale, pixelToClip);
    // Must follow all the drawing, which stamps the entries in use, and precede the increment. In
    // frame 10, entries stamped 9 or 10 stay and those stamped 8 go.
    DropTextsNotDrawnSince(frame - 1);
    ++frame;
  }

  // --- the few calls that reach the engine's drawing layer ---

  static void DrawQuad(Engine::Material& m, Engine::Rect r) {
    if (!m.SetPass(0)) return;
    Engine::GL::Begin(Engine::GL::QUADS);
    // A texture coordinate applies to the vertex after it, so each pair must stay in this order.
    // The corners go around the rectangle from the bottom-left.
    Engine::GL::TexCoord2(0, 0);
    Engine::GL::Vertex3(r.x, r.y, 0);
    Engine::GL::TexCoord2(0, 1);
    Engine::GL::Vertex3(r.x, r.y + r.height, 0);
    Engine::GL::TexCoord2(1, 1);
    Engine::GL::Vertex3(r.x + r.width, r.y + r.height, 0);
    Engine::GL::TexCoord2(1, 0);
    Engine::GL::Vertex3(r.x + r.width, r.y, 0);
    Engine::GL::End();
  }

  static std::shared_ptr<Engine::Texture2D> MakeTexture(const TextImage& image) {
    auto texture =
        std::make_shared<Engine::Texture2D>(image.width, image.height, Engine::TextureFormat::RGBA32,
                                            /*mipChain=*/false, /*linear=*/true);
    // Clamping keeps filtering at one edge from picking up texels of the opposite edge.
    texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    // The copy checks no bounds, so the image must hold no more than width * height * 4 bytes.
    std::copy(image.rgba.begin(), image.rgba.end(), texture->Pixels8().begin());
    texture->Apply(false);
    return texture;
  }
};

SceneRenderer::SceneRenderer(TextSource text) : impl_(std::make_unique<Impl>(std::move(text))) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::SetWaterDetailTexture(std::shared_ptr<Engine::Texture> texture, float tileSize) {
  impl_->detail = std::move(texture);
  // A size of zero or less falls back to 8, as DrawWorld divides by it.
  impl_->detailTile = tileSize > 0 ? tileSize : 8;
}

void SceneRenderer::Render(Engine::Scene& scene, Engine::Vector2Int screen) { Draw(scene, nullptr, screen); }

void SceneRenderer::Render(Engine::Scene& scene, const std::shared_ptr<Engine::RenderTexture>& target) {
  if (!target) throw Engine::ArgumentNullException("target", "The scene needs a render target to draw into.");
  Draw(scene, target, {target->Width(), target->Height()});
  // Unbinds the target so that later drawing does not land in it.
  Engine::RenderTexture::SetActive(nullptr);
}

void SceneRenderer::Draw(Engine::Scene& scene, const std::shared_ptr<Engine::RenderTexture>& target,
                         Engine::Vector2Int screen) {
  // Returns before the frame counter moves, so cached labels do not age while nothing is drawn.
  if (screen.x <= 0 || screen.y <= 0) return;  // a minimised window
  Engine::RenderTexture::SetActive(target);
  const Engine::Camera* camera = scene.FindComponent<Engine::Camera>();
  Engine::GL::Clear(true, true,
                    camera ? camera->backgroundColor : Color(kHorizon.x, kHorizon.y, kHorizon.z, 1));
  // Without a camera only the interface appears, over the clear colour.
  if (camera) impl_->DrawWorld(scene, *camera, screen);
  impl_->DrawInterface(scene, screen);
}

std::vector<std::uint8_t> SceneRenderer::ReadPixels(Engine::Vector2Int screen) {
  return ReadBack(nullptr, screen);
}

std::vector<std::uint8_t> SceneRenderer::ReadPixels(const std::shared_ptr<Engine::RenderTexture>& target) {
  if (!target) throw Engine::ArgumentNullException("target", "The scene needs a render target to draw into.");
  std::vector<std::uint8_t> pixels = ReadBack(target, {target->Width(), target->Height()});
  // ReadBack leaves its target bound, so it is released here.
  Engine::RenderTexture::SetActive(nullptr);
  return pixels;
}

std::vector<std::uint8_t> SceneRenderer::ReadBack(const std::shared_ptr<Engine::RenderTexture>& target,
                                                  Engine::Vector2Int size) {
  // Bound first, because the pixels are read from the active target.
  Engine::RenderTexture::SetActive(target);
  Engine::Texture2D readback(size.x, size.y, Engine::TextureFormat::RGBA32, /*mipChain=*/false,
                             /*linear=*/true);
  readback.ReadPixels({0, 0, static_cast<float>(size.x), static_cast<float>(size.y)}, 0, 0);
  const auto pixels = readback.Pixels8();
  // Copied out, since the texture that holds the pixels ends with this function.
  return {pixels.begin(), pixels.end()};
}

}  // namespace Quorvel::Fenmark
