/*
 * Keeps the progress of a restore as one encrypted JSON file in the data folder. Writing turns the
 * journal into JSON, seals it under the master key and replaces the file; reading goes back the
 * same way and checks each member before a journal is returned. advance_restore_journal joins the
 * two, so it needs a journal written earlier, and clear_restore_journal ends the cycle. Nothing is
 * held in memory between calls: the file is the only state.
 */
#include "storage/restore_journal.h"

#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Names the member that was refused, not its value, so journal content does not reach the message.
AppError invalid(std::string_view member) {
    return AppError::validation(std::string(kRestoreJournalInvalidPrefix) + std::string(member));
}

// The limit counts bytes and not characters: a Hebrew letter takes two in UTF-8. An empty text is
// accepted.
Result<std::string> text_member(const json& value, std::string_view key, std::size_t max_bytes) {
    const auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return std::unexpected(invalid(key));
    const auto& text = found->get_ref<const std::string&>();
    if (text.size() > max_bytes) return std::unexpected(invalid(key));
    return text;
}

Result<std::int64_t> count_member(const json& value, std::string_view key, std::int64_t max) {
    const auto found = value.find(key);
    if (found == value.end() || !found->is_number_integer()) return std::unexpected(invalid(key));
    // The JSON library holds a parsed non-negative number as unsigned, so the bound is compared in
    // that type before the conversion: 18446744073709551615 is refused here and never becomes a
    // signed -1. The cast needs a max that is not negative.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        return std::unexpected(invalid(key));
    }
    const auto count = found->get<std::int64_t>();
    if (count < 0 || count > max) return std::unexpected(invalid(key));
    return count;
}

// Shared by the parser and advance_restore_journal, so both keep 0 <= cases_done <= case_count.
// Equality is allowed: it means that every case is done.
Result<void> check_cases_done(const RestoreJournal& journal) {
    if (journal.cases_done < 0 || journal.cases_done > journal.case_count) return std::unexpected(invalid("casesDone"));
    return {};
}

fs::path journal_path(const fs::path& data_dir) { return data_dir / kRestoreJournalFileName; }
// In the same folder as the journal, because a rename can replace a file in one step only within
// one file system.
fs::path temp_path(const fs::path& data_dir) { return data_dir / kRestoreJournalTempFileName; }

}  // namespace

Result<RestoreJournal> read_restore_journal_json(const json& value) {
    if (!value.is_object()) return std::unexpected(invalid("journal"));
    RestoreJournal journal;
    auto file_name = text_member(value, "fileName", kMaxRestoreJournalFileNameBytes);
    if (!file_name) return std::unexpected(file_name.error());
    journal.file_name = std::move(*file_name);
    auto mode = text_member(value, "mode", 16);
    // A missing, overlong or unknown mode gives the same error. The limit of 16 bytes leaves room
    // for the longest word accepted here or for the policy, "keep-existing" with 13.
    if (!mode || (*mode != "merge" && *mode != "replace")) return std::unexpected(invalid("mode"));
    journal.mode = std::move(*mode);
    // A merge says how it settles conflicts; a replacement has none to settle.
    if (journal.mode == "merge") {
        auto policy = text_member(value, "policy", 16);
        if (!policy || (*policy != "keep-existing" && *policy != "use-backup")) return std::unexpected(invalid("policy"));
        journal.policy = std::move(*policy);
    } else if (value.contains("policy")) {
        // Presence alone is refused, whatever the value, null included.
        return std::unexpected(invalid("policy"));
    }
    auto case_count = count_member(value, "caseCount", kMaxRestoreJournalCases);
    if (!case_count) return std::unexpected(case_count.error());
    journal.case_count = *case_count;
    // May be absent, which leaves the member's initial value; when present it must be a valid
    // count.
    if (value.contains("casesDone")) {
        auto done = count_member(value, "casesDone", kMaxRestoreJournalCases);
        if (!done) return std::unexpected(done.error());
        journal.cases_done = *done;
    }
    // Needs both counts: with caseCount 10, a casesDone of 11 can pass its own limit and is
    // refused only here.
    if (auto checked = check_cases_done(journal); !checked) return std::unexpected(checked.error());
    auto started_at = text_member(value, "startedAt", kMaxRestoreJournalTimeBytes);
    if (!started_at) return std::unexpected(started_at.error());
    journal.started_at = std::move(*started_at);
    return journal;
}

json restore_journal_json(const RestoreJournal& journal) {
    json value = {{"fileName", journal.file_name},   {"mode", journal.mode},
                  {"caseCount", journal.case_count}, {"casesDone", journal.cases_done},
                  {"startedAt", journal.started_at}};
    // Left out when unset and not written as null, since the reader refuses any "policy" member in
    // a replacement.
    if (journal.policy) value["policy"] = *journal.policy;
    return value;
}

Result<void> write_restore_journal(const fs::path& data_dir, VaultKeyBytes master_key, const RestoreJournal& journal,
                                   VaultFileOps& ops) {
    // By default dump throws on text that is not valid UTF-8, which a file name may contain. With
    // replace, such bytes become U+FFFD, so the name may read back changed but the journal is
    // still written.
    const std::string text = restore_journal_json(journal).dump(-1, ' ', false, json::error_handler_t::replace);
    // Sealed before any file is touched: a failure here leaves the previous journal as it was, and
    // the temporary file too holds only encrypted bytes.
    auto sealed = encrypt_vault_bytes(
        master_key, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!sealed) return std::unexpected(sealed.error());
    if (auto ec = replace_file_durably(ops, temp_path(data_dir), journal_path(data_dir), std::span<const std::uint8_t>(*sealed))) {
        return std::unexpected(io_error(kRestoreJournalWritePrefix, ec));
    }
    return {};
}

Result<std::optional<RestoreJournal>> read_restore_journal(const fs::path& data_dir, VaultKeyBytes master_key,
                                                          VaultFileOps& ops) {
    auto bytes = ops.read_file(journal_path(data_dir));
    if (!bytes) {
        // No journal is a success with an empty optional, distinct from a journal that cannot be
        // read. A leftover temporary file is not looked at.
        if (bytes.error() == std::errc::no_such_file_or_directory) return std::optional<RestoreJournal>();
        return std::unexpected(io_error(kRestoreJournalReadPrefix, bytes.error()));
    }
    auto plain = decrypt_vault_bytes(master_key, std::move(*bytes));
    if (!plain) return std::unexpected(AppError::decryption_failed(std::string(kRestoreJournalUnreadableMessage)));
    // The last argument turns exceptions off: text that does not parse gives a discarded value,
    // which is no object and so fails the first check of read_restore_journal_json.
    const json value = json::parse(plain->begin(), plain->end(), nullptr, false);
    auto journal = read_restore_journal_json(value);
    // The error naming the member is replaced, so a failed decryption and malformed content look
    // the same to the caller.
    if (!journal) return std::unexpected(AppError::decryption_failed(std::string(kRestoreJournalUnreadableMessage)));
    return std::optional<RestoreJournal>(std::move(*journal));
}

Result<void> advance_restore_journal(const fs::path& data_dir, VaultKeyBytes master_key, std::int64_t cases_done,
                                     VaultFileOps& ops) {
    auto left = read_restore_journal(data_dir, master_key, ops);
    if (!left) return std::unexpected(left.error());
    if (!*left) return std::unexpected(AppError::not_found(std::string(kRestoreJournalMissingMessage)));
    RestoreJournal journal = std::move(**left);
    // An absolute count and not an increment, so repeating a call with the same number changes
    // nothing in the journal's content.
    journal.cases_done = cases_done;
    // Checked before the write, so a count outside the range leaves the stored journal unchanged.
    if (auto checked = check_cases_done(journal); !checked) return std::unexpected(checked.error());
    return write_restore_journal(data_dir, master_key, journal, ops);
}

Result<void> clear_restore_journal(const fs::path& data_dir, VaultFileOps& ops) {
    for (const fs::path& file : {journal_path(data_dir), temp_path(data_dir)}) {
        // A file already gone is no error, so clearing can be repeated after a failure or when no
        // journal exists.
        if (auto ec = ops.remove(file); ec && ec != std::errc::no_such_file_or_directory) {
            return std::unexpected(io_error(kRestoreJournalClearPrefix, ec));
        }
    }
    // Flushed after both removals: without it, a power loss could bring the journal's directory
    // entry back, and the next read would find a restore that had been cleared.
    if (auto ec = ops.flush_directory(data_dir)) return std::unexpected(io_error(kRestoreJournalClearPrefix, ec));
    return {};
}

}  // namespace orvalin::storage
