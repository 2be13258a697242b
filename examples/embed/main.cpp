// kiln-embed GRAPH OUT: loads a graph, points its Load Texture node at a built-in sample picture,
// executes it, prints the first Output's bottom-left pixel and saves that output as OUT.png.
#include <kiln/engine/InstallPaths.h>
#include <kiln/engine/gpu/Texture2D.h>
#include <kiln/graph/KGraphContext.h>
#include <kiln/graph/KGraphData.h>
#include <kiln/graph/KNodeDescription.h>
#include <kiln/nodes/KGraphHost.h>
#include <kiln/nodes/outputs/KOutputNode.h>
#include <kiln/rendering/KDrawing.h>

#include <iostream>

using namespace Quorvel::Kiln;

int main(int argc, char** argv) {
  if (argc != 3) return std::cerr << "usage: kiln-embed GRAPH OUT\n", 2;
  KGraphHost host = KGraphHost::Load(argv[1]);
  for (const auto& node : host.Graph().GraphData()->Nodes())
    SetParameter(*node, "filePath", "Resources/Kiln/Samples/Colors");  // kinds without it say false
  host.Execute();

  const auto output = host.Outputs().at(0);
  const auto texture = host.OutputTexture(*output);
  Engine::Texture2D pixels(texture->Width(), texture->Height(), Engine::TextureFormat::RGBAFloat, false);
  KDrawing::CopyFromRT(pixels, texture);
  const Engine::Color c = pixels.GetPixel(0, 0);
  std::cout << "resources " << Engine::InstallPaths::BuiltInResources().string() << "\n"
            << "pixel " << c.r << " " << c.g << " " << c.b << " " << c.a << "\n";
  return output->SaveToImage(KGraphContext::Create(host.Graph()), argv[2], KImageExtension::PNG) ? 0 : 1;
}
