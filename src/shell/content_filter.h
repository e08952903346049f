// What the window may load, in every frame it holds (the engine's PDF viewer and workers included):
// the program's own schemes and the local kinds of address the page and the viewer make (blob:, data:,
// about:), nothing from the network (http, https, ws, wss) and nothing from the disk (file). The program
// never needs either; a flaw in a frame would otherwise be enough to send a decrypted document away.
// The rules are the engine's content filter, compiled once and kept compiled under the cache folder.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

typedef struct _WebKitUserContentFilter WebKitUserContentFilter;

namespace orvalin::shell {

// The rule list, in the engine's content-rule JSON form.
std::string_view content_rules();

// The identifier the compiled rules are kept under: it names the rules' text, so that rules changed by a
// newer program are compiled again rather than read from an older compilation.
std::string content_rules_identifier(std::string_view rules);

// A compiled filter, or why none could be made. The filter reference is the receiver's to unref.
using FilterReady = std::function<void(std::expected<WebKitUserContentFilter*, std::string>)>;

// Gives the compiled `rules` on the main loop: read from `store_dir` when compiled there before, else
// compiled into it. When the folder cannot hold the compilation, it is compiled into a new folder of its
// own under `temporary_parent` (the system's temporary folder when empty) instead, which is left for the
// system to clear. Only when the engine cannot compile the rules at all does `ready` get a failure.
void prepare_content_filter(const std::filesystem::path& store_dir, std::string_view rules, FilterReady ready,
                            const std::filesystem::path& temporary_parent = {});

}  // namespace orvalin::shell
