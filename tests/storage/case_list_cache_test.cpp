// The home list's cache in a real SQLCipher file: what the triggers do whoever writes, what an
// older file becomes, and what a damaged row gives.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "storage/database.h"
#include "storage/test_database.h"

namespace orvalin::storage {
namespace {

using nlohmann::json;
using testing::DatabaseTest;

json make_case(const std::string& id, const std::string& created_at) {
    return {{"id", id}, {"createdAt", created_at}, {"title", "תיק " + id}};
}

json make_event(const std::string& id, const std::string& case_id, int n = 0) {
    return {{"id", id}, {"caseId", case_id}, {"recordedAt", "2026-01-10T09:00:00.000Z"}, {"n", n}};
}

class CaseListCacheTest : public DatabaseTest {
protected:
    // The index with the sources of the rows that have no summary, as the page reads them: each row
    // gets its case's record and events (rows with a summary get the record too, to compare by).
    json list(const std::string& stamp = "s") {
        auto text = db().case_list_rows(stamp);
        EXPECT_TRUE(text.has_value()) << text.error();
        if (!text) return json();
        json listed = json::parse(*text);
        std::vector<std::string> ids;
        for (const auto& row : listed) ids.push_back(row["id"]);
        auto sources = db().case_list_sources(ids);
        EXPECT_TRUE(sources.has_value()) << sources.error();
        if (!sources) return json();
        const json read = json::parse(*sources);
        EXPECT_EQ(read.size(), listed.size());
        for (std::size_t i = 0; i < listed.size() && i < read.size(); ++i) {
            EXPECT_EQ(read[i]["revision"], listed[i]["revision"]);
            listed[i]["caseRecord"] = read[i]["caseRecord"];
            if (!listed[i].contains("summary")) listed[i]["events"] = read[i]["events"];
        }
        return listed;
    }

    std::int64_t put(const json& row, const std::string& stamp = "s", json summary = {{"ok", true}}) {
        auto stored = db().put_case_list_summaries(
            {{row["id"], row["revision"].get<std::int64_t>(), stamp, summary.dump()}});
        EXPECT_TRUE(stored.has_value()) << stored.error();
        return stored.value_or(-1);
    }

    void put_all(const json& listed) {
        for (const auto& row : listed) ASSERT_EQ(put(row), 1) << row.dump();
    }

    // Each row equals list_cases' case at the same place; rows without a summary carry exactly
    // get_events_for_case's events.
    void expect_fresh(const json& listed, const std::set<std::string>& summarised = {}) {
        auto cases = db().list_cases();
        ASSERT_TRUE(cases.has_value());
        ASSERT_EQ(listed.size(), cases->size()) << listed.dump();
        for (std::size_t i = 0; i < cases->size(); ++i) {
            const std::string id = (*cases)[i]["id"];
            EXPECT_EQ(listed[i]["caseRecord"], (*cases)[i]);
            if (summarised.contains(id)) {
                EXPECT_TRUE(listed[i].contains("summary")) << id;
                EXPECT_FALSE(listed[i].contains("events")) << id;
            } else {
                EXPECT_FALSE(listed[i].contains("summary")) << id;
                auto events = db().get_events_for_case(id);
                ASSERT_TRUE(events.has_value());
                EXPECT_EQ(listed[i]["events"], json(*events)) << id;
            }
        }
    }

    void seed() {
        ASSERT_TRUE(db().create_case(make_case("case_a", "2026-01-01"), make_event("ev_a1", "case_a")).has_value());
        ASSERT_TRUE(db().create_case(make_case("case_b", "2026-02-01"), make_event("ev_b1", "case_b")).has_value());
    }
};

// Another program (an older build of this one, a repair by hand) writes the tables directly: the
// summaries it could make wrong are dropped all the same.
TEST_F(CaseListCacheTest, WritesByAnyOtherCodeDropTheSummariesToo) {
    struct Write {
        const char* sql;
        std::set<std::string> touched;
    };
    const std::vector<Write> writes = {
        {"INSERT INTO events (id, case_id, recorded_at, data) VALUES "
         "('ev_x', 'case_a', '2026', '{\"caseId\":\"case_a\",\"id\":\"ev_x\",\"recordedAt\":\"2026\"}')",
         {"case_a"}},
        {"UPDATE events SET data = '{\"caseId\":\"case_b\",\"id\":\"ev_b1\",\"recordedAt\":\"x\",\"v\":1}' "
         "WHERE id = 'ev_b1'",
         {"case_b"}},
        {"UPDATE events SET case_id = 'case_b' WHERE id = 'ev_a1'", {"case_a", "case_b"}},
        {"DELETE FROM events WHERE case_id = 'case_b'", {"case_b"}},
        // REPLACE removes the old row without a delete trigger; the old row's case still loses its summary.
        {"INSERT OR REPLACE INTO events (id, case_id, recorded_at, data) VALUES "
         "('ev_a1', 'case_b', '2026', '{\"caseId\":\"case_b\",\"id\":\"ev_a1\",\"recordedAt\":\"2026\"}')",
         {"case_a", "case_b"}},
        {"INSERT OR REPLACE INTO cases (id, created_at, data) VALUES "
         "('case_a', '2026-01-01', '{\"createdAt\":\"2026-01-01\",\"id\":\"case_a\",\"title\":\"חדש\"}')",
         {"case_a"}},
        {"UPDATE cases SET data = '{\"createdAt\":\"2026-02-01\",\"id\":\"case_b\"}' WHERE id = 'case_b'", {"case_b"}},
        {"UPDATE cases SET id = 'case_c', data = '{\"createdAt\":\"2026-01-01\",\"id\":\"case_c\"}' "
         "WHERE id = 'case_a'",
         {"case_a", "case_c"}},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.sql);
        exec("DELETE FROM events; DELETE FROM cases;");
        seed();
        const json before = list();
        put_all(before);
        exec(write.sql);
        std::set<std::string> kept;
        for (const auto& row : list()) {
            const std::string id = row["caseRecord"]["id"];
            if (!write.touched.contains(id)) kept.insert(id);
        }
        expect_fresh(list(), kept);
        for (const auto& row : before) {
            EXPECT_EQ(put(row), write.touched.contains(row["caseRecord"]["id"]) ? 0 : 1) << row.dump();
        }
        // No cache row is left for a case that is gone.
        EXPECT_EQ(count("case_list_cache"), count("cases"));
    }
}

// Deleting everything switches the triggers off for its two deletes only: afterwards, and after
// one that failed and rolled back, every write drops summaries again.
TEST_F(CaseListCacheTest, TheBulkDeletesLeaveTheTriggersOn) {
    const json good_event = make_event("ev_a1", "case_a");
    const std::vector<std::pair<std::string, std::function<bool()>>> bulk = {
        {"delete_all_data", [&] { return db().delete_all_data().has_value(); }},
        {"replace_all_data", [&] { return db().replace_all_data({make_case("case_a", "2026-01-01")}, {good_event}).has_value(); }},
        {"replace_all_data that fails on its last event",
         [&] { return db().replace_all_data({make_case("case_a", "2026-01-01")}, {good_event, json{{"id", "x"}}}).has_value(); }},
    };
    for (const auto& [name, run] : bulk) {
        SCOPED_TRACE(name);
        exec("DELETE FROM events; DELETE FROM cases;");
        seed();
        put_all(list());
        const bool succeeded = run();
        EXPECT_EQ(succeeded, name.find("fails") == std::string::npos);
        if (!succeeded) expect_fresh(list(), {"case_a", "case_b"});  // rolled back, summaries and all
        if (count("cases") == 0) seed();
        put_all(list());
        exec("UPDATE events SET data = '{\"caseId\":\"case_a\",\"id\":\"ev_a1\",\"recordedAt\":\"y\"}' "
             "WHERE id = 'ev_a1'");
        std::set<std::string> kept;
        for (const auto& row : list()) {
            if (row["caseRecord"]["id"] != "case_a") kept.insert(row["caseRecord"]["id"].get<std::string>());
        }
        expect_fresh(list(), kept);
    }
}

TEST_F(CaseListCacheTest, ADamagedOrForeignSummaryGivesTheEvents) {
    seed();
    put_all(list());
    for (const char* stored : {"not json", "{\"a\":", "42", "[1,2]", "\"text\"", ""}) {
        SCOPED_TRACE(stored);
        auto r = db().with_connection([&](sqlite3* conn) {
            auto statement = Statement::prepare(conn, "UPDATE case_list_cache SET summary = ?1 WHERE case_id = 'case_a'");
            if (!statement) return Result<void>(std::unexpected(statement.error()));
            if (auto b = statement->bind_text(1, stored); !b) return b;
            return statement->run();
        });
        ASSERT_TRUE(r.has_value());
        expect_fresh(list(), {"case_b"});
    }
    // A summary stored under another stamp is not this stamp's.
    expect_fresh(list("other"), {});
}

TEST_F(CaseListCacheTest, CasesComeInListOrderAndEventsAsEachCaseGivesThem) {
    // Equal creation times, events inserted across cases out of id order, and an event of no case.
    for (const char* id : {"case_m", "case_c", "case_x", "case_a"}) {
        ASSERT_TRUE(db().update_case(make_case(id, "2026-05-05")).has_value());
    }
    ASSERT_TRUE(db().update_case(make_case("case_new", "2026-06-01")).has_value());
    int n = 0;
    for (const char* event_id : {"e9", "e1", "e5", "e3", "e7", "e2"}) {
        for (const char* case_id : {"case_x", "case_m", "case_a"}) {
            ASSERT_TRUE(db().add_event(make_event(std::string(event_id) + case_id, case_id, n++)).has_value());
        }
    }
    ASSERT_TRUE(db().add_event(make_event("orphan", "case_gone")).has_value());
    const json listed = list();
    expect_fresh(listed);
    EXPECT_EQ(listed[0]["caseRecord"]["id"], "case_new");
    EXPECT_EQ(listed[0]["events"], json::array());

    // Half of them cached: the other half still get their own events, in their own order.
    put(listed[1]);
    put(listed[3]);
    expect_fresh(list(), {listed[1]["caseRecord"]["id"], listed[3]["caseRecord"]["id"]});
}

TEST_F(CaseListCacheTest, AnUnreadableCaseOrEventFailsItsSourcesAsItFailsAlone) {
    seed();
    exec("UPDATE events SET data = 'broken' WHERE id = 'ev_b1'");
    auto alone = db().get_events_for_case("case_b");
    ASSERT_FALSE(alone.has_value());
    auto read = db().case_list_sources({"case_a", "case_b"});
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), alone.error());
    EXPECT_TRUE(db().case_list_sources({"case_a"}).has_value());

    exec("UPDATE cases SET data = '{' WHERE id = 'case_a'");
    auto cases = db().list_cases();
    ASSERT_FALSE(cases.has_value());
    auto again = db().case_list_sources({"case_a"});
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), cases.error());
    // The index reads no record: it still lists both cases.
    auto index = db().case_list_rows("s");
    ASSERT_TRUE(index.has_value()) << index.error();
    EXPECT_EQ(json::parse(*index).size(), 2u);
}

// A file written by the previous version: version 3, no cache. It opens at version 4 with a row and
// a distinct revision for every case, lists as before, and the triggers work from then on.
TEST_F(CaseListCacheTest, AVersion3FileMigratesAndListsRight) {
    seed();
    ASSERT_TRUE(db().add_event(make_event("ev_a2", "case_a")).has_value());
    exec(R"sql(
DROP TRIGGER case_list_case_inserted; DROP TRIGGER case_list_case_updated; DROP TRIGGER case_list_case_deleted;
DROP TRIGGER case_list_event_replacing; DROP TRIGGER case_list_event_inserted;
DROP TRIGGER case_list_event_updated; DROP TRIGGER case_list_event_deleted;
DROP TABLE case_list_cache; DROP TABLE case_list_revision;
PRAGMA user_version = 3;)sql");
    ASSERT_TRUE(db().create_case(make_case("case_c", "2026-03-01"), make_event("ev_c1", "case_c")).has_value());
    db_.reset();

    auto reopened = Database::open_with_key(dir_ / "orvalin.db", key_);
    ASSERT_TRUE(reopened.has_value()) << reopened.error();
    db_.emplace(std::move(*reopened));
    EXPECT_EQ(rows("SELECT * FROM pragma_user_version")[0][0], "4");
    const json listed = list();
    expect_fresh(listed);
    std::set<std::int64_t> revisions;
    for (const auto& row : listed) revisions.insert(row["revision"].get<std::int64_t>());
    EXPECT_EQ(revisions.size(), 3u);

    put_all(listed);
    expect_fresh(list(), {"case_a", "case_b", "case_c"});
    ASSERT_TRUE(db().create_case(make_case("case_d", "2026-04-01"), make_event("ev_d1", "case_d")).has_value());
    ASSERT_TRUE(db().delete_event("ev_a2").has_value());
    const json after = list();
    expect_fresh(after, {"case_b", "case_c"});
    for (const auto& row : after) {
        const std::string id = row["caseRecord"]["id"];
        const bool changed = id == "case_a" || id == "case_d";
        EXPECT_EQ(revisions.contains(row["revision"].get<std::int64_t>()), !changed) << id;
    }
}

TEST_F(CaseListCacheTest, ASummaryNeverReachesTheDiskInTheClear) {
    seed();
    const json listed = list();
    put(listed[0], "s", {{"probe", "SUMMARY-PLAINTEXT-PROBE"}});
    db_.reset();
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("SUMMARY-PLAINTEXT-PROBE"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace orvalin::storage
