// Fault injection for the vault's file operations: passes every call through to another
// implementation (the real file system by default) and makes the Nth call fail without doing it,
// or, for crash simulation in a child process, ends the process right before the Nth call.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "storage/vault_file_ops.h"

namespace orvalin::storage::testing {

class FailingVaultFileOps final : public VaultFileOps {
public:
    explicit FailingVaultFileOps(VaultFileOps& inner = system_vault_file_ops()) : inner_(inner) {}

    // Makes the call with this 1-based number fail with `error`; 0 lets every call through.
    void fail_call(std::size_t number, std::error_code error = std::error_code(EIO, std::generic_category())) {
        fail_at_ = number;
        error_ = error;
    }
    // Ends the process (_exit with `status`) instead of making the call with this 1-based number: what
    // was done before stays on disk exactly as a crash at that point would leave it. Use in a
    // child process only.
    void crash_before_call(std::size_t number, int status = 0) {
        crash_at_ = number;
        crash_status_ = status;
    }
    // Makes every call of the named operation fail with `error`.
    void fail_operation(std::string name, std::error_code error = std::error_code(EIO, std::generic_category())) {
        fail_name_ = std::move(name);
        error_ = error;
    }
    // The names of the operations called so far, in order (the failed one included).
    const std::vector<std::string>& calls() const { return calls_; }
    void reset() {
        calls_.clear();
        fail_at_ = 0;
        fail_name_.clear();
    }

    std::expected<bool, std::error_code> create_directories(const std::filesystem::path& dir) override {
        if (auto ec = tick("create_directories")) return std::unexpected(ec);
        return inner_.create_directories(dir);
    }
    std::expected<std::vector<std::uint8_t>, std::error_code> read_file(const std::filesystem::path& file) override {
        if (auto ec = tick("read_file")) return std::unexpected(ec);
        return inner_.read_file(file);
    }
    std::error_code write_file(const std::filesystem::path& file, const FileContent& content) override {
        if (auto ec = tick("write_file")) return ec;
        return inner_.write_file(file, content);
    }
    std::error_code flush_file(const std::filesystem::path& file) override {
        if (auto ec = tick("flush_file")) return ec;
        return inner_.flush_file(file);
    }
    std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (auto ec = tick("rename")) return ec;
        return inner_.rename(from, to);
    }
    std::error_code copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (auto ec = tick("copy_file")) return ec;
        return inner_.copy_file(from, to);
    }
    std::error_code remove(const std::filesystem::path& file) override {
        if (auto ec = tick("remove")) return ec;
        return inner_.remove(file);
    }
    std::error_code flush_directory(const std::filesystem::path& dir) override {
        if (auto ec = tick("flush_directory")) return ec;
        return inner_.flush_directory(dir);
    }
    bool exists(const std::filesystem::path& file) override {
        if (tick("exists")) return false;
        return inner_.exists(file);
    }
    std::expected<std::vector<std::filesystem::path>, std::error_code> list_directory(
        const std::filesystem::path& dir) override {
        if (auto ec = tick("list_directory")) return std::unexpected(ec);
        return inner_.list_directory(dir);
    }

private:
    std::error_code tick(const char* name) {
        calls_.emplace_back(name);
        if (crash_at_ != 0 && calls_.size() == crash_at_) ::_exit(crash_status_);
        if ((fail_at_ != 0 && calls_.size() == fail_at_) || (!fail_name_.empty() && fail_name_ == name)) {
            return error_;
        }
        return {};
    }

    VaultFileOps& inner_;
    std::vector<std::string> calls_;
    std::size_t fail_at_ = 0;
    std::size_t crash_at_ = 0;
    int crash_status_ = 0;
    std::string fail_name_;
    std::error_code error_;
};

}  // namespace orvalin::storage::testing
