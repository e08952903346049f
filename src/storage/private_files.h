// The user's data folder is the user's alone: the folders the program keeps data in are 0700 and the
// files in them 0600, whatever the process's umask, so that no other account on the machine can list
// the vault or copy the database, its write-ahead log or a document's file.
#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

#include <sys/types.h>

namespace orvalin::storage {

inline constexpr mode_t kPrivateDirectoryMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

// Creates the directory and its missing parents, each one it creates 0700 whatever the umask, and
// makes the directory itself 0700 if it was there already (the parents that were there are not
// changed). The value tells whether the directory itself was created by this call.
std::expected<bool, std::error_code> create_private_directories(const std::filesystem::path& dir);

// Takes every permission of the group and of others from the folder and from everything under it:
// folders become 0700, files keep at most 0600 (read and write for the owner). Symbolic links are
// neither followed nor changed (the folder itself may be one, made by the user, and is followed), nor is
// anything that is neither a file nor a folder. A missing folder is success. Every entry is tried; the first failure is the answer.
std::error_code make_tree_private(const std::filesystem::path& dir);

}  // namespace orvalin::storage
