// Crash simulation: a child process runs a full restore and stops dead (_exit, no clean-up, no
// destructors) at step N: just before or just after its Nth file operation, or inside the database
// commit. The next start's repair then runs, and afterwards the data must be the old data or the
// new data as a whole, every record's file must decrypt to its checksum (or the document be
// reported), and no file may be lost or left behind unaccounted. Every N is tried.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "crash_simulation.h"
#include "restore_scenario.h"
#include "storage/failing_vault_file_ops.h"
#include "storage/reconcile.h"
#include "storage/restore.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::CrashingVaultFileOps;
using testing::CrashPoint;
using testing::describe;
using testing::in_child;
using testing::kCrashExitCode;
using testing::RestoreScenario;
using testing::Store;
using Rows = std::vector<std::vector<std::string>>;

// The restore in a child that stops at the chosen point. Exit codes: kCrashExitCode when it
// stopped, 0 when the restore finished, 1 when it failed, 3 when the database did not open.
int restore_in_child(const Store& store, const RestoreScenario& scenario, CrashPoint point, std::size_t n) {
    return in_child([&] {
        const MasterKey key(store.key());
        auto db = Database::open_with_key(store.dir() / "orvalin.db", key);
        if (!db) return 3;
        if (point == CrashPoint::InsideCommit) testing::stop_inside_commit(*db);
        CrashingVaultFileOps ops(point, n);
        auto result = replace_all_with_files(*db, store.vault_dir(), store.key(), scenario.cases, scenario.events,
                                             scenario.documents, scenario.associations, scenario.files(), ops);
        return result ? 0 : 1;
    });
}

class RestoreCrashTest : public ::testing::Test {
protected:
    fs::path folder(const std::string& name) const { return root_.path() / name; }
    testing::TempFolder root_{"restore-crash"};

    void SetUp() override {
        // The old rows, the new rows and the number of file operations of a whole restore.
        Store probe(folder("probe"));
        scenario_.seed(probe);
        old_rows_ = testing::database_rows(probe.db());
        testing::FailingVaultFileOps counting;
        ASSERT_TRUE(scenario_.run(probe, counting).has_value());
        calls_ = counting.calls().size();
        new_rows_ = testing::database_rows(probe.db());
        probe.close();
        fs::remove_all(probe.dir());

        // The stored data before the restore, seeded once and copied for every crash point.
        Store seeded(folder("seeded"));
        scenario_.seed(seeded);
        seeded.close();
    }

    // A fresh copy of the seeded data.
    Store fresh_copy(const std::string& name) {
        Store store(folder(name));
        fs::copy(folder("seeded"), store.dir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return store;
    }

    // After the repair: one whole state, every record's file right or reported, no file unaccounted.
    void expect_consistent(const Store& store, const std::vector<std::string>& quarantined, const std::string& context) {
        const Rows rows = testing::database_rows(store.db());
        const bool is_old = rows == old_rows_;
        const bool is_new = rows == new_rows_;
        ASSERT_TRUE(is_old || is_new) << context << ": the rows are neither the old nor the new data";
        const auto& contents = is_old ? scenario_.old_contents : scenario_.new_contents;

        std::set<std::string> expected_files;
        auto ids = store.db().all_document_ids();
        ASSERT_TRUE(ids.has_value());
        for (const auto& id : *ids) {
            const auto record = store.db().get_document(id);
            ASSERT_TRUE(record.has_value() && record->has_value());
            const bool reported = std::find(quarantined.begin(), quarantined.end(), id) != quarantined.end();
            const auto content = store.content(id);
            if (!reported) {
                ASSERT_TRUE(content.has_value()) << context << ": " << id << " has no readable file";
                EXPECT_EQ(sha256_hex(*content), (*record)->checksum_sha256) << context << ": " << id;
                EXPECT_EQ(*content, contents.at(id)) << context << ": " << id;
            }
            expected_files.insert(id + ".bin");
            if (reported) expected_files.insert(id + ".bak");
        }
        std::set<std::string> present;
        for (const auto& [name, bytes] : testing::directory_picture(store.vault_dir())) present.insert(name);
        EXPECT_EQ(present, expected_files) << context;
        // The staging never leaves a case that the checksums cannot settle.
        EXPECT_TRUE(quarantined.empty()) << context;
    }

    RestoreScenario scenario_;
    Rows old_rows_, new_rows_;
    std::size_t calls_ = 0;
};

TEST_F(RestoreCrashTest, AStartAfterARestoreThatStoppedDeadFindsTheOldOrTheNewDataWhole) {
    ASSERT_GT(calls_, 20u);
    std::size_t tried = 0, old_kept = 0, new_kept = 0;
    for (const auto& [point, n] : testing::crash_points(calls_)) {
        const std::string context = describe(point, n);
        Store store = fresh_copy("crash");

        const int exit_code = restore_in_child(store, scenario_, point, n);
        ASSERT_EQ(exit_code, point == CrashPoint::Never ? 0 : kCrashExitCode) << context;
        ++tried;

        store.open();
        const auto quarantined = testing::start_up_repair(store.db(), store);
        expect_consistent(store, quarantined, context);
        (testing::database_rows(store.db()) == old_rows_ ? old_kept : new_kept) += 1;
        store.close();
        fs::remove_all(store.dir());
    }
    std::cout << "[ crash simulation ] " << tried << " crash points tried over " << calls_
              << " file operations: " << old_kept << " ended with the old data, " << new_kept
              << " with the new data\n";
    ::testing::Test::RecordProperty("crash_points", static_cast<int>(tried));
    EXPECT_GT(old_kept, 0u);
    EXPECT_GT(new_kept, 1u);
}

// The repair itself can be stopped dead too (the next start can be interrupted as well): for every
// restore crash point, the repair is stopped at each of its own file operations in turn, and the
// start after that must still find consistent data.
TEST_F(RestoreCrashTest, ARepairThatStopsDeadIsFinishedByTheNextStart) {
    std::size_t tried = 0;
    for (const auto& [point, n] : testing::crash_points(calls_)) {
        if (point == CrashPoint::AfterCall || point == CrashPoint::Never) continue;
        Store crashed = fresh_copy("crashed");
        ASSERT_EQ(restore_in_child(crashed, scenario_, point, n), kCrashExitCode);

        for (std::size_t m = 1;; ++m) {
            const std::string context = describe(point, n) + ", then the repair stops at its operation " +
                                        std::to_string(m);
            Store store(folder("repair"));
            fs::copy(crashed.dir(), store.dir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            const int exit_code = in_child([&] {
                const MasterKey key(store.key());
                auto db = Database::open_with_key(store.dir() / "orvalin.db", key);
                if (!db) return 3;
                CrashingVaultFileOps ops(m, true);
                (void)testing::start_up_repair(*db, store, ops);
                return 0;
            });
            ASSERT_TRUE(exit_code == 0 || exit_code == kCrashExitCode) << context;
            ++tried;
            store.open();
            expect_consistent(store, testing::start_up_repair(store.db(), store), context);
            store.close();
            fs::remove_all(store.dir());
            if (exit_code == 0) break;
        }
        fs::remove_all(crashed.dir());
    }
    std::cout << "[ crash simulation ] " << tried << " interrupted repairs tried\n";
}

}  // namespace
}  // namespace orvalin::storage
