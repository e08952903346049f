// The full restore: everything the storage holds (cases, events, documents, associations and the
// documents' vault files) replaced by the content of a full backup, as one operation that either
// succeeds as a whole or leaves the previous data in place.
//
// The database part is one transaction. The files cannot be, so they are staged around it (see
// vault_staging.h):
//
//   1. check everything that can be checked without touching a file: the total size, each
//      document's bytes against its record (present, size, SHA-256), identifiers valid and unique,
//      and no restore copy (".bak") of an earlier, interrupted restore in the way;
//   2. for each incoming document: copy its current vault file, if any, to ".bak" (flushed to
//      disk), then write the new vault file (flushed to disk);
//   3. commit the database transaction;
//   4. delete the ".bak" copies, then the vault files of documents that are gone.
//
// A failure before the commit undoes step 2: every ".bak" goes back over its ".bin", every new
// file without a previous one is removed, and the vault is as it was. A commit that reports an
// error is checked against what the database holds afterwards: new documents stored means step 4
// runs (the error is still returned); no answer means the staged files stay for the next start,
// which settles them like a crash. A crash leaves ".bak" copies
// that the next start settles by checksum: before the commit the ".bak" matches the database,
// after it the ".bin" does (see reconcile.h). That is why the checksums are checked in step 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/app_error.h"
#include "storage/database.h"
#include "storage/document_records.h"
#include "storage/vault.h"
#include "storage/vault_file_ops.h"
#include "storage/vault_staging.h"

namespace orvalin::storage {

// The largest total of all file bytes in one restore (50 MiB); a total of exactly this is accepted.
inline constexpr std::uint64_t MAX_TOTAL_BACKUP_DOCUMENT_BYTES = 52'428'800;

// Plaintext bytes of the incoming documents, by document identifier.
using FileBytesByDocumentId = std::map<std::string, std::vector<std::uint8_t>>;

// Replaces all stored data and the vault files with the backup's content.
Result<void> replace_all_with_files(const Database& db, const std::filesystem::path& vault_dir,
                                    VaultKeyBytes master_key, const std::vector<nlohmann::json>& cases,
                                    const std::vector<nlohmann::json>& events,
                                    const std::vector<DocumentRecord>& documents,
                                    const std::vector<DocumentAssociation>& associations,
                                    const FileBytesByDocumentId& file_bytes_by_document_id,
                                    VaultFileOps& ops = system_vault_file_ops());

}  // namespace orvalin::storage
