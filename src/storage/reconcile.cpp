/*
 * Settles which files in the vault directory stay, judging them by the checksums and identifiers
 * that the database holds. The routines that scan list the directory afresh and pick entries by
 * extension, so a later one sees what an earlier one left. The kept list on disk is what
 * remember_vault_files_before_new_database and clean_orphan_files share: both read it whole, add
 * to it in memory and write it back whole. A directory or list that cannot be read ends a routine
 * with an error, while trouble with a single vault file shows only in its verdict or in the count.
 */
#include "storage/reconcile.h"

#include <optional>
#include <set>

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;

// Both members are views into the name given to split_name and own nothing, so that string must
// outlive them.
struct NameParts {
    std::string_view stem;
    std::optional<std::string_view> extension;
};

// Stem and extension at the last "."; a name whose only "." comes first has no extension.
NameParts split_name(std::string_view name) {
    const auto dot = name.rfind('.');
    // A name that ends in "." has an empty extension, which differs from having none; neither
    // equals "bak", "tmp" or "bin".
    if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// The entries of the vault directory, or none when it does not exist.
Result<std::vector<fs::path>> vault_entries(const fs::path& vault_dir, VaultFileOps& ops) {
    // Asked first, so that a missing directory counts as an empty one and not as a failed listing.
    if (!ops.exists(vault_dir)) return std::vector<fs::path>{};
    auto entries = ops.list_directory(vault_dir);
    if (!entries) return std::unexpected(io_error(kVaultListPrefix, entries.error()));
    return std::move(*entries);
}

// Identifiers of the entries with this extension whose stem is a document identifier.
std::vector<std::string> ids_with_extension(const std::vector<fs::path>& entries, std::string_view extension) {
    std::vector<std::string> ids;
    for (const auto& entry : entries) {
        // Held in a local string because filename() returns a temporary and the parts point into
        // this text. The identifier is copied into ids before the string goes at the end of the
        // round.
        const std::string name = entry.filename().native();
        const auto parts = split_name(name);
        if (parts.extension == extension && is_valid_document_id(parts.stem)) ids.emplace_back(parts.stem);
    }
    return ids;
}

// SHA-256 of a vault file's plaintext; nothing when the file is missing, too short or not authentic.
std::optional<std::string> plaintext_hash(const Result<fs::path>& path, VaultKeyBytes master_key, VaultFileOps& ops) {
    // Takes the path as a Result so that callers can pass vault_file_path or vault_backup_path
    // directly; an identifier refused there ends as "no hash", like a file that cannot be read.
    if (!path) return std::nullopt;
    auto plaintext = read_vault_file(*path, master_key, ops);
    if (!plaintext) return std::nullopt;
    return sha256_hex(*plaintext);
}

ReconcileOutcome settle_backup(const Database& db, const fs::path& vault_dir, VaultKeyBytes master_key,
                               const std::string& id, VaultFileOps& ops) {
    // No record (or a record that cannot be read): nothing tells which file is right.
    auto record = db.get_document(id);
    if (!record || !record->has_value()) return ReconcileOutcome::Quarantined;
    const std::string& checksum = (*record)->checksum_sha256;

    // An absent hash never equals the checksum, so a missing or damaged ".bin" falls through to
    // the ".bak" test. The ".bin" goes first: when both files match, the current one stays in
    // place and only the copy is deleted.
    if (plaintext_hash(vault_file_path(vault_dir, id), master_key, ops) == checksum) {
        return delete_vault_backup(vault_dir, id, ops) ? ReconcileOutcome::Redundant : ReconcileOutcome::Quarantined;
    }
    if (plaintext_hash(vault_backup_path(vault_dir, id), master_key, ops) == checksum) {
        return restore_vault_backup(vault_dir, id, ops) ? ReconcileOutcome::Restored : ReconcileOutcome::Quarantined;
    }
    return ReconcileOutcome::Quarantined;
}

// The list of vault files that a new database found unclaimed: one identifier per line.
Result<std::set<std::string, std::less<>>> read_kept_list(const fs::path& vault_dir, VaultFileOps& ops) {
    std::set<std::string, std::less<>> ids;
    auto bytes = ops.read_file(vault_dir / kKeptUnclaimedListName);
    if (!bytes) {
        // Only a missing list means that nothing was remembered. Any other failure must stop the
        // caller: taken as an empty list, it would let clean_orphan_files remove the files the
        // list protects.
        if (bytes.error() == std::errc::no_such_file_or_directory) return ids;
        return std::unexpected(io_error(kKeptUnclaimedListReadPrefix, bytes.error()));
    }
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    while (!text.empty()) {
        const auto end = text.find('\n');
        // With no newline left, end is npos and substr takes the rest, so a last line without a
        // newline still counts. For "x\ny", end is 1, two characters are dropped, and "y" is read
        // before the break.
        const auto line = text.substr(0, end);
        // A line that is not a valid identifier is skipped, and so is absent from the list when
        // the set is next written.
        if (is_valid_document_id(line)) ids.emplace(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return ids;
}

// Written through a temporary file and a rename, flushed, like a vault file.
Result<void> write_kept_list(const fs::path& vault_dir, const std::set<std::string, std::less<>>& ids,
                             VaultFileOps& ops) {
    std::string text;
    for (const auto& id : ids) text += id + "\n";
    const fs::path target = vault_dir / kKeptUnclaimedListName;
    // The last extension of this name is "tmp", so clean_tmp_files removes one that an interrupted
    // write left behind.
    const fs::path temp = vault_dir / (std::string(kKeptUnclaimedListName) + ".tmp");
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (auto ec = replace_file_durably(ops, temp, target, bytes)) {
        return std::unexpected(io_error(kKeptUnclaimedListWritePrefix, ec));
    }
    return {};
}

}  // namespace

std::string_view reconcile_outcome_name(ReconcileOutcome outcome) noexcept {
    switch (outcome) {
        case ReconcileOutcome::Restored:
            return "Restored";
        case ReconcileOutcome::Redundant:
            return "Redundant";
        case ReconcileOutcome::Quarantined:
            return "Quarantined";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can still warn when a new outcome has no name.
    return "Quarantined";
}

bool database_file_exists(const fs::path& app_data_dir) {
    std::error_code ec;
    // The error_code overload reports failure without throwing. It follows links, so a link to a
    // missing target counts as absent, and it accepts any kind of file under that name.
    const auto status = fs::status(app_data_dir / kDatabaseFileName, ec);
    return !ec && fs::exists(status);
}

Result<std::vector<std::string>> list_backup_ids(const fs::path& vault_dir, VaultFileOps& ops) {
    auto entries = vault_entries(vault_dir, ops);
    if (!entries) return std::unexpected(entries.error());
    return ids_with_extension(*entries, "bak");
}

Result<std::vector<BackupVerdict>> reconcile_backups(const Database& db, const fs::path& vault_dir,
                                                     VaultKeyBytes master_key, VaultFileOps& ops) {
    auto ids = list_backup_ids(vault_dir, ops);
    if (!ids) return std::unexpected(ids.error());
    std::vector<BackupVerdict> verdicts;
    verdicts.reserve(ids->size());
    for (auto& id : *ids) {
        // Each backup is settled on its own: a failure becomes Quarantined for that identifier and
        // the loop goes on.
        const auto outcome = settle_backup(db, vault_dir, master_key, id, ops);
        verdicts.emplace_back(std::move(id), outcome);
    }
    return verdicts;
}

Result<std::size_t> clean_tmp_files(const fs::path& vault_dir, VaultFileOps& ops) {
    auto entries = vault_entries(vault_dir, ops);
    if (!entries) return std::unexpected(entries.error());
    // ops.remove returns an error code, which is false on success, so failed deletions are passed
    // over without being counted.
    std::size_t removed = 0;
    for (const auto& entry : *entries) {
        // Any stem: a temporary file is never the only copy of anything. A directory is not removed.
        if (split_name(entry.filename().native()).extension == "tmp" && !ops.remove(entry)) ++removed;
    }
    return removed;
}

Result<std::size_t> remember_vault_files_before_new_database(const fs::path& vault_dir, VaultFileOps& ops) {
    auto entries = vault_entries(vault_dir, ops);
    if (!entries) return std::unexpected(entries.error());
    const auto ids = ids_with_extension(*entries, "bin");
    // Returns before the list is read, so an unreadable list does not matter when there is nothing
    // to protect.
    if (ids.empty()) return std::size_t{0};
    auto remembered = read_kept_list(vault_dir, ops);
    if (!remembered) return std::unexpected(remembered.error());
    bool list_grows = false;
    // The insert stands left of the || so that it runs for every identifier. The other way round,
    // the first new one would short-circuit the rest and they would be missing from the list.
    for (const auto& id : ids) list_grows = remembered->insert(id).second || list_grows;
    if (list_grows) {
        if (auto written = write_kept_list(vault_dir, *remembered, ops); !written) {
            return std::unexpected(written.error());
        }
    }
    return ids.size();
}

Result<OrphanCleanup> clean_orphan_files(const Database& db, const fs::path& vault_dir, bool database_is_new,
                                         VaultFileOps& ops) {
    if (!ops.exists(vault_dir)) return OrphanCleanup{};
    auto stored = db.all_document_ids();
    if (!stored) return std::unexpected(stored.error());
    const std::set<std::string, std::less<>> known(stored->begin(), stored->end());
    auto entries = vault_entries(vault_dir, ops);
    if (!entries) return std::unexpected(entries.error());
    // The last of the reads, all made before the first removal, so a failure in any of them leaves
    // the vault untouched.
    auto remembered = read_kept_list(vault_dir, ops);
    if (!remembered) return std::unexpected(remembered.error());

    // Say A has a record, B is on the list and C is neither. With an existing database, A is
    // passed over, B goes into kept and C is removed, so removed is 1. With a new database, C
    // would be kept and added to the list.
    OrphanCleanup cleanup;
    bool list_grows = false;
    for (auto& id : ids_with_extension(*entries, "bin")) {
        if (known.contains(id)) continue;
        if (database_is_new || remembered->contains(id)) {
            // Must come before the move below, which empties id. The set can grow only when the
            // database is new; otherwise this branch is reached by identifiers already in it.
            if (remembered->insert(id).second) list_grows = true;
            cleanup.kept.push_back(std::move(id));
            continue;
        }
        auto path = vault_file_path(vault_dir, id);
        // A file that could not be removed is not counted and causes no error; it is still
        // unclaimed when the next start scans.
        if (path && !ops.remove(*path)) ++cleanup.removed;
    }
    // Remembered, so that a later start (whose database then exists) keeps them too.
    if (list_grows) {
        if (auto written = write_kept_list(vault_dir, *remembered, ops); !written) {
            return std::unexpected(written.error());
        }
    }
    return cleanup;
}

}  // namespace orvalin::storage
