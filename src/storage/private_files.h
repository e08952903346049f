// The user's data folder is the user's alone: the folders the program keeps data in are 0700 and the
// files in them 0600, whatever the process's umask, so that no other account on the machine can list
// the vault or copy the database, its write-ahead log or a document's file.
//
// As far as the file system lets it: one that keeps no Unix modes of its own (vfat, exFAT: the mount
// decides them) or a server that will not change them (NFS with root squashed, a read-only mount)
// refuses. Such a refusal is reported and is no failure of the start or of the write that asked for
// the mode: the user chose that disk for the data, and a write refused for it would lose their work.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <system_error>

#include <sys/types.h>

namespace orvalin::storage {

inline constexpr mode_t kPrivateDirectoryMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

// Sets an entry's mode: chmod(2) on `path`, or fchmod(2) on `fd` when it is not -1; no error, or the
// system's.
using ModeSetter = std::function<std::error_code(const std::filesystem::path& path, int fd, mode_t mode)>;
// Puts `setter` in the place of the system's calls for every mode the storage sets, and returns the one
// it replaced (an empty function puts the system's calls back). Tests make it refuse as those file
// systems do: they run as root, where the system's own calls never refuse.
ModeSetter use_mode_setter(ModeSetter setter);

// Where a refused mode is told, with the entry and the system's error: the program's log. Nowhere until
// one is given; returns the one it replaced.
using ModeFailureReport = std::function<void(const std::filesystem::path& path, std::error_code error)>;
ModeFailureReport report_mode_failures_to(ModeFailureReport report);

// Gives the entry `mode` (through `fd` when it is open); a refusal is reported and goes no further.
void tighten_mode(const std::filesystem::path& path, mode_t mode, int fd = -1);

// Creates the directory and its missing parents, each one it creates 0700 whatever the umask, and
// makes the directory itself 0700 if it was there already (the parents that were there are not
// changed); a mode the file system refuses is reported (tighten_mode). The value tells whether the
// directory itself was created by this call.
std::expected<bool, std::error_code> create_private_directories(const std::filesystem::path& dir);

// Takes every permission of the group and of others from the folder and from everything under it:
// folders become 0700, files keep at most 0600 (read and write for the owner). Symbolic links are
// neither followed nor changed (the folder itself may be one, made by the user, and is followed), nor is
// anything that is neither a file nor a folder. A missing folder is success. Every entry is tried; the
// first failure is the answer (a mode refused included: the caller reports it once for the whole tree).
std::error_code make_tree_private(const std::filesystem::path& dir);

}  // namespace orvalin::storage
