// The journal of a restore in progress: a small file in the data folder that says which backup file is
// being restored, how (a merge or a replacement) and how far a merge has come. The page sets it before
// the restore writes anything, advances it after each case a merge finished, and clears it when the
// restore ends, well or with a failure it reported. A journal still there at the next start means the
// restore was cut short (the program killed, the power gone), and the page says so.
//
// The file is sealed like a vault file (AES-256-GCM under the master key: the backup's name is the
// user's own text) and always replaced whole: written under a temporary name, flushed, renamed over the
// journal, the folder flushed. A crash at any point leaves the journal as it was before or as it is
// after, never torn; a temporary file left by a crash is never read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "storage/app_error.h"
#include "storage/vault.h"
#include "storage/vault_file_ops.h"

namespace orvalin::storage {

inline constexpr std::string_view kRestoreJournalFileName = "restore-journal";
inline constexpr std::string_view kRestoreJournalTempFileName = "restore-journal.tmp";

// The largest backup a restore reads holds this many cases.
inline constexpr std::int64_t kMaxRestoreJournalCases = 100'000;
inline constexpr std::size_t kMaxRestoreJournalFileNameBytes = 1024;
inline constexpr std::size_t kMaxRestoreJournalTimeBytes = 40;

inline constexpr std::string_view kRestoreJournalInvalidPrefix = "פרטי השחזור שנשלחו לרישום אינם תקינים: ";
inline constexpr std::string_view kRestoreJournalMissingMessage = "אין שחזור פעיל שאפשר לעדכן את התקדמותו.";
inline constexpr std::string_view kRestoreJournalWritePrefix = "רישום התקדמות השחזור נכשל";
inline constexpr std::string_view kRestoreJournalReadPrefix = "קריאת רישום השחזור נכשלה";
inline constexpr std::string_view kRestoreJournalClearPrefix = "מחיקת רישום השחזור נכשלה";
inline constexpr std::string_view kRestoreJournalUnreadableMessage = "רישום השחזור פגום ואינו ניתן לקריאה.";

struct RestoreJournal {
    std::string file_name;              // the backup file's name as the user chose it
    std::string mode;                   // "merge" or "replace"
    std::optional<std::string> policy;  // a merge's choice for conflicts: "keep-existing" or "use-backup"
    std::int64_t case_count = 0;        // the cases of the file
    std::int64_t cases_done = 0;        // the cases a merge has finished
    std::string started_at;             // when the restore started (ISO 8601, UTC)

    friend bool operator==(const RestoreJournal&, const RestoreJournal&) = default;
};

// The journal as the page sends it and reads it: {caseCount, casesDone, fileName, mode, policy?,
// startedAt}. Reading checks every member (types, the two modes and policies, the counts within the
// largest backup and casesDone within caseCount, the lengths); `casesDone` may be absent (0). A wrong
// member is Validation, naming it.
Result<RestoreJournal> read_restore_journal_json(const nlohmann::json& value);
nlohmann::json restore_journal_json(const RestoreJournal& journal);

// Replaces the journal in `data_dir` by this one (see above).
Result<void> write_restore_journal(const std::filesystem::path& data_dir, VaultKeyBytes master_key,
                                   const RestoreJournal& journal, VaultFileOps& ops = system_vault_file_ops());

// The journal left in `data_dir`, or nothing. A journal that cannot be opened or read is an error.
Result<std::optional<RestoreJournal>> read_restore_journal(const std::filesystem::path& data_dir,
                                                          VaultKeyBytes master_key,
                                                          VaultFileOps& ops = system_vault_file_ops());

// Sets the cases done of the journal left in `data_dir`; NotFound when there is none.
Result<void> advance_restore_journal(const std::filesystem::path& data_dir, VaultKeyBytes master_key,
                                     std::int64_t cases_done, VaultFileOps& ops = system_vault_file_ops());

// Removes the journal (and a temporary file a crash left); none there is success.
Result<void> clear_restore_journal(const std::filesystem::path& data_dir, VaultFileOps& ops = system_vault_file_ops());

}  // namespace orvalin::storage
