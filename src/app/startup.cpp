#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "app/log.h"
#include "storage/database.h"
#include "storage/private_files.h"
#include "storage/profile_lock.h"
#include "storage/reconcile.h"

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

std::vector<storage::RecoveryWarning> collect_recovery_warnings(const std::vector<storage::BackupVerdict>& verdicts,
                                                                const storage::Database& db) {
    std::vector<storage::RecoveryWarning> warnings;
    for (const auto& [id, outcome] : verdicts) {
        if (outcome != storage::ReconcileOutcome::Quarantined) continue;
        std::optional<std::string> case_id;
        if (auto record = db.get_document(id); record && *record) case_id = (*record)->case_id;
        warnings.push_back({id, std::move(case_id)});
    }
    return warnings;
}

std::vector<storage::RecoveryWarning> repair_vault(const storage::Database& db, const fs::path& vault_dir,
                                                  const storage::MasterKey& key, bool database_is_new) {
    std::vector<storage::RecoveryWarning> warnings;
    if (auto verdicts = storage::reconcile_backups(db, vault_dir, key.bytes()); verdicts) {
        std::size_t restored = 0;
        std::size_t redundant = 0;
        for (const auto& verdict : *verdicts) {
            if (verdict.second == storage::ReconcileOutcome::Restored) ++restored;
            if (verdict.second == storage::ReconcileOutcome::Redundant) ++redundant;
        }
        warnings = collect_recovery_warnings(*verdicts, db);
        if (restored != 0 || redundant != 0) {
            log(LogLevel::Info, format_log("reconciliation של .bak: {} שוחזרו, {} נמחקו כמיותרים",
                                           {std::to_string(restored), std::to_string(redundant)}));
        }
        if (!warnings.empty()) {
            log(LogLevel::Warning,
                format_log("{} מסמכים נכנסו ל-quarantine (checksum לא חד-משמעי) - נדרשת בדיקה ידנית",
                           {std::to_string(warnings.size())}));
        }
    } else {
        log(LogLevel::Warning, format_log("reconciliation של קובצי .bak נכשל: {}", {verdicts.error().text()}));
    }

    if (auto cleaned = storage::clean_tmp_files(vault_dir); cleaned) {
        if (*cleaned > 0) log(LogLevel::Info, format_log("נוקו {} קובצי .tmp שריד בכספת", {std::to_string(*cleaned)}));
    } else {
        log(LogLevel::Warning, format_log("ניקוי קובצי .tmp שריד נכשל: {}", {cleaned.error().text()}));
    }

    if (auto orphans = storage::clean_orphan_files(db, vault_dir, database_is_new); orphans) {
        if (orphans->removed > 0) {
            log(LogLevel::Info, format_log("נוקו {} קובצי כספת יתומים", {std::to_string(orphans->removed)}));
        }
        if (!orphans->kept.empty()) {
            log(LogLevel::Warning, format_log(storage::kKeptOrphanFilesLog, {std::to_string(orphans->kept.size())}));
        }
    } else {
        log(LogLevel::Warning, format_log("ניקוי קובצי כספת יתומים נכשל: {}", {orphans.error().text()}));
    }
    return warnings;
}

AppState open_storage(const fs::path& app_data_dir, storage::KeyStore& key_store) {
    const fs::path vault_dir = app_data_dir / kVaultDirName;

    // Earlier versions left the folder and its files to the umask (0755 and 0644): whatever is there is
    // made the user's alone before it is opened. What the program creates from here on is created so.
    if (auto ec = storage::make_tree_private(app_data_dir)) {
        log(LogLevel::Warning, storage::io_error("הגבלת ההרשאות של תיקיית הנתונים נכשלה", ec).text());
    }

    // Asked before the open, which creates the file: a database that is new at this start proves
    // nothing about the vault files it finds, so none of them is removed as an orphan.
    const bool database_is_new = !storage::database_file_exists(app_data_dir);
    if (database_is_new) {
        // Written down before the open creates the file, so that a start which stops after the
        // creation still keeps these files at the next start, when the database no longer looks new.
        if (auto remembered = storage::remember_vault_files_before_new_database(vault_dir); !remembered) {
            log(LogLevel::Warning,
                format_log("רישום קובצי הכספת לפני יצירת מסד נתונים חדש נכשל: {}", {remembered.error().text()}));
        }
    }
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
    std::vector<storage::RecoveryWarning> warnings = repair_vault(*shared_db, vault_dir, *key, database_is_new);
    return AppState::ready(ReadyState{vault_dir, *key, std::move(warnings), std::move(shared_db), app_data_dir});
}

std::optional<storage::AppError> hold_profile(shell::AppHandle& app, const fs::path& app_data_dir) {
    if (app.state().try_get<storage::ProfileLock>() != nullptr) return std::nullopt;  // taken at an earlier run
    auto lock = storage::ProfileLock::acquire(app_data_dir);
    if (!lock) {
        log(LogLevel::Error, format_log("נעילת תיקיית הנתונים נכשלה: {}", {lock.error().text()}));
        return lock.error();
    }
    app.state().manage(std::make_shared<storage::ProfileLock>(std::move(*lock)));
    return std::nullopt;
}

bool hold_data_folder(shell::AppHandle& app) {
    auto dir = app.app_data_dir();
    return dir && !hold_profile(app, *dir);
}

void report_mode_failures_to_log() {
    storage::report_mode_failures_to([](const fs::path& path, std::error_code error) {
        log(LogLevel::Warning,
            storage::io_error(format_log("הגבלת ההרשאות של {} נכשלה", {path.string()}), error).text());
    });
}

void setup_with(shell::AppHandle& app, const std::function<storage::KeyStore&()>& key_store) {
    auto dir = app.app_data_dir();
    if (!dir) {
        std::fprintf(stderr, "app_data_dir לא זמין - זו שגיאת סביבה חמורה, לא תלוית משתמש: %s\n", dir.error().c_str());
        std::abort();
    }
    // Nothing of the folder is read or written, and no key asked for, before this process holds it.
    if (auto refused = hold_profile(app, *dir)) {
        app.state().manage(std::make_shared<AppState>(AppState::failed(std::move(*refused))));
        return;
    }
    // While the credential store waits for the user to unlock it, the page says so instead of "loading".
    storage::KeyStore& store = key_store();
    store.observe_user_waits([&app](bool waiting, storage::UserWaitFor what) {
        app.set_waiting_for_user(!waiting                                   ? shell::UserWait::None
                                 : what == storage::UserWaitFor::NewKeyring ? shell::UserWait::NewKeyring
                                                                            : shell::UserWait::UnlockKeyring);
    });
    auto state = std::make_shared<AppState>(open_storage(*dir, store));
    store.observe_user_waits({});
    app.state().manage(std::move(state));
}

void setup(shell::AppHandle& app) {
    setup_with(app, []() -> storage::KeyStore& { return storage::platform_key_store(); });
}

}  // namespace orvalin::app
