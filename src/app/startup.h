// Start-up: the set-up hook that opens the storage, repairs the vault and registers the state.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "shell/platform.h"
#include "storage/key_store.h"
#include "storage/master_key.h"
#include "storage/reconcile.h"

namespace orvalin::storage {
class Database;
}

namespace orvalin::app {

// Builds the state for an application data directory, with the given credential store. Never fails:
// a storage failure becomes the Failed state.
AppState open_storage(const std::filesystem::path& app_data_dir, storage::KeyStore& key_store);

// Repairs the vault after an interrupted restore and clears leftovers (.bak, .tmp and orphan files);
// answers the documents whose files need a manual check. Failures are only logged.
std::vector<storage::RecoveryWarning> repair_vault(const storage::Database& db, const std::filesystem::path& vault_dir,
                                                  const storage::MasterKey& key, bool database_is_new);

// The quarantined entries of the reconciliation, in its order, each with its document's case (none
// when the database has no record for it or cannot read it).
std::vector<storage::RecoveryWarning> collect_recovery_warnings(const std::vector<storage::BackupVerdict>& verdicts,
                                                                const storage::Database& db);

// Takes the data folder's lock for this process, once: it is then kept in the state registry until the
// process ends, and a later run of the set-up finds it there. Another process holding the folder: that
// error (ProfileInUse), with nothing of the folder opened.
std::optional<storage::AppError> hold_profile(shell::AppHandle& app, const std::filesystem::path& app_data_dir);

// The shell's question before it makes the page's view, and after each run of the set-up: whether this
// process holds the data folder, taking it when it is free (hold_profile). No data folder: false.
bool hold_data_folder(shell::AppHandle& app);

// Reports every mode that the file system refused the storage (vfat, exFAT, NFS) to the log, as a
// warning: the start or the write that asked for it goes on.
void report_mode_failures_to_log();

// The set-up hook: resolves the application data directory (the program ends when there is none),
// takes the folder's lock (refused: the state is Failed, and neither the key store nor the folder's
// files were touched), opens the storage and registers the state, telling the shell while the
// credential store waits for the user. Run again, after a failure, when the page asks for it
// (retry_setup). `setup` uses the platform's credential store; `setup_with` the one given, asked for
// only once the folder is held.
void setup_with(shell::AppHandle& app, const std::function<storage::KeyStore&()>& key_store);
void setup(shell::AppHandle& app);

}  // namespace orvalin::app
