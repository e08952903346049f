// Temporary: storage routines not yet in the tree answer that the storage is unavailable.
#include "app/commands.h"
#include "app/startup.h"
#include "app/picked_files.h"

namespace orvalin::app {
namespace {
// One error for all the routines below, built as a database error so that callers handle it like
// any other storage failure.
AppError pending() { return AppError::database("האחסון המוצפן עדיין אינו זמין בגרסה זו."); }
}  // namespace

// Takes no AppState, so there is no earlier failure to prefer; the path is not looked at.
Result<PickedFile> picked_file_info(const std::filesystem::path&) { return std::unexpected(pending()); }
Result<DocumentRecord> create_document(const AppState& s, const shell::FileDialog&, const NewDocumentInput&,
                                       const std::string&) {
    // When the start failed, the state holds the reason, and that error is answered ahead of
    // pending().
    if (auto* f = s.failure()) return std::unexpected(*f);
    return std::unexpected(pending());
}
Result<DocumentRecord> create_document_from_bytes(const AppState& s, const NewDocumentInput&, const Bytes&) {
    if (auto* f = s.failure()) return std::unexpected(*f);
    return std::unexpected(pending());
}
// Refuses before anything is replaced: the new data are unnamed parameters that are never read, so
// what is stored stays as it was.
Result<void> replace_all_data_full(const AppState& s, const Json&, const Json&, const std::vector<DocumentRecord>&,
                                   const std::vector<DocumentAssociation>&, const BytesById&) {
    if (auto* f = s.failure()) return std::unexpected(*f);
    return std::unexpected(pending());
}

std::vector<storage::RecoveryWarning> repair_vault(const storage::Database&, const std::filesystem::path&,
                                                  const storage::MasterKey&) {
    return {};
}

}  // namespace orvalin::app
