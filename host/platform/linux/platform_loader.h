// The Linux platform as the process sees it: the toolkit and the engine come with the platform layer's
// module (kelsor-platform-gtk), which links both and is loaded beside the executable when the run step
// asks for the engine. The executable links neither, so a missing engine library is a build error the
// host reports rather than the dynamic loader's refusal to start the process.
#pragma once

#include "host/platform/platform.h"

namespace host::gtk {

// The process's one platform: answers the random source itself; loads the module on loadEngine and
// hands every other request to it. Lives until the process ends.
platform::Platform& linuxPlatform();

} // namespace host::gtk
