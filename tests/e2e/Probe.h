// The names the driver and its probe library (loaded into Pelmorin.exe by a window hook) agree on.
#pragma once

namespace e2e {

// Registered message that asks the probe, inside the program, to describe the window it is sent to:
// its system menu items, its icons and its controls' texts in their fonts, which another process
// cannot read under every system.
constexpr char kDescribeWindowMessage[] = "PelmorinE2E.DescribeWindow";
// Shared memory the probe writes the description into; the program's process id follows.
constexpr char kDescriptionMappingPrefix[] = "PelmorinE2E.Description.";
constexpr unsigned kDescriptionMappingSize = 8192;
// Exported hook procedure of the probe library.
constexpr char kProbeHookName[] = "DescribeWindowProbe";

} // namespace e2e
