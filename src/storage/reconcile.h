// Start-up repair of the vault directory, run once per start after the database is open and before
// any command is served, in this order: reconcile_backups, clean_tmp_files, clean_orphan_files.
//
// - A ".bak" (left by a restore that did not finish) is settled by checksum against the database:
//   the ".bin" already matches (the restore committed): the ".bak" goes; the ".bak" matches (the
//   restore did not commit): it goes back over the ".bin". Anything else is quarantined: both files
//   stay and the document is reported until a later start settles it.
// - ".tmp" files are the remains of writes that never finished; they are never the only copy.
// - A ".bin" without a record is removed, except at a start whose database file did not exist
//   before: a new, empty database proves nothing about the files it finds, so they are kept, and
//   their identifiers are remembered in kKeptUnclaimedListName so that later starts keep them too
//   (the database they belong to may come back).
//
// File names are taken apart at their last "."; extensions compare exactly ("bak", "tmp", "bin");
// a name whose only "." is its first character has no extension. Entries are taken in the order the
// directory listing gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/app_error.h"
#include "storage/database.h"
#include "storage/vault.h"
#include "storage/vault_file_ops.h"

namespace orvalin::storage {

// The verdict on one ".bak".
enum class ReconcileOutcome : std::uint8_t {
    Restored = 0,     // the ".bak" matched the record and was moved over the ".bin"
    Redundant = 1,    // the ".bin" already matched the record; the ".bak" was deleted
    Quarantined = 2,  // no record, neither file matched, or the delete or rename failed; both stay
};

std::string_view reconcile_outcome_name(ReconcileOutcome outcome) noexcept;

using BackupVerdict = std::pair<std::string, ReconcileOutcome>;

inline constexpr std::string_view kVaultListPrefix = "קריאת תיקיית הכספת נכשלה";

// Whether `orvalin.db` exists in the application data directory (a failure to read its metadata
// counts as absent). Start-up asks this before it opens the database, to know whether the database
// is new at this start.
bool database_file_exists(const std::filesystem::path& app_data_dir);

// The identifiers of the ".bak" files in the vault, in listing order. No vault directory: none.
Result<std::vector<std::string>> list_backup_ids(const std::filesystem::path& vault_dir,
                                                 VaultFileOps& ops = system_vault_file_ops());

// Settles every ".bak"; fails only when the directory cannot be listed.
Result<std::vector<BackupVerdict>> reconcile_backups(const Database& db, const std::filesystem::path& vault_dir,
                                                     VaultKeyBytes master_key,
                                                     VaultFileOps& ops = system_vault_file_ops());

// Deletes every ".tmp" file; the number deleted.
Result<std::size_t> clean_tmp_files(const std::filesystem::path& vault_dir,
                                    VaultFileOps& ops = system_vault_file_ops());

// What became of the vault files that no document record claims.
struct OrphanCleanup {
    std::size_t removed = 0;
    // Identifiers of the unclaimed files that were kept (a new database), in listing order.
    std::vector<std::string> kept;
};

// The file in the vault directory that remembers the unclaimed files a new database found; its
// extension is none of the vault's, so no scan touches it.
inline constexpr std::string_view kKeptUnclaimedListName = "unclaimed-kept.list";
inline constexpr std::string_view kKeptUnclaimedListReadPrefix = "קריאת רשימת קובצי הכספת שנשמרו נכשלה";
inline constexpr std::string_view kKeptUnclaimedListWritePrefix = "שמירת רשימת קובצי הכספת שנשמרו נכשלה";

// Removes the ".bin" files whose identifier has no record, counting the deletions that succeed.
// When `database_is_new`, nothing is removed: the unclaimed files are listed in `kept` and added to
// the remembered list. A file on that list is kept (and listed) at every later start as well. A
// list that exists but cannot be read, or cannot be written, fails the routine (nothing removed
// after a read failure).
Result<OrphanCleanup> clean_orphan_files(const Database& db, const std::filesystem::path& vault_dir,
                                         bool database_is_new, VaultFileOps& ops = system_vault_file_ops());

// Remembers every ".bin" in the vault as a file to keep, before a database file that does not exist
// yet is created: a start that stops between creating the database and clean_orphan_files would
// otherwise leave a database that looks old, and the next start would remove those files. Returns
// the number of ".bin" files found; no vault directory: 0. The list is written only when it grows.
Result<std::size_t> remember_vault_files_before_new_database(const std::filesystem::path& vault_dir,
                                                             VaultFileOps& ops = system_vault_file_ops());

// The log line start-up writes (warning) when unclaimed vault files were kept, with their number in
// place of {}.
inline constexpr std::string_view kKeptOrphanFilesLog =
    "{} קובצי כספת ללא רשומה נשמרו ולא נמחקו (נמצאו כשמסד הנתונים נוצר מחדש)";

}  // namespace orvalin::storage
