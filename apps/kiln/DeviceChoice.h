#pragma once

#include <iosfwd>
#include <optional>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace Quorvel::Kiln::Cli {

/// `--devices`: list the GPU devices instead of describing graphs.
CLI::Option* AddDevicesFlag(CLI::App& command, bool& devices);
/// Lists the EGL devices by index (vendor, renderer, driver, device file, software or not), and
/// which one a render would take; as a JSON array with `json`.
int ListDevices(bool json, std::ostream& out);

/// `--device N`: the EGL device to draw on, chosen before the context is made (`SelectGpuDevice`).
CLI::Option* AddDeviceOption(CLI::App& command);

}  // namespace Quorvel::Kiln::Cli
