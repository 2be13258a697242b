#pragma once

// Graphs of real node kinds, executed on the GPU, and their pixels read back as floats.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "assets/Support.h"
#include "engine/FileSystem.h"
#include "engine/Resources.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "gpu/GpuTestSupport.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/sources/KSolidColorNode.h"
#include "rendering/KDrawing.h"

namespace KilnTest {

using namespace Quorvel::Kiln;

/// A Gray output filled with one value, standing in for the single-channel node kinds.
class KGrayFillNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KGrayFillNode, .title = "Gray Fill", .creationMenu = "Test/Gray Fill",
                 .icon = "Kiln/NodeIcons/GrayFill", .documentation = "docs/nodes/GrayFill.md")

 public:
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Gray", KSlotType::Output, KSlotDataType::Gray, 0);
  float value = 0.2f;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override {
    auto target = context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                                          GetRenderTextureRequest(*outputSlot));
    KDrawing::FillTexture(target, Engine::Color(value, value, value, 1));
  }
};

/// A graph of `width` x `height` at the given precision.
inline std::shared_ptr<KGraph> MakeGraph(bool highPrecision, int width = 8, int height = 4) {
  auto graph = std::make_shared<KGraph>();
  graph->SetBaseResolution({width, height});
  graph->SetUseHighPrecision(highPrecision);
  return graph;
}

/// False for the editor's furniture that has no output to draw (a Frame).
inline bool DrawsAnOutput(const KNodeKind& kind) {
  auto node = std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr));
  return node && node->GetMainOutputSlot();
}

template <class T>
std::shared_ptr<T> Add(KGraph& graph) {
  auto node = std::make_shared<T>();
  graph.GraphData()->AddNode(node);
  return node;
}

/// A Gray Fill node of `value`.
inline std::shared_ptr<KGrayFillNode> GrayFill(KGraph& graph, float value) {
  auto node = Add<KGrayFillNode>(graph);
  node->value = value;
  return node;
}

/// Links output `from` of one node to input `to` of another.
inline std::shared_ptr<KEdge> Link(KGraph& graph, const KAbstractTextureNode& from, const KSlot& out,
                                   const KAbstractTextureNode& to, const KSlot& in) {
  auto edge = std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), out.Id()),
                                      KSlotReference::Create(to.GUID(), in.Id()));
  graph.GraphData()->AddEdge(edge);
  return edge;
}

/// The whole texture as floats; single-channel textures read as (value, 0, 0, 1).
using Engine::Testing::ReadBack;

/// Half an 8-bit step, or float rounding.
inline float Tolerance(bool highPrecision) { return highPrecision ? 1e-5f : 0.5f / 255 + 1e-5f; }

inline ::testing::AssertionResult PixelNear(const Engine::Texture2D& pixels, int x, int y,
                                            const Engine::Color& expected, float tolerance) {
  const Engine::Color p = pixels.GetPixel(x, y);
  if (Engine::Testing::Near(p, expected, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << p << ", expected "
                                       << expected << " within " << tolerance;
}

/// Exact in 8 bits: 51, 102, 153 and 204 of 255.
inline constexpr Engine::Color kColor(0.2f, 0.4f, 0.6f, 0.8f);

inline std::shared_ptr<KSolidColorNode> SolidColor(KGraph& graph, Engine::Color color = kColor) {
  auto node = Add<KSolidColorNode>(graph);
  node->SetColor(KColorParameter(color));
  return node;
}

/// A resource root with updatable render-texture assets "Targets/live" (16 x 16, 8-bit) and
/// "Targets/float" (4 x 4, float), and the plain asset "Targets/plain".
class ResourceRoot {
 public:
  ResourceRoot() {
    std::filesystem::create_directories(dir_ / "Targets");
    Engine::File::WriteAllText(dir_ / "Targets/live.rtasset.json",
                               R"({"width": 16, "height": 16, "format": 0, "updatable": true})");
    Engine::File::WriteAllText(dir_ / "Targets/float.rtasset.json",
                               R"({"width": 4, "height": 4, "format": 11, "updatable": true})");
    Engine::File::WriteAllText(dir_ / "Targets/plain.rtasset.json", R"({"width": 16, "height": 16})");
    Engine::Resources::AddRoot(dir_.Path());
  }
  ~ResourceRoot() {
    Engine::Resources::UnloadAll();
    Engine::Resources::ClearRoots();
  }
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
};

}  // namespace KilnTest
