// The host configuration of the desktop window, fixed when the program is built (config/host.json
// becomes the embedded text that build_host_config reads).
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.h"

namespace orvalin::shell {

struct WindowConfig {
    std::string label;
    std::string url;
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> permissions;
};

struct HostConfig {
    std::string product_name;
    std::string main_binary_name;
    std::string version;
    std::string identifier;
    WindowConfig window;
    std::string csp;                       // the page's security policy, as configured
    std::vector<Capability> capabilities;  // the window's grants on the shell's own functions
    AssetMap assets;

    // The policy sent with HTML responses: the configured one with the script hashes added.
    std::string page_security_policy() const { return build_security_policy(csp, assets.script_hashes()); }
};

// Reads the configuration text and joins it with the asset map. Fails with a description when the
// text is not a complete configuration.
std::expected<HostConfig, std::string> build_host_config(std::string_view config_json, AssetMap assets);

}  // namespace orvalin::shell
