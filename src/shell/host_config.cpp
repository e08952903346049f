/*
 * Turns the configuration text and the asset map into one HostConfig or a description of what is
 * wrong. Bad syntax is found by a parse that does not throw, while a missing key or a value of the
 * wrong type throws inside the try block and is turned into an error as well. A caller therefore
 * gets a filled configuration or a reason, not a JSON exception.
 */
#include "shell/host_config.h"

#include <nlohmann/json.hpp>

namespace orvalin::shell {

std::expected<HostConfig, std::string> build_host_config(std::string_view config_json, AssetMap assets) {
    // With exceptions turned off by the last argument, malformed text yields a discarded value,
    // which the next line tests.
    nlohmann::json doc = nlohmann::json::parse(config_json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::unexpected("host configuration is not a JSON object");
    try {
        HostConfig config;
        config.product_name = doc.at("productName").get<std::string>();
        config.main_binary_name = doc.at("mainBinaryName").get<std::string>();
        config.version = doc.at("version").get<std::string>();
        config.identifier = doc.at("identifier").get<std::string>();
        const auto& window = doc.at("window");
        config.window.label = window.at("label").get<std::string>();
        config.window.url = window.at("url").get<std::string>();
        config.window.title = window.at("title").get<std::string>();
        config.window.width = window.at("width").get<int>();
        config.window.height = window.at("height").get<int>();
        config.window.min_width = window.at("minWidth").get<int>();
        config.window.min_height = window.at("minHeight").get<int>();
        config.csp = doc.at("security").at("csp").get<std::string>();
        // The list of capabilities may be absent and then stays empty, but an entry that is
        // present needs all three keys, or the whole configuration fails.
        for (const auto& cap : doc.value("capabilities", nlohmann::json::array())) {
            config.capabilities.push_back({cap.at("identifier").get<std::string>(),
                                           cap.at("windows").get<std::vector<std::string>>(),
                                           cap.at("permissions").get<std::vector<std::string>>()});
        }
        if (config.identifier.empty()) return std::unexpected("host configuration has an empty identifier");
        config.assets = std::move(assets);
        // The lookup goes through config.assets because the parameter was moved from just above. A
        // window address that is not in the map is refused here, before a window could be opened
        // on it.
        if (config.assets.find(config.window.url) == nullptr) {
            return std::unexpected("the embedded front end has no " + config.window.url);
        }
        return config;
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string("host configuration: ") + e.what());
    }
}

}  // namespace orvalin::shell
