/*
 * Lists the GPU devices and lets the command line pick one. The listing, as text or JSON, marks
 * the device a render would take by default. Picking one passes its index straight to the engine
 * while the command line is parsed.
 */
#include "DeviceChoice.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "KilnCli.h"
#include "engine/JsonFields.h"
#include "engine/gpu/GpuDevices.h"

namespace Quorvel::Kiln::Cli {

namespace {

/// The device a render takes when none is named, as `OpenHeadlessDisplay` chooses it: with no
/// device but software ones, Mesa's surfaceless platform, which draws on the first of them.
std::optional<int> DefaultDevice(const std::vector<Engine::GpuDeviceInfo>& devices) {
  // With device 0 software, 1 hardware with a problem and 2 working hardware, the answer is 2.
  // With only a software device 0, the line after the loop answers 0.
  for (const auto& device : devices)
    if (!device.software && device.problem.empty()) return device.index;
  if (!devices.empty()) return devices.front().index;
  return std::nullopt;
}

}  // namespace

CLI::Option* AddDevicesFlag(CLI::App& command, bool& devices) {
  return command.add_flag("--devices", devices,
                          "List the GPU (EGL) devices by index, for --device N or KILN_DEVICE=N, instead");
}

int ListDevices(bool json, std::ostream& out) {
  const auto devices = Engine::ListGpuDevices();
  const auto chosen = DefaultDevice(devices);
  // With no devices this prints an empty array and no explanatory sentence, so the output stays
  // JSON. Every entry has the same keys, with empty strings where the text form leaves a part out.
  if (json) {
    Engine::Json::Value list = Engine::Json::Value::array();
    for (const auto& d : devices)
      list.push_back({{"index", d.index},
                      {"vendor", d.vendor},
                      {"renderer", d.renderer},
                      {"driver", d.driver},
                      {"deviceFile", d.deviceFile},
                      {"software", d.software},
                      {"default", chosen == d.index},
                      {"problem", d.problem}});
    out << list.dump(2) << "\n";
    return kSuccess;
  }
  if (devices.empty()) out << "EGL lists no devices; the context is made on Mesa's surfaceless platform.\n";
  for (const auto& d : devices) {
    // A device with a problem shows that text in parentheses in place of its renderer.
    out << d.index << ": " << (d.problem.empty() ? d.renderer : "(" + d.problem + ")");
    if (!d.vendor.empty()) out << "  vendor " << d.vendor;
    if (!d.driver.empty()) out << "  driver " << d.driver;
    if (!d.deviceFile.empty()) out << "  " << d.deviceFile;
    if (d.software) out << "  software";
    if (chosen == d.index) out << "  (default)";
    out << "\n";
  }
  return kSuccess;
}

// No variable keeps the index: the callback selects the device during the parse, so the parse has
// to come before the GPU context is made. The check refuses negative numbers, but whether the
// index exists is not tested here.
CLI::Option* AddDeviceOption(CLI::App& command) {
  return command
      .add_option_function<int>(
          "--device", [](const int& index) { Engine::SelectGpuDevice(index); },
          "The GPU (EGL) device to draw on, by its index in kiln info --devices (default: KILN_DEVICE, else "
          "the first that is not a software renderer)")
      ->check(CLI::NonNegativeNumber);
}

}  // namespace Quorvel::Kiln::Cli
