#include "storage/restore.h"

#include "storage/document_file.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBytesPerMegabyte = 1'048'576;
constexpr int kMaxTotalBackupMegabytes = 50;

AppError total_too_large_error(std::uint64_t total_bytes) {
    return AppError::validation("נפח המסמכים בגיבוי (" + std::to_string(total_bytes / kBytesPerMegabyte) +
                                " מ״ב) חורג מהמגבלה הכוללת המותרת (" + std::to_string(kMaxTotalBackupMegabytes) +
                                " מ״ב).");
}

AppError missing_bytes_error(std::string_view id) {
    return AppError::validation("חסר תוכן קובץ עבור מסמך " + std::string(id));
}

AppError duplicate_id_error(std::string_view id) {
    return AppError::validation("המסמך " + std::string(id) +
                                " מופיע בגיבוי יותר מפעם אחת; השחזור בוטל ודבר לא שונה.");
}

AppError content_mismatch_error(std::string_view id) {
    return AppError::validation("תוכן הקובץ של מסמך " + std::string(id) +
                                " אינו תואם את הגודל או את טביעת האצבע (SHA-256) הרשומים לו; השחזור בוטל ודבר לא שונה.");
}

AppError leftover_backup_error(std::string_view id) {
    return AppError::validation("נמצא גיבוי זמני של מסמך " + std::string(id) +
                                " משחזור קודם שלא הושלם; השחזור בוטל כדי לא לדרוס אותו. יש להפעיל את התוכנה "
                                "מחדש ולבדוק את המסמך לפני שחזור נוסף.");
}

// After the database reported a failure: whether it holds exactly the incoming documents (the
// transaction committed after all), not them (it rolled back), or cannot tell.
CommitOutcome stored_documents_after_failure(const Database& db, const std::vector<DocumentRecord>& documents,
                                               const std::set<std::string, std::less<>>& new_ids) {
    auto ids = db.all_document_ids();
    if (!ids) return CommitOutcome::Unknown;
    if (std::set<std::string, std::less<>>(ids->begin(), ids->end()) != new_ids) return CommitOutcome::RolledBack;
    for (const auto& document : documents) {
        auto stored = db.get_document(document.id);
        if (!stored) return CommitOutcome::Unknown;
        if (!stored->has_value() || (*stored)->checksum_sha256 != document.checksum_sha256) {
            return CommitOutcome::RolledBack;
        }
    }
    return CommitOutcome::Committed;
}

}  // namespace

Result<void> replace_all_with_files(const Database& db, const fs::path& vault_dir, VaultKeyBytes master_key,
                                    const std::vector<nlohmann::json>& cases,
                                    const std::vector<nlohmann::json>& events,
                                    const std::vector<DocumentRecord>& documents,
                                    const std::vector<DocumentAssociation>& associations,
                                    const FileBytesByDocumentId& file_bytes_by_document_id, VaultFileOps& ops) {
    // 1. The total of every file in the map, also of entries that belong to no incoming document.
    std::uint64_t total = 0;
    for (const auto& [id, bytes] : file_bytes_by_document_id) total += bytes.size();
    if (total > MAX_TOTAL_BACKUP_DOCUMENT_BYTES) return std::unexpected(total_too_large_error(total));

    // 2. Everything about the incoming documents that can be known before a file is touched. The
    // checksums must be right: the next start trusts them to tell a ".bak" from its ".bin".
    std::set<std::string, std::less<>> new_ids;
    std::vector<const std::vector<std::uint8_t>*> contents;
    contents.reserve(documents.size());
    for (const auto& document : documents) {
        const auto found = file_bytes_by_document_id.find(document.id);
        if (found == file_bytes_by_document_id.end()) return std::unexpected(missing_bytes_error(document.id));
        if (!is_valid_document_id(document.id)) {
            return std::unexpected(AppError::validation(std::string(kInvalidDocumentIdMessage)));
        }
        if (!new_ids.insert(document.id).second) return std::unexpected(duplicate_id_error(document.id));
        const auto& bytes = found->second;
        if (!matches_record(document, bytes)) {
            return std::unexpected(content_mismatch_error(document.id));
        }
        contents.push_back(&bytes);
    }

    // 3. The identifiers stored before the restore.
    auto old_ids = db.all_document_ids();
    if (!old_ids) return std::unexpected(old_ids.error());

    // 4. A ".bak" left by an interrupted restore may be the only good copy of its document: it is
    // never overwritten.
    for (const auto& document : documents) {
        auto bak = vault_backup_path(vault_dir, document.id);
        if (!bak) return std::unexpected(bak.error());
        if (ops.exists(*bak)) return std::unexpected(leftover_backup_error(document.id));
    }

    // 5. Stage the files, each durable on disk before the next step.
    std::vector<StagedFile> staged;
    staged.reserve(documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        auto entry = stage_vault_file(vault_dir, master_key, documents[i].id, *contents[i], CurrentFile::Keep, ops);
        if (!entry) {
            undo_staging(vault_dir, staged, ops);
            return std::unexpected(entry.error());
        }
        staged.push_back(std::move(*entry));
    }

    // 6. The associations of each incoming document; those of no incoming document are dropped.
    std::vector<DocumentAssociationGroup> groups;
    groups.reserve(documents.size());
    for (const auto& document : documents) groups.emplace_back(document.id, associations_of_document(associations, document));

    // 7. The database, in one transaction.
    auto replaced = db.replace_all_data_full(cases, events, documents, groups);
    // A commit that reports an error after writing the new rows goes on as committed; the error is
    // still returned.
    if (!replaced && !follow_failed_commit(stored_documents_after_failure(db, documents, new_ids), vault_dir, staged, ops)) {
        return std::unexpected(replaced.error());
    }

    // 8. Committed: the copies are leftovers now, and so are the files of documents that are gone.
    // A copy that an earlier restore left of a document that is gone goes with it: with no record
    // left, no start could ever settle it, and it would be reported at every start.
    delete_staged_backups(vault_dir, staged, ops);
    for (const auto& id : *old_ids) {
        if (new_ids.contains(id)) continue;
        (void)delete_vault_file(vault_dir, id, ops);
        (void)delete_vault_backup(vault_dir, id, ops);
    }
    if (!replaced) return std::unexpected(replaced.error());
    return {};
}

}  // namespace orvalin::storage
