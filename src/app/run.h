// The program's entry routine: builds the window shell with the file dialog, the set-up hook and the
// command handler, hands it the host configuration and runs its event loop.
#pragma once

namespace orvalin::app {

int run(int argc, char** argv);

}  // namespace orvalin::app
