// The front end and host configuration compiled into the program. The definitions are generated at
// build time from config/host.json and the front end's build output (see packer/pack_assets.cpp).
#pragma once

#include <span>
#include <string_view>

#include "shell/assets.h"

namespace orvalin::shell::embedded {

std::span<const AssetEntry> entries();
std::span<const std::string_view> script_hashes();
std::string_view config_json();

}  // namespace orvalin::shell::embedded
