// The engine's PDF viewer, as this program lets it run. The viewer is a script of the engine's own in a
// frame inside each document frame, on an origin of its own. Here it runs none of a document's own
// JavaScript, compiles nothing of a document's fonts into code and offers no editing; its "print" and
// "save" hand the shown document to the window, which prints it through the system's print dialog and
// saves it through its downloads.
#pragma once

#include <functional>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace orvalin::shell {

enum class ViewerRequest { Print, Save };

// Sets the viewer up in every viewer frame of the view's content, before the viewer's own scripts run,
// and hands each print or save of a viewer to `on_request`, on the main thread. The requests travel
// through a script world of the window's own, in which only a relay in the viewer frames runs: no other
// frame can send them.
void install_pdf_viewer(WebKitUserContentManager* content, std::function<void(ViewerRequest)> on_request);

}  // namespace orvalin::shell
