// export: execute a graph once and write its maps as a game engine wants them (a profile), and a
// glTF asset of the material on a mesh.
#include <CLI/CLI.hpp>
#include <ostream>

#include "CliOptions.h"
#include "CommandList.h"
#include "ExportProfiles.h"
#include "GltfWriter.h"
#include "GraphEdits.h"
#include "KilnCli.h"
#include "LoadReport.h"
#include "ResourceRoots.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"
#include "engine/Log.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "nodes/KGraphHost.h"
#include "nodes/outputs/KOutputNode.h"
#include "rendering/KDrawing.h"
#include "rendering/KMeshFiles.h"
#include "rendering/KPremitives.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

namespace {

// Filled by the command-line parser and read by RunExport. An empty bitDepth leaves each file at
// its profile's depth, and an empty resolution leaves the graph at its stored size.
struct ExportOptions {
  fs::path graph;
  fs::path outputDir;
  std::string profile = "gltf";
  bool listProfiles = false;
  bool gltf = false;
  bool glb = false;
  std::string mesh = "plane";
  std::optional<int> bitDepth;
  std::optional<Engine::Vector2Int> resolution;
  std::vector<std::string> sets;
  long long seed = 0;
  std::vector<fs::path> resourceRoots;
};

// Walks the pattern once and copies whatever is not the placeholder. The inserted graph name is
// not scanned again, so a name that itself holds "{graph}" stays as it is. "{graph}_ORM" with
// "Brick" gives "Brick_ORM".
std::string Expand(const std::string& pattern, const std::string& graph) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 7, "{graph}") == 0) {
      name += graph;
      // The loop's own ++i makes the seventh step, which lands just past the placeholder.
      i += 6;
    } else {
      name += pattern[i];
    }
  }
  return name;
}

/// Each usage's map of the executed graph, as floats; the last Output of a usage wins, as in the
/// preview.
UsageMaps ReadMaps(const KGraphHost& host) {
  UsageMaps maps;
  for (const auto& output : host.Outputs()) {
    const KTextureUsage usage = output->Usage().value;
    const auto texture = host.OutputTexture(*output);
    // Passes over outputs without a usage, with a usage value that has no enum name, and without a
    // texture. They add no entry, so an empty result means nothing can be exported.
    if (usage == KTextureUsage::None || Engine::EnumName(usage).empty() || !texture) continue;
    Engine::Texture2D pixels(texture->Width(), texture->Height(), Engine::TextureFormat::RGBAFloat, false);
    KDrawing::ReadFromRT(pixels, texture);
    const Engine::ImageView view = pixels.View();
    const auto* floats = reinterpret_cast<const float*>(view.pixels.data());
    maps.width = texture->Width();
    maps.height = texture->Height();
    // Copies four floats a pixel, so a 512 x 512 map holds 1,048,576 of them. The assign replaces
    // what an earlier output of the same usage left, and the cast comes first so that the product
    // is computed as size_t.
    maps.rgba[usage].assign(floats, floats + static_cast<std::size_t>(maps.width) * maps.height * 4);
  }
  return maps;
}

std::vector<std::uint8_t> EncodePacked(const PackedFile& packed, const UsageMaps& maps, int bitDepth) {
  Engine::ImageView view = Engine::ImageView::Of(maps.width, maps.height, packed.rgba);
  // Pack puts the value of a one-channel file in red and leaves the other three at 1, so the view
  // has to be marked gray for the encoder.
  view.gray = packed.channels == 1;
  return Engine::ImageConversion::EncodeToPNGWith(view, {.bitDepth = bitDepth});
}

// Tries the name as a built-in mesh first and reads it as a file only when that fails or gives
// Custom. A file called exactly like a built-in mesh is therefore not reached by its bare name.
// Warnings of the file reader go to err and do not stop the export.
std::shared_ptr<Engine::Mesh> ExportMesh(const std::string& name, std::ostream& err) {
  const auto builtIn = KPremitives::FromName(name);
  if (builtIn && *builtIn != KPremitives::KMeshType::Custom) {
    auto mesh = KPremitives::Get(*builtIn);
    if (!mesh)
      throw Engine::Exception("the built-in mesh \"Kiln/Meshes/" + name + "\" is missing or broken.");
    return mesh;
  }
  std::vector<std::string> warnings;
  auto mesh = KMeshFiles::Read(name, &warnings);
  for (const std::string& line : warnings) err << "warning: " << line << "\n";
  return mesh;
}

// Broken profiles are reported on err and the result is still success, so out carries only the
// list. File names are shown as patterns, with {graph} left in, because no graph is loaded here.
int ListProfiles(std::ostream& out, std::ostream& err) {
  std::vector<std::string> problems;
  const auto profiles = AvailableProfiles(problems);
  for (const std::string& line : problems) err << "warning: " << line << "\n";
  for (const ExportProfile& profile : profiles) {
    out << profile.name << (profile.gltf.empty() ? "" : " (glTF)") << "  " << profile.title << "\n    "
        << profile.source.string() << "\n";
    for (const ExportFile& file : profile.files) out << "    " << file.name << ".png\n";
  }
  return kSuccess;
}

// Checks the assignments, profile and mesh before it loads the graph, so a mistake in them costs
// no execution. The maps are then read, packed and encoded, and the files are committed together
// at the end. A UsageError ends in kUsage, other standard exceptions caught here in kFailure.
int RunExport(const ExportOptions& options, std::ostream& out, std::ostream& err) {
  // Stands before the listing and the profile lookup, since both search the resource roots, and
  // stays in force until the function returns.
  ResourceRootsScope roots(options.resourceRoots);
  if (options.listProfiles) return ListProfiles(out, err);
  // The parser does not mark these two as required, because --list-profiles works without them.
  if (options.graph.empty() || options.outputDir.empty()) {
    err << "error: kiln export needs a GRAPH and -o DIR (or --list-profiles); see 'kiln export --help'.\n";
    return kUsage;
  }
  // Declared outside the try block so that the handler for failures can still print what was
  // logged.
  Engine::LogCapture log;
  try {
    std::vector<ParameterAssignment> assignments;
    for (const std::string& text : options.sets) assignments.push_back(ParseAssignment(text));
    const ExportProfile profile = FindProfile(options.profile);
    const bool asset = options.gltf || options.glb;
    if (asset && profile.gltf.empty())
      throw UsageError("the profile '" + profile.name +
                       "' names no glTF material textures; --gltf and --glb "
                       "need one that does (--profile gltf).");
    // Stays null when no glTF asset is asked for; the code that uses it below runs only when asset
    // is true.
    const auto mesh = asset ? ExportMesh(options.mesh, err) : nullptr;

    KGraphHost host = KGraphHost::Load(options.graph);
    const std::string name = options.graph.string();
    for (const std::string& warning : host.LoadWarnings())
      err << "warning: " << name << ": " << warning << "\n";
    // Stops before execution when loading lost elements, so no maps are exported from an
    // incomplete graph.
    if (host.LostElements()) {
      for (const std::string& line : LostElementLines(name, host, "not exporting the graph"))
        err << "error: " << line << "\n";
      return kFailure;
    }
    KGraph& graph = host.Graph();
    // These edits change the loaded graph only, as nothing here saves it. They must all come
    // before ExecuteForOutputs, which produces the textures that ReadMaps reads.
    if (options.resolution) graph.SetBaseResolution(*options.resolution);
    OffsetSeeds(graph, options.seed);
    // Rethrown as the same type with the graph's path in front, so the outer handler still returns
    // kUsage.
    try {
      ApplyAssignments(graph, assignments);
    } catch (const UsageError& e) {
      throw UsageError(name + ": " + e.what());
    }
    host.ExecuteForOutputs();
    const UsageMaps maps = ReadMaps(host);
    // For empty maps Pack returns no files, and without this check the run would go on and report
    // success.
    if (maps.rgba.empty())
      throw Engine::Exception(name +
                              ": no Output node has a usage (Albedo, Roughness...); nothing to export.");

    const std::string stem = options.graph.stem().string();
    std::vector<GltfImage> images;
    // Links a profile's file id to its index in images. Files that Pack left out have no entry,
    // which the glTF part below relies on.
    std::map<std::string, int> imageOfFile;
    for (const PackedFile& packed : Pack(profile, maps)) {
      // Taken before the push, so the size is the index the new image is about to get: 0 for the
      // first, 1 for the second.
      imageOfFile[packed.file->id] = static_cast<int>(images.size());
      images.push_back({Expand(packed.file->name, stem) + ".png",
                        EncodePacked(packed, maps, options.bitDepth.value_or(packed.file->bitDepth))});
    }

    fs::create_directories(options.outputDir);
    Engine::File::FileBatch batch;
    std::vector<fs::path> written;
    // Records each path beside the batch, so the list printed at the end matches the files that
    // were added.
    const auto add = [&](const fs::path& file, std::span<const std::uint8_t> bytes) {
      batch.Add(file, bytes);
      written.push_back(file);
    };
    // With --glb the pictures are part of the one file, so no separate PNGs are added.
    if (!options.glb)
      for (const GltfImage& image : images) add(options.outputDir / image.fileName, image.png);
    if (asset) {
      // The mesh is passed as a raw pointer, and the shared pointer above keeps it alive. The last
      // value is true only when the graph has an Opacity map.
      GltfAsset gltf{stem, mesh.get(), images, {}, maps.rgba.contains(KTextureUsage::Opacity)};
      // A texture whose file was not packed is left out of the asset, so it has no index to a
      // picture that does not exist.
      for (const auto& [texture, id] : profile.gltf)
        if (imageOfFile.contains(id)) gltf.textures[texture] = imageOfFile[id];
      // The occlusion texture is the packed file's red channel, which holds occlusion only when
      // the graph has one.
      if (!maps.rgba.contains(KTextureUsage::AmbientOcclusion)) gltf.textures.erase("occlusionTexture");
      // The buffer name given here must match the .bin file added below; change both together.
      const GltfFiles files = WriteGltf(gltf, options.glb, stem + ".bin");
      if (options.glb) {
        add(options.outputDir / (stem + ".glb"), files.main);
      } else {
        add(options.outputDir / (stem + ".bin"), files.buffer);
        add(options.outputDir / (stem + ".gltf"), files.main);
      }
    }
    batch.Commit();
    // Errors logged during a run that still finished are shown, but they do not change the exit
    // code. The paths on out appear only after Commit has returned.
    for (const std::string& line : log.Errors()) err << "error: " << line << "\n";
    for (const fs::path& file : written) out << file.string() << "\n";
    return kSuccess;
  } catch (const UsageError& e) {
    err << "error: " << e.what() << "\n";
    return kUsage;
  } catch (const std::exception& e) {
    // Logged lines come first, as they may hold the cause of the exception printed after them.
    for (const std::string& line : log.Errors()) err << "error: " << line << "\n";
    err << "error: " << e.what() << "\n";
    return kFailure;
  }
}

}  // namespace

// The parser stores into the fields of the shared options when it parses, after this function has
// returned. The returned lambda holds a copy of the pointer, which keeps those fields alive until
// the command runs.
CommandEntry AddExportCommand(CLI::App& app) {
  auto options = std::make_shared<ExportOptions>();
  auto* command = app.add_subcommand(
      "export", "Execute a graph and write its maps packed as a game engine wants them, and a glTF asset.");
  command->add_option("graph", options->graph, "Graph file");
  command->add_option("-o,--output", options->outputDir, "Folder for the files (made when missing)");
  // default_str only sets the text shown in the help. The real default is the initializer in
  // ExportOptions, so the two must be changed together, and the same goes for --mesh.
  command
      ->add_option("--profile", options->profile,
                   "Export profile: a name from --list-profiles, or a .json file")
      ->default_str("gltf");
  command->add_flag("--list-profiles", options->listProfiles, "List the export profiles and their files");
  auto* gltf = command->add_flag("--gltf", options->gltf,
                                 "Also write GRAPH.gltf (with GRAPH.bin) of the material on the mesh");
  // The parser refuses --gltf and --glb together, so RunExport can let options.glb alone choose
  // between the two forms.
  command
      ->add_flag("--glb", options->glb,
                 "Write GRAPH.glb instead: the mesh, material and pictures in one file")
      ->excludes(gltf);
  command
      ->add_option("--mesh", options->mesh,
                   "Mesh of the glTF asset: plane, cube, sphere, cylinder, torus or a file")
      ->default_str("plane");
  command
      ->add_option("--bit-depth", options->bitDepth,
                   "8 or 16 bits a sample for every file (else the profile's)")
      ->check(CLI::IsMember({8, 16}));
  AddResolutionOption(*command, options->resolution,
                      "Texture size WxH (or N for NxN) instead of the stored one, up to 4096");
  AddResourcesOption(*command, options->resourceRoots);
  AddSetOption(*command, options->sets);
  AddSeedOption(*command, options->seed);
  return {command, [options](const CommandStreams& io) { return RunExport(*options, io.out, io.err); }};
}

}  // namespace Quorvel::Kiln::Cli
