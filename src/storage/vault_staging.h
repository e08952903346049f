// Writing new vault files for documents whose records are about to change in one database
// transaction, so that a stop at any moment leaves each document's old version or its new one:
//
//   1. the document's current ".bin", when it is worth keeping, is copied to ".bak" and the copy
//      made durable;
//   2. the new content is written over the ".bin" and made durable;
//   3. (the caller) the database transaction commits the new records;
//   4. the ".bak" copies are deleted.
//
// Before the commit each ".bak" matches the database, after it each ".bin" does: the next start
// settles any copy left behind by checksum (see reconcile.h). A failure before the commit is undone
// with undo_staging.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/app_error.h"
#include "storage/vault.h"
#include "storage/vault_file_ops.h"

namespace orvalin::storage {

// What becomes of a document's current vault file while its new one is staged.
enum class CurrentFile {
    // Copied to ".bak" first and put back by an undo; when there is none, an undo removes the new file.
    Keep,
    // Written over without a copy: it does not hold what its record says (missing or damaged), so no
    // start could settle a copy of it, and an undo leaves whatever the ".bin" then holds.
    Overwrite,
};

// One document whose new vault file has been written: `had_backup` when a previous vault file was
// copied to its ".bak" first; `remove_on_undo` when an undo removes the new file (nothing was there).
struct StagedFile {
    std::string id;
    bool had_backup = false;
    bool remove_on_undo = false;

    bool operator==(const StagedFile&) const = default;
};

// Steps 1 and 2 for one document. On failure this document's files are put back as they were (as far
// as the failure allows; the next start settles the rest) and the error is returned.
Result<StagedFile> stage_vault_file(const std::filesystem::path& vault_dir, VaultKeyBytes master_key,
                                    std::string_view id, std::span<const std::uint8_t> content, CurrentFile current,
                                    VaultFileOps& ops = system_vault_file_ops());

// Undoes steps 1 and 2 for every staged entry, in order: the ".bak" back over the ".bin", or the new
// file removed where there was none. Failures are ignored; the next start settles what they leave.
void undo_staging(const std::filesystem::path& vault_dir, const std::vector<StagedFile>& staged,
                  VaultFileOps& ops = system_vault_file_ops());

// What the database holds after it reported a failure of the transaction that the staged files wait
// for: a commit can report an error after its rows were written.
enum class CommitOutcome { RolledBack, Committed, Unknown };

// Makes the staged files follow what the database holds after a failed commit, so that no record is
// left pointing at the wrong file: rolled back, the staging is undone; not known, the files stay for the
// next start, which settles them by checksum (each ".bak" matches the old rows, each ".bin" the new).
// True when the transaction committed after all: the caller goes on as after a commit.
bool follow_failed_commit(CommitOutcome outcome, const std::filesystem::path& vault_dir,
                          const std::vector<StagedFile>& staged, VaultFileOps& ops = system_vault_file_ops());

// Step 4: deletes the ".bak" of every staged entry that had one, in order; failures are ignored (the
// next start settles what is left).
void delete_staged_backups(const std::filesystem::path& vault_dir, const std::vector<StagedFile>& staged,
                           VaultFileOps& ops = system_vault_file_ops());

}  // namespace orvalin::storage
