// The journal of a restore in progress on the real file system: what is written is read back, a write
// that stops dead at any of its steps leaves the journal before or after but never torn, a temporary file
// left by such a stop is never read, and a journal that is not ours is refused rather than believed.
#include "storage/restore_journal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/crash_simulation.h"
#include "storage/failing_vault_file_ops.h"
#include "support/test_files.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CrashingVaultFileOps;
using testing::FailingVaultFileOps;

const std::array<std::uint8_t, 32> kKey = [] {
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(3 * i + 1);
    return key;
}();

RestoreJournal merge_journal(std::int64_t done = 0) {
    return {"גיבוי משרד כהן (2026).json", "merge", "use-backup", 20, done, "2026-03-01T10:00:00.000Z"};
}

class RestoreJournalTest : public ::testing::Test {
protected:
    VaultKeyBytes key() const { return VaultKeyBytes(kKey); }
    fs::path journal_file() const { return dir_ / kRestoreJournalFileName; }
    fs::path temp_file() const { return dir_ / kRestoreJournalTempFileName; }

    std::optional<RestoreJournal> read() {
        auto left = read_restore_journal(dir_, key());
        EXPECT_TRUE(left.has_value()) << (left ? "" : left.error().text());
        return left ? *left : std::nullopt;
    }

    orvalin::testing::TempFolder folder_{"orvalin-restore-journal"};
    fs::path dir_ = folder_.path();
};

TEST_F(RestoreJournalTest, WhatIsWrittenIsReadBackAndStaysTheUsersAlone) {
    EXPECT_EQ(read(), std::nullopt);
    ASSERT_TRUE(write_restore_journal(dir_, key(), merge_journal()).has_value());
    EXPECT_EQ(read(), merge_journal());

    struct stat st {};
    ASSERT_EQ(::stat(journal_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(temp_file()));
    // The backup's name is the user's own text: it is not on the disk in the clear.
    const auto bytes = orvalin::testing::read_file_bytes(journal_file());
    const std::string on_disk(bytes.begin(), bytes.end());
    EXPECT_EQ(on_disk.find("merge"), std::string::npos);
    EXPECT_EQ(on_disk.find("2026"), std::string::npos);

    // Read under another key it is not believed.
    std::array<std::uint8_t, 32> other = kKey;
    other[0] ^= 1;
    auto foreign = read_restore_journal(dir_, VaultKeyBytes(other));
    ASSERT_FALSE(foreign.has_value());
    EXPECT_EQ(foreign.error().kind(), ErrorKind::DecryptionFailed);
}

TEST_F(RestoreJournalTest, AMergeAdvancesCaseByCaseAndIsClearedAtItsEnd) {
    ASSERT_TRUE(write_restore_journal(dir_, key(), merge_journal()).has_value());
    for (std::int64_t done : {1, 2, 19, 20}) {
        ASSERT_TRUE(advance_restore_journal(dir_, key(), done).has_value()) << done;
        EXPECT_EQ(read(), merge_journal(done));
    }
    // Past the file's cases, or below none: refused, and the journal stays as it was.
    for (std::int64_t wrong : {21, -1}) {
        auto refused = advance_restore_journal(dir_, key(), wrong);
        ASSERT_FALSE(refused.has_value()) << wrong;
        EXPECT_EQ(refused.error(), AppError::validation(std::string(kRestoreJournalInvalidPrefix) + "casesDone"));
        EXPECT_EQ(read(), merge_journal(20));
    }

    ASSERT_TRUE(clear_restore_journal(dir_).has_value());
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(fs::is_empty(dir_));
    // Cleared twice, or advanced with none left: nothing to clear is no failure, nothing to advance is.
    EXPECT_TRUE(clear_restore_journal(dir_).has_value());
    auto none = advance_restore_journal(dir_, key(), 1);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind(), ErrorKind::NotFound);
}

// A child process writes the journal and stops dead before (and after) each of its file operations in
// turn: the journal read afterwards is the one before the write or the one after it, whole.
TEST_F(RestoreJournalTest, AWriteThatStopsDeadLeavesTheJournalBeforeOrAfterNeverTorn) {
    ASSERT_TRUE(write_restore_journal(dir_, key(), merge_journal(3)).has_value());
    FailingVaultFileOps counting;
    ASSERT_TRUE(advance_restore_journal(dir_, key(), 4, counting).has_value());
    const std::size_t calls = counting.calls().size();
    EXPECT_EQ(counting.calls(),
              (std::vector<std::string>{"read_file", "write_file", "flush_file", "rename", "flush_directory"}));

    std::size_t old_seen = 0, new_seen = 0;
    for (std::size_t n = 1; n <= calls; ++n) {
        for (const bool after : {false, true}) {
            ASSERT_TRUE(write_restore_journal(dir_, key(), merge_journal(3)).has_value());
            const int exit_code = testing::in_child([&] {
                CrashingVaultFileOps ops(n, after);
                return advance_restore_journal(dir_, key(), 4, ops) ? 0 : 1;
            });
            ASSERT_EQ(exit_code, testing::kCrashExitCode) << n;
            const auto left = read();
            ASSERT_TRUE(left.has_value()) << n << (after ? " after" : " before");
            EXPECT_TRUE(*left == merge_journal(3) || *left == merge_journal(4)) << n;
            (*left == merge_journal(3) ? old_seen : new_seen) += 1;
        }
    }
    EXPECT_GT(old_seen, 0u);
    EXPECT_GT(new_seen, 0u);
}

// What a stop in the middle of a write may leave under the temporary name: never read, replaced by the
// next write, removed with the journal.
TEST_F(RestoreJournalTest, ATornTemporaryFileIsNeverRead) {
    const std::vector<std::vector<std::uint8_t>> torn = {{}, {1, 2, 3}};
    for (const auto& bytes : torn) {
        orvalin::testing::write_file_bytes(temp_file(), bytes);
        EXPECT_EQ(read(), std::nullopt);
    }
    ASSERT_TRUE(write_restore_journal(dir_, key(), merge_journal(5)).has_value());
    // A sealed journal under the temporary name, half written.
    auto sealed = orvalin::testing::read_file_bytes(journal_file());
    sealed.resize(sealed.size() / 2);
    orvalin::testing::write_file_bytes(temp_file(), sealed);
    EXPECT_EQ(read(), merge_journal(5));
    ASSERT_TRUE(advance_restore_journal(dir_, key(), 6).has_value());
    EXPECT_EQ(read(), merge_journal(6));

    orvalin::testing::write_file_bytes(temp_file(), std::vector<std::uint8_t>{9, 9});
    ASSERT_TRUE(clear_restore_journal(dir_).has_value());
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(RestoreJournalTest, AJournalThatIsNotWholeIsAnErrorNotAGuess) {
    ASSERT_TRUE(write_restore_journal(dir_, key(), merge_journal(5)).has_value());
    auto bytes = orvalin::testing::read_file_bytes(journal_file());
    for (const std::size_t keep : {std::size_t{0}, std::size_t{10}, bytes.size() - 1}) {
        orvalin::testing::write_file_bytes(journal_file(), std::span(bytes).first(keep));
        auto left = read_restore_journal(dir_, key());
        ASSERT_FALSE(left.has_value()) << keep;
        EXPECT_EQ(left.error(), AppError::decryption_failed(std::string(kRestoreJournalUnreadableMessage)));
    }
    // Sealed with our key but not a journal.
    const std::string text = R"({"mode":"merge"})";
    auto sealed = encrypt_vault_bytes(key(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(sealed.has_value());
    orvalin::testing::write_file_bytes(journal_file(), *sealed);
    auto left = read_restore_journal(dir_, key());
    ASSERT_FALSE(left.has_value());
    EXPECT_EQ(left.error().kind(), ErrorKind::DecryptionFailed);
}

// A write that fails at any step answers the failure and leaves the journal that was there.
TEST_F(RestoreJournalTest, AFailedWriteIsReportedAndKeepsTheJournalThatWasThere) {
    ASSERT_TRUE(write_restore_journal(dir_, key(), merge_journal(2)).has_value());
    for (std::size_t n = 1; n <= 4; ++n) {
        FailingVaultFileOps failing;
        failing.fail_call(n);
        auto written = write_restore_journal(dir_, key(), merge_journal(7), failing);
        ASSERT_FALSE(written.has_value()) << n;
        EXPECT_EQ(written.error().kind(), ErrorKind::Io);
        EXPECT_TRUE(written.error().message().starts_with(kRestoreJournalWritePrefix)) << written.error().message();
        // Only a failed flush of the folder comes after the rename: the new journal is then in place.
        EXPECT_EQ(read(), n == 4 ? merge_journal(7) : merge_journal(2)) << n;
        ASSERT_TRUE(write_restore_journal(dir_, key(), merge_journal(2)).has_value());
    }
}

struct JsonRow {
    const char* name;
    json value;
    const char* wrong;  // the member named, or nullptr when accepted
};

void PrintTo(const JsonRow& row, std::ostream* out) { *out << row.name; }

class RestoreJournalJson : public ::testing::TestWithParam<JsonRow> {};

json base() {
    return {{"fileName", "orvalin-backup-2026-03-01.json"}, {"mode", "merge"}, {"policy", "keep-existing"},
            {"caseCount", 2000},                            {"startedAt", "2026-03-01T10:00:00.000Z"}};
}
json with(std::string key, json value) {
    json out = base();
    out[key] = std::move(value);
    return out;
}
json without(const std::string& key) {
    json out = base();
    out.erase(key);
    return out;
}
json replacement() {
    json out = without("policy");
    out["mode"] = "replace";
    return out;
}

TEST_P(RestoreJournalJson, EveryMemberIsChecked) {
    const auto& row = GetParam();
    auto read = read_restore_journal_json(row.value);
    if (row.wrong == nullptr) {
        ASSERT_TRUE(read.has_value()) << read.error().text();
        EXPECT_EQ(read_restore_journal_json(restore_journal_json(*read)), read);
        return;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), AppError::validation(std::string(kRestoreJournalInvalidPrefix) + row.wrong));
}

INSTANTIATE_TEST_SUITE_P(
    Members, RestoreJournalJson,
    ::testing::Values(
        JsonRow{"a merge", base(), nullptr},
        JsonRow{"a replacement", replacement(), nullptr},
        JsonRow{"cases done given", with("casesDone", 2000), nullptr},
        JsonRow{"an empty backup", with("caseCount", 0), nullptr},
        JsonRow{"the largest backup", with("caseCount", 100000), nullptr},
        JsonRow{"a name of 1024 bytes", with("fileName", std::string(1024, 'a')), nullptr},
        JsonRow{"not an object", json::array(), "journal"},
        JsonRow{"text", json("merge"), "journal"},
        JsonRow{"no name", without("fileName"), "fileName"},
        JsonRow{"a name that is no text", with("fileName", 7), "fileName"},
        JsonRow{"a name too long", with("fileName", std::string(1025, 'a')), "fileName"},
        JsonRow{"no mode", without("mode"), "mode"},
        JsonRow{"another mode", with("mode", "append"), "mode"},
        JsonRow{"a merge without a policy", without("policy"), "policy"},
        JsonRow{"another policy", with("policy", "newest"), "policy"},
        JsonRow{"a replacement with a policy", [] { json r = replacement(); r["policy"] = "use-backup"; return r; }(), "policy"},
        JsonRow{"no count", without("caseCount"), "caseCount"},
        JsonRow{"a negative count", with("caseCount", -1), "caseCount"},
        JsonRow{"a count past the largest backup", with("caseCount", 100001), "caseCount"},
        JsonRow{"a count past any integer", with("caseCount", json(18446744073709551615ull)), "caseCount"},
        JsonRow{"a fractional count", with("caseCount", 2.5), "caseCount"},
        JsonRow{"a count in text", with("caseCount", "20"), "caseCount"},
        JsonRow{"more done than there are", with("casesDone", 2001), "casesDone"},
        JsonRow{"done below none", with("casesDone", -3), "casesDone"},
        JsonRow{"no start", without("startedAt"), "startedAt"},
        JsonRow{"a start too long", with("startedAt", std::string(41, '2')), "startedAt"}));

}  // namespace
}  // namespace orvalin::storage
