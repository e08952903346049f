// The script that makes the program's own page a desktop page: the desktop flag and the bridge that
// carries the page's commands to the command channel.
#pragma once

#include <string>
#include <string_view>

namespace orvalin::shell {

// The script injected at document start into the main frame of the program's own pages (never into
// frames, never into a served document), before any page script: the desktop flag and the bridge
// whose invoke(command, args) carries a command over the same-origin channel with the channel key, and
// the origin on which the page frames the stored documents. A window driven by the test driver also
// shows the key to its page, for tests that send hand-made bodies.
std::string bridge_script(std::string_view channel_key, bool expose_key_to_automation = false);

}  // namespace orvalin::shell
