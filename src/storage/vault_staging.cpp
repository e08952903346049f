#include "storage/vault_staging.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;

bool is_missing(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// Copies the document's current vault file to its ".bak" and makes the copy durable. The copy's own
// answer tells whether there was a file: "no such file" means nothing to keep (false). Asking for
// the metadata first would take a failing look-up for "no file" and overwrite the file unprotected.
Result<bool> back_up_current_file(const fs::path& vault_dir, std::string_view id, VaultFileOps& ops) {
    auto bin = vault_file_path(vault_dir, id);
    if (!bin) return std::unexpected(bin.error());
    auto bak = vault_backup_path(vault_dir, id);
    if (!bak) return std::unexpected(bak.error());
    if (auto ec = ops.copy_file(*bin, *bak)) {
        if (is_missing(ec)) return false;
        // A copy that failed half-way may have left part of a ".bak": the ".bin" is intact, so the
        // partial copy goes.
        (void)ops.remove(*bak);
        return std::unexpected(io_error(kVaultBackupPrefix, ec));
    }
    std::error_code ec = ops.flush_file(*bak);
    if (!ec) ec = ops.flush_directory(vault_dir);
    if (ec) {
        (void)ops.remove(*bak);
        return std::unexpected(io_error(kVaultBackupPrefix, ec));
    }
    return true;
}

void undo_one(const fs::path& vault_dir, const StagedFile& entry, VaultFileOps& ops) {
    if (entry.had_backup) {
        (void)restore_vault_backup(vault_dir, entry.id, ops);
    } else if (entry.remove_on_undo) {
        (void)delete_vault_file(vault_dir, entry.id, ops);
    }
}

}  // namespace

Result<StagedFile> stage_vault_file(const fs::path& vault_dir, VaultKeyBytes master_key, std::string_view id,
                                    std::span<const std::uint8_t> content, CurrentFile current, VaultFileOps& ops) {
    StagedFile staged{std::string(id), false, false};
    if (current == CurrentFile::Keep) {
        auto had_backup = back_up_current_file(vault_dir, id, ops);
        if (!had_backup) return std::unexpected(had_backup.error());
        staged.had_backup = *had_backup;
        staged.remove_on_undo = !*had_backup;
    }
    if (auto written = write_vault_file(vault_dir, master_key, id, content, ops); !written) {
        // The failed write may have left its temporary file, or even put the new file in place before
        // failing to make it durable: this document goes back as it was.
        if (auto tmp = vault_temp_path(vault_dir, id)) (void)ops.remove(*tmp);
        undo_one(vault_dir, staged, ops);
        return std::unexpected(written.error());
    }
    return staged;
}

void undo_staging(const fs::path& vault_dir, const std::vector<StagedFile>& staged, VaultFileOps& ops) {
    for (const auto& entry : staged) undo_one(vault_dir, entry, ops);
}

bool follow_failed_commit(CommitOutcome outcome, const fs::path& vault_dir, const std::vector<StagedFile>& staged,
                          VaultFileOps& ops) {
    switch (outcome) {
        case CommitOutcome::RolledBack:
            undo_staging(vault_dir, staged, ops);
            return false;
        case CommitOutcome::Unknown:
            return false;
        case CommitOutcome::Committed:
            return true;
    }
    return false;
}

void delete_staged_backups(const fs::path& vault_dir, const std::vector<StagedFile>& staged, VaultFileOps& ops) {
    for (const auto& entry : staged) {
        if (entry.had_backup) (void)delete_vault_backup(vault_dir, entry.id, ops);
    }
}

}  // namespace orvalin::storage
