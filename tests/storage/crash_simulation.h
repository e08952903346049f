// Crash simulation: a child process that stops dead (_exit: no clean-up, no destructors, no
// flushing of anything the program has not flushed itself) just before or just after its Nth vault
// file operation, or inside the database commit.
#pragma once

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "storage/database.h"
#include "storage/vault_file_ops.h"

namespace orvalin::storage::testing {

namespace fs = std::filesystem;

inline constexpr int kCrashExitCode = 0x42;

// Where a child stops: before or after its Nth file operation, inside the database commit, or not at all.
enum class CrashPoint { BeforeCall, AfterCall, InsideCommit, Never };

inline std::string describe(CrashPoint point, std::size_t n) {
    switch (point) {
        case CrashPoint::BeforeCall:
            return "stop before file operation " + std::to_string(n);
        case CrashPoint::AfterCall:
            return "stop after file operation " + std::to_string(n);
        case CrashPoint::InsideCommit:
            return "stop inside the database commit";
        case CrashPoint::Never:
            return "no stop";
    }
    return "";
}

// Every point of an operation that makes `calls` file operations: before and after each, inside the
// commit, and none.
inline std::vector<std::pair<CrashPoint, std::size_t>> crash_points(std::size_t calls) {
    std::vector<std::pair<CrashPoint, std::size_t>> points;
    for (std::size_t n = 1; n <= calls; ++n) {
        points.emplace_back(CrashPoint::BeforeCall, n);
        points.emplace_back(CrashPoint::AfterCall, n);
    }
    points.emplace_back(CrashPoint::InsideCommit, 0);
    points.emplace_back(CrashPoint::Never, 0);
    return points;
}

// The real file system, with the process ending on the spot at the chosen call.
class CrashingVaultFileOps final : public VaultFileOps {
public:
    CrashingVaultFileOps(std::size_t crash_at, bool after) : crash_at_(crash_at), after_(after) {}
    // Stops at a file operation's point; at any other point it lets every call through.
    CrashingVaultFileOps(CrashPoint point, std::size_t n)
        : CrashingVaultFileOps(point == CrashPoint::BeforeCall || point == CrashPoint::AfterCall ? n : 0,
                               point == CrashPoint::AfterCall) {}

private:
    static VaultFileOps& inner() { return system_vault_file_ops(); }

    template <class F>
    auto step(F&& call) {
        ++calls_;
        if (calls_ == crash_at_ && !after_) ::_exit(kCrashExitCode);
        auto result = call();
        if (calls_ == crash_at_ && after_) ::_exit(kCrashExitCode);
        return result;
    }

public:

    std::expected<bool, std::error_code> create_directories(const fs::path& dir) override {
        return step([&] { return inner().create_directories(dir); });
    }
    std::expected<std::vector<std::uint8_t>, std::error_code> read_file(const fs::path& file) override {
        return step([&] { return inner().read_file(file); });
    }
    std::error_code write_file(const fs::path& file, const FileContent& content) override {
        return step([&] { return inner().write_file(file, content); });
    }
    std::error_code flush_file(const fs::path& file) override {
        return step([&] { return inner().flush_file(file); });
    }
    std::error_code rename(const fs::path& from, const fs::path& to) override {
        return step([&] { return inner().rename(from, to); });
    }
    std::error_code copy_file(const fs::path& from, const fs::path& to) override {
        return step([&] { return inner().copy_file(from, to); });
    }
    std::error_code remove(const fs::path& file) override {
        return step([&] { return inner().remove(file); });
    }
    std::error_code flush_directory(const fs::path& dir) override {
        return step([&] { return inner().flush_directory(dir); });
    }
    bool exists(const fs::path& file) override {
        return step([&] { return inner().exists(file); });
    }
    std::expected<std::vector<fs::path>, std::error_code> list_directory(const fs::path& dir) override {
        return step([&] { return inner().list_directory(dir); });
    }

private:
    std::size_t calls_ = 0;
    std::size_t crash_at_;
    bool after_;
};

// Makes the connection's next commit end the process, for InsideCommit.
inline void stop_inside_commit(const Database& db) {
    db.with_connection([](sqlite3* conn) {
        sqlite3_commit_hook(conn, [](void*) -> int { ::_exit(kCrashExitCode); }, nullptr);
    });
}

// Runs `body` in a child process and returns how it ended: the exit code, or -1 for a signal.
template <class F>
int in_child(F&& body) {
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orvalin::storage::testing
