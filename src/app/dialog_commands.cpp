// The file-dialog commands and the two size limits: they need no state and answer the same whether
// the storage opened or not.
#include "app/commands.h"
#include "storage/intake.h"

namespace orvalin::app {

namespace {

std::vector<shell::FileFilter> pdf_filter() { return {{"PDF", {"pdf"}}}; }

Result<PickedFile> entry_to_picked(const shell::PickedEntry& entry) {
    // The dialog's description names the chosen entry (a path or an address): isolated in the sentence.
    if (!entry) return std::unexpected(AppError::validation(std::string(kPickedPathInvalidPrefix) + storage::isolated_ltr(entry.error())));
    return storage::picked_file_info(*entry);
}

}  // namespace

void pick_pdf_file(shell::FileDialog& dialog, std::function<void(Result<std::optional<PickedFile>>)> done) {
    dialog.pick(pdf_filter(), false, [done = std::move(done)](std::optional<std::vector<shell::PickedEntry>> chosen) {
        if (!chosen || chosen->empty()) {
            done(std::optional<PickedFile>());
            return;
        }
        auto picked = entry_to_picked(chosen->front());
        if (!picked) {
            done(std::unexpected(picked.error()));
            return;
        }
        done(std::optional<PickedFile>(std::move(*picked)));
    });
}

void pick_pdf_files(shell::FileDialog& dialog, std::function<void(Result<std::vector<PickedFile>>)> done) {
    dialog.pick(pdf_filter(), true, [done = std::move(done)](std::optional<std::vector<shell::PickedEntry>> chosen) {
        std::vector<PickedFile> files;
        if (!chosen) {
            done(std::move(files));
            return;
        }
        // The first entry that fails ends the command with its error, and no list is answered.
        for (const auto& entry : *chosen) {
            auto picked = entry_to_picked(entry);
            if (!picked) {
                done(std::unexpected(picked.error()));
                return;
            }
            files.push_back(std::move(*picked));
        }
        done(std::move(files));
    });
}

std::uint64_t get_max_document_size_bytes() { return kMaxDocumentBytes; }
std::uint64_t get_max_total_backup_document_bytes() { return kMaxTotalBackupDocumentBytes; }

}  // namespace orvalin::app
