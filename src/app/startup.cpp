#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "app/log.h"
#include "storage/database.h"

namespace orvalin::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVaultDirName = "vault";

bool file_exists(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    return !error && fs::exists(status);
}

}  // namespace

AppState open_storage(const fs::path& app_data_dir, storage::KeyStore& key_store) {
    const fs::path vault_dir = app_data_dir / kVaultDirName;

    auto db = storage::Database::open(app_data_dir, key_store);
    if (!db) {
        log(LogLevel::Error, format_log("פתיחת מסד הנתונים נכשלה: {}", {db.error().text()}));
        return AppState::failed(db.error());
    }
    log(LogLevel::Info, "מסד הנתונים נפתח בהצלחה");

    // The vault's own read of the key. After a successful open the file exists, so this read never
    // creates a key: a missing entry now is KeyMissingButDatabaseExists.
    const bool db_exists = file_exists(app_data_dir / storage::kDatabaseFileName);
    auto key = storage::get_or_create_master_key(key_store, storage::kKeyService, storage::kKeyAccount, db_exists);
    if (!key) {
        log(LogLevel::Error, format_log("אחזור מפתח הכספת נכשל: {}", {key.error().text()}));
        return AppState::failed(key.error());  // the connection closes with `db`
    }

    auto shared_db = std::make_shared<storage::Database>(std::move(*db));
    std::vector<storage::RecoveryWarning> warnings = repair_vault(*shared_db, vault_dir, *key);
    return AppState::ready(ReadyState{vault_dir, *key, std::move(warnings), std::move(shared_db)});
}

void setup(shell::AppHandle& app) {
    auto dir = app.app_data_dir();
    if (!dir) {
        std::fprintf(stderr, "app_data_dir לא זמין - זו שגיאת סביבה חמורה, לא תלוית משתמש: %s\n", dir.error().c_str());
        std::abort();
    }
    app.state().manage(std::make_shared<AppState>(open_storage(*dir, storage::platform_key_store())));
}

}  // namespace orvalin::app
