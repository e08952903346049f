// The one managed state of the core: the opened storage (Ready) or the error that made it
// unavailable (Failed). It never changes variant during a process and is read-only once registered.
#pragma once

#include <filesystem>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "storage/app_error.h"
#include "storage/document_records.h"
#include "storage/master_key.h"

namespace orvalin::storage {
class Database;
}

namespace orvalin::app {

struct ReadyState {
    std::filesystem::path vault_dir;
    storage::MasterKey master_key;
    std::vector<storage::RecoveryWarning> recovery_warnings;
    std::shared_ptr<storage::Database> db;
    std::filesystem::path data_dir;  // the folder of the database and the vault (the restore's journal)
};

class AppState {
public:
    static AppState failed(storage::AppError error) { return AppState(std::move(error)); }
    static AppState ready(ReadyState state) { return AppState(std::move(state)); }

    const storage::AppError* failure() const noexcept { return std::get_if<storage::AppError>(&value_); }
    const ReadyState* ready() const noexcept { return std::get_if<ReadyState>(&value_); }

private:
    explicit AppState(storage::AppError error) : value_(std::move(error)) {}
    explicit AppState(ReadyState state) : value_(std::move(state)) {}

    std::variant<storage::AppError, ReadyState> value_;
};

}  // namespace orvalin::app
