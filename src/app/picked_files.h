// Temporary home of the picked-file check until document intake lands in storage/.
#pragma once
#include <filesystem>
#include "storage/app_error.h"
#include "storage/document_records.h"
namespace orvalin::app {
storage::Result<storage::PickedFile> picked_file_info(const std::filesystem::path& path);
}
