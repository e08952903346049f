#include "shell/app_scheme.h"

#include <string_view>
#include <vector>

#include "shell/assets.h"
#include "shell/scheme_response.h"

namespace orvalin::shell {

// A worker runs under the policy of its own script's answer, not the page's. The front end's workers
// (the PDF text reader, which parses files from outside; the home list's derivation in a browser) load
// their modules from the program's origin and need nothing else: no connection, no frame, no image, no
// code made from text. For a script the page loads itself this header means nothing.
const char* const kWorkerPolicy = "default-src 'none'; script-src 'self'; base-uri 'none'; form-action 'none'";

void serve_asset(WebKitURISchemeRequest* request, const HostConfig& config, const std::string& page_policy,
                 const std::string& path) {
    const AssetEntry* entry = config.assets.resolve(path);
    if (entry == nullptr) {
        finish_text(request, 404, "text/plain; charset=utf-8", "not found");
        return;
    }
    auto bytes = decompress(*entry);
    if (!bytes) {
        finish_text(request, 500, "text/plain; charset=utf-8", "damaged asset");
        return;
    }
    if (!is_html(entry->path)) {
        static const std::string worker_policy = kWorkerPolicy;
        const bool script = content_type_for(entry->path).starts_with("text/javascript");
        finish_bytes(request, 200, content_type_for(entry->path), std::move(*bytes),
                     {.security_policy = script ? &worker_policy : nullptr, .no_store = false});
        return;
    }
    std::string policy = page_policy;
    if (!entry->inline_script_hashes.empty()) {
        std::vector<std::string> hashes = config.assets.script_hashes();
        std::string_view rest = entry->inline_script_hashes;
        while (!rest.empty()) {
            auto space = rest.find(' ');
            hashes.emplace_back(rest.substr(0, space));
            rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        }
        policy = build_security_policy(config.csp, hashes);
    }
    finish_bytes(request, 200, content_type_for(entry->path), std::move(*bytes), {.security_policy = &policy});
}

}  // namespace orvalin::shell
