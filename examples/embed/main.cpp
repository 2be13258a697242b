// kiln-embed GRAPH OUT: loads a graph, points its Load Texture node at a built-in sample picture,
// executes it, prints the first Output's bottom-left pixel and saves that output as OUT.png.
#include <kiln/engine/InstallPaths.h>
#include <kiln/host/KHost.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <vector>

using namespace Quorvel::Kiln;

int main(int argc, char** argv) try {
  if (argc != 3) return std::cerr << "usage: kiln-embed GRAPH OUT\n", 2;
  KGraphHost host = KGraphHost::Load(argv[1]);
  for (const auto& problem : host.Problems()) std::cerr << argv[1] << ": " << problem << "\n";
  Host::SetGraphParameter(host.Graph(), "Load Texture.filePath", "Resources/Kiln/Samples/Colors");

  const auto outputs = Host::SelectOutputs(host, {});
  Host::ExecuteOutputs(host, outputs);
  const Host::KPixelShape shape = Host::OutputShape(host, *outputs.at(0), /*asFloat=*/true);
  std::vector<float> pixels(shape.Bytes() / sizeof(float));
  Host::ReadOutput(host, *outputs[0], shape, std::as_writable_bytes(std::span(pixels)));
  // Rows run from the top down, so the bottom-left pixel begins the last row.
  const float* c = &pixels[static_cast<std::size_t>(shape.height - 1) * shape.width * shape.channels];
  std::cout << "resources " << Engine::InstallPaths::BuiltInResources().string() << "\n"
            << "pixel " << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << "\n";

  const std::filesystem::path out = argv[2];
  Host::SaveOutputs(host, {outputs[0]}, out.parent_path(), {.name = out.filename().string()});
  return 0;
} catch (const std::exception& e) {
  std::cerr << "kiln-embed: " << e.what() << "\n";
  return 1;
}
