// A full restore over stored data, used by the restore tests, the fault injection and the crash
// simulation: three stored documents (one restored with the same content, one replaced by other
// content, one that the backup no longer has) and a backup that brings two new documents.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document_vault_fixture.h"
#include "storage/database.h"
#include "storage/reconcile.h"
#include "storage/restore.h"
#include "storage/vault.h"

namespace orvalin::storage::testing {

// A database file and its vault directory in a folder of their own, under one fixed key.
class Store {
public:
    explicit Store(std::filesystem::path dir) : dir_(std::move(dir)) {
        std::array<std::uint8_t, 32> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x90 + i);
        key_ = MasterKey(std::span<const std::uint8_t, 32>(bytes));
        std::filesystem::create_directories(dir_);
    }

    // Opens (or reopens) the database; a fresh connection each time.
    const Database& open() {
        db_.reset();
        auto opened = Database::open_with_key(dir_ / "orvalin.db", key_);
        EXPECT_TRUE(opened.has_value()) << opened.error();
        db_.emplace(std::move(*opened));
        return *db_;
    }
    void close() { db_.reset(); }

    const Database& db() const { return *db_; }
    std::filesystem::path vault_dir() const { return dir_ / "vault"; }
    const std::filesystem::path& dir() const { return dir_; }
    VaultKeyBytes key() const { return key_.bytes(); }

    std::optional<Bytes> content(const std::string& id, std::string_view extension = ".bin") const {
        auto plaintext = read_vault_file(vault_dir() / (id + std::string(extension)), key());
        if (!plaintext) return std::nullopt;
        return *plaintext;
    }

private:
    std::filesystem::path dir_;
    MasterKey key_;
    std::optional<Database> db_;
};

// The start-up repair of the vault, in the order start-up runs it. The quarantined identifiers.
inline std::vector<std::string> start_up_repair(const Database& db, const Store& store,
                                                VaultFileOps& ops = system_vault_file_ops()) {
    std::vector<std::string> quarantined;
    auto verdicts = reconcile_backups(db, store.vault_dir(), store.key(), ops);
    EXPECT_TRUE(verdicts.has_value());
    if (verdicts) {
        for (const auto& [id, outcome] : *verdicts) {
            if (outcome == ReconcileOutcome::Quarantined) quarantined.push_back(id);
        }
    }
    (void)clean_tmp_files(store.vault_dir(), ops);
    (void)clean_orphan_files(db, store.vault_dir(), false, ops);
    return quarantined;
}

struct RestoreScenario {
    std::map<std::string, Bytes> old_contents = {
        {"doc_same", pdf_bytes(700, 1)},
        {"doc_replaced", pdf_bytes(900, 2)},
        {"doc_gone", pdf_bytes(500, 3)},
    };
    std::map<std::string, Bytes> new_contents = {
        {"doc_same", pdf_bytes(700, 1)},
        {"doc_replaced", pdf_bytes(1100, 4)},
        {"doc_new_1", pdf_bytes(600, 5)},
        {"doc_new_2", pdf_bytes(650, 6)},
    };

    std::vector<nlohmann::json> cases = {case_json("case_new_1"), case_json("case_new_2")};
    std::vector<nlohmann::json> events = {event_json("ev_new_1", "case_new_1"), event_json("ev_new_2", "case_new_2")};
    // In backup order: the replaced file first, then a new one, the unchanged one, another new one.
    std::vector<DocumentRecord> documents = {
        record_for("doc_replaced", "case_new_1", new_contents["doc_replaced"]),
        record_for("doc_new_1", "case_new_1", new_contents["doc_new_1"]),
        record_for("doc_same", "case_new_2", new_contents["doc_same"]),
        record_for("doc_new_2", "case_new_2", new_contents["doc_new_2"]),
    };
    std::vector<DocumentAssociation> associations = {
        {"as_new_1", "doc_new_1", "event", "ev_new_1"},
        {"as_replaced", "doc_replaced", "party", "party_1"},
        {"as_nobody", "doc_nobody", "event", "ev_new_2"},
    };
    FileBytesByDocumentId files() const {
        FileBytesByDocumentId map(new_contents.begin(), new_contents.end());
        map["stray_entry"] = pdf_bytes(100, 7);  // counts toward the total, otherwise ignored
        return map;
    }

    // The data stored before the restore: a case with an event and the three old documents.
    void seed(Store& store) const {
        const Database& db = store.open();
        ASSERT_TRUE(db.create_case(case_json("case_old"), event_json("ev_old", "case_old")).has_value());
        for (const auto& [id, content] : old_contents) {
            ASSERT_TRUE(write_vault_file(store.vault_dir(), store.key(), id, content).has_value());
            std::vector<DocumentAssociation> links = {{"as_old_" + id, id, "event", "ev_old"}};
            ASSERT_TRUE(db.insert_document(record_for(id, "case_old", content), links).has_value());
        }
    }

    Result<void> run(const Store& store, VaultFileOps& ops = system_vault_file_ops()) const {
        return replace_all_with_files(store.db(), store.vault_dir(), store.key(), cases, events, documents,
                                      associations, files(), ops);
    }
};

}  // namespace orvalin::storage::testing
