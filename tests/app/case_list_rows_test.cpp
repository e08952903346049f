// The home list's commands, through the dispatcher over a real encrypted database and vault: the
// index of every case, the sources of the cases the page names, and the summaries it hands back.
// Every write the page can make leaves no summary that disagrees with the stored events, a summary
// is taken back only at the revision it was computed from, the sources are what list_cases and
// get_events_for_case give, and the arguments go through the same checks and error type as every
// other command.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_calls.h"
#include "app/dispatcher.h"
#include "app/fake_app.h"
#include "storage/vault.h"
#include "support/test_files.h"

namespace orvalin::app {
namespace {

using nlohmann::json;

constexpr const char* kStamp = "rules-7";

json case_record(const std::string& id, const std::string& created_at, const std::string& title = "עתירה") {
    return {{"id", id}, {"createdAt", created_at}, {"title", title}, {"procedureType", "administrative_petition"}};
}

json event(const std::string& id, const std::string& case_id, const std::string& type = "PETITION_FILED") {
    return {{"id", id}, {"caseId", case_id}, {"recordedAt", "2026-01-10T08:00:00.000Z"}, {"type", type},
            {"status", "active"}};
}

class CaseListRows : public testing::CommandTest {
public:
    CaseListRows() : CommandTest("orvalin-case-list") {}

    json rows(const std::string& stamp = kStamp) { return ok(call("get_case_list_rows", {{"stamp", stamp}})); }

    // The sources of the named cases, read from the bytes of the answer.
    json sources(const json& case_ids) {
        const auto answer = call("get_case_list_sources", {{"caseIds", case_ids}});
        EXPECT_EQ(answer.kind, shell::CommandAnswer::Kind::Binary) << answer.text;
        return json::parse(answer.bytes.begin(), answer.bytes.end());
    }

    // The listed rows with the sources of the rows that came without a summary, as the page reads them.
    json listed_with_sources(const std::string& stamp = kStamp) {
        json listed = rows(stamp);
        json missing = json::array();
        for (const auto& row : listed) {
            if (!row.contains("summary")) missing.push_back(row["id"]);
        }
        const json read = sources(missing);
        std::size_t next = 0;
        for (auto& row : listed) {
            if (row.contains("summary")) continue;
            const json& source = read.at(next++);
            EXPECT_EQ(source["caseRecord"]["id"], row["id"]);
            EXPECT_EQ(source["revision"], row["revision"]);
            row["caseRecord"] = source["caseRecord"];
            row["events"] = source["events"];
        }
        EXPECT_EQ(next, read.size());
        return listed;
    }

    // Stores a summary for every listed row at the revision it came with; returns the count stored.
    std::int64_t put_all(const json& listed, const std::string& stamp = kStamp) {
        json summaries = json::array();
        for (const auto& row : listed) summaries.push_back(summary_entry(row, stamp));
        return ok(call("put_case_list_summaries", {{"summaries", summaries}})).get<std::int64_t>();
    }

    // What the front end would derive from the row: here, the event count and the case's title.
    static json summary_entry(const json& row, const std::string& stamp = kStamp) {
        std::string title;
        if (row.contains("caseRecord")) title = row["caseRecord"]["title"];
        if (row.contains("summary")) title = row["summary"]["title"];
        return {{"caseId", row["id"]},
                {"revision", row["revision"]},
                {"stamp", stamp},
                {"summary", {{"events", row.contains("events") ? row["events"].size() : 0}, {"title", title}}}};
    }

    // The list as the page reads it without the cache: list_cases, then each case's events.
    json fresh_derivation() {
        json out = json::array();
        for (const auto& record : ok(call("list_cases", json::object()))) {
            out.push_back({{"caseRecord", record},
                           {"events", ok(call("get_events_for_case", {{"caseId", record["id"]}}))}});
        }
        return out;
    }

    // Every row either carries the summary stored for its current revision or, through the sources,
    // exactly the record and events that list_cases and get_events_for_case give; the cases are
    // list_cases' cases, in its order.
    void expect_matches_fresh_derivation(const json& listed, const std::set<std::string>& summarised) {
        const json fresh = fresh_derivation();
        ASSERT_EQ(listed.size(), fresh.size()) << listed.dump();
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            const json& row = listed[i];
            EXPECT_EQ(row["id"], fresh[i]["caseRecord"]["id"]);
            EXPECT_TRUE(row["revision"].is_number_integer());
            const std::string id = row["id"];
            if (summarised.contains(id)) {
                EXPECT_FALSE(row.contains("events")) << id;
                ASSERT_TRUE(row.contains("summary")) << id;
                EXPECT_EQ(row["summary"]["title"], fresh[i]["caseRecord"]["title"]) << id;
            } else {
                EXPECT_FALSE(row.contains("summary")) << id << ": a summary outlived a write";
                EXPECT_EQ(row["caseRecord"], fresh[i]["caseRecord"]) << id;
                EXPECT_EQ(row["events"], fresh[i]["events"]) << id;
            }
        }
    }

    void seed() {
        ok(call("create_case", {{"caseRecord", case_record("case_a", "2026-01-01T00:00:00.000Z")},
                                {"firstEvent", event("ev_a1", "case_a")}}));
        ok(call("add_event", {{"event", event("ev_a2", "case_a", "HEARING_SET")}}));
        ok(call("create_case", {{"caseRecord", case_record("case_b", "2026-02-01T00:00:00.000Z")},
                                {"firstEvent", event("ev_b1", "case_b")}}));
    }
};

// One write the page can make, and the cases whose summaries it must drop.
struct Write {
    std::string name;
    std::function<void(CaseListRows&)> apply;
    std::set<std::string> touched;
};

TEST_F(CaseListRows, EveryWriteDropsTheSummariesOfTheCasesItTouches) {
    const std::vector<Write> writes = {
        {"update_case",
         [](CaseListRows& t) { t.ok(t.call("update_case", {{"caseRecord", case_record("case_a", "2026-01-01T00:00:00.000Z", "ערעור")}})); },
         {"case_a"}},
        {"create_case (another case)",
         [](CaseListRows& t) {
             t.ok(t.call("create_case", {{"caseRecord", case_record("case_c", "2026-03-01T00:00:00.000Z")},
                                          {"firstEvent", event("ev_c1", "case_c")}}));
         },
         {"case_c"}},
        {"delete_case", [](CaseListRows& t) { t.ok(t.call("delete_case", {{"caseId", "case_a"}})); }, {"case_a"}},
        {"add_event", [](CaseListRows& t) { t.ok(t.call("add_event", {{"event", event("ev_a3", "case_a", "RULING")}})); }, {"case_a"}},
        {"update_event", [](CaseListRows& t) { t.ok(t.call("update_event", {{"event", event("ev_a1", "case_a", "RULING")}})); }, {"case_a"}},
        // An event never moves to another case: the refused write leaves every summary in place.
        {"update_event moving it to another case (refused)",
         [](CaseListRows& t) {
             EXPECT_EQ(t.error(t.call("update_event", {{"event", event("ev_a1", "case_b")}}))["kind"], "Validation");
         },
         {}},
        {"import_case_bundle taking another case's event (refused)",
         [](CaseListRows& t) {
             EXPECT_EQ(t.error(t.call("import_case_bundle", {{"caseRecord", case_record("case_b", "2026-02-01T00:00:00.000Z")},
                                                              {"events", json::array({event("ev_a2", "case_b")})}}))["kind"],
                       "Validation");
         },
         {}},
        {"void_event", [](CaseListRows& t) { t.ok(t.call("void_event", {{"eventId", "ev_b1"}})); }, {"case_b"}},
        {"delete_event", [](CaseListRows& t) { t.ok(t.call("delete_event", {{"eventId", "ev_a2"}})); }, {"case_a"}},
        {"delete_all_data", [](CaseListRows& t) { t.ok(t.call("delete_all_data", json::object())); }, {"case_a", "case_b"}},
        {"import_case_bundle",
         [](CaseListRows& t) {
             t.ok(t.call("import_case_bundle", {{"caseRecord", case_record("case_b", "2026-02-01T00:00:00.000Z")},
                                                {"events", json::array({event("ev_b2", "case_b", "RULING")})}}));
         },
         {"case_b"}},
        {"import_case_bundle of a new case",
         [](CaseListRows& t) {
             t.ok(t.call("import_case_bundle", {{"caseRecord", case_record("case_n", "2026-04-01T00:00:00.000Z")},
                                                {"events", json::array({event("ev_n1", "case_n")})}}));
         },
         {"case_n"}},
        // A restore by replacement that writes back exactly what was stored still drops everything:
        // the summaries cannot know that the content came back the same.
        {"replace_all_data with the same content",
         [](CaseListRows& t) {
             t.ok(t.call("replace_all_data",
                         {{"cases", json::array({case_record("case_a", "2026-01-01T00:00:00.000Z"),
                                                 case_record("case_b", "2026-02-01T00:00:00.000Z")})},
                          {"events", json::array({event("ev_a1", "case_a"), event("ev_a2", "case_a", "HEARING_SET"),
                                                  event("ev_b1", "case_b")})}}));
         },
         {"case_a", "case_b"}},
        {"replace_all_data_full (restore with documents)",
         [](CaseListRows& t) {
             const auto bytes = testing::pdf_bytes(200, 3);
             json document = {{"id", "doc_1"},        {"caseId", "case_b"},         {"originalFilename", "a.pdf"},
                              {"title", "החלטה"},      {"docType", "other"},          {"tags", json::array()},
                              {"mimeType", "application/pdf"}, {"sizeBytes", bytes.size()},
                              {"checksumSha256", storage::sha256_hex(bytes)},
                              {"createdAt", "2026-02-02T00:00:00.000Z"}, {"updatedAt", "2026-02-02T00:00:00.000Z"}};
             t.ok(t.call("replace_all_data_full",
                         {{"cases", json::array({case_record("case_b", "2026-02-01T00:00:00.000Z", "שוחזר")})},
                          {"events", json::array({event("ev_b1", "case_b", "RULING")})},
                          {"documents", json::array({document})},
                          {"associations", json::array()},
                          {"fileBytesByDocumentId", {{"doc_1", bytes}}}}));
         },
         {"case_a", "case_b"}},
    };

    for (const auto& write : writes) {
        SCOPED_TRACE(write.name);
        ok(call("delete_all_data", json::object()));
        seed();
        const json before = listed_with_sources();
        ASSERT_EQ(before.size(), 2u);
        ASSERT_EQ(put_all(before), 2);
        expect_matches_fresh_derivation(listed_with_sources(), {"case_a", "case_b"});

        write.apply(*this);

        std::set<std::string> kept;
        for (const std::string id : {"case_a", "case_b"}) {
            if (!write.touched.contains(id)) kept.insert(id);
        }
        const json after = listed_with_sources();
        expect_matches_fresh_derivation(after, kept);

        // A summary computed from the read before the write is refused, case by case.
        for (const auto& row : before) {
            const std::string id = row["id"];
            json late = json::array({summary_entry(row)});
            EXPECT_EQ(ok(call("put_case_list_summaries", {{"summaries", late}})), write.touched.contains(id) ? 0 : 1)
                << id;
        }
        // One computed from the read after it is taken, and given back by the next read.
        EXPECT_EQ(put_all(after), static_cast<std::int64_t>(after.size()));
        std::set<std::string> all;
        for (const auto& row : after) all.insert(row["id"].get<std::string>());
        expect_matches_fresh_derivation(listed_with_sources(), all);
    }
}

TEST_F(CaseListRows, ASummaryIsGivenOnlyForItsOwnStamp) {
    seed();
    ASSERT_EQ(put_all(listed_with_sources("rules-7"), "rules-7"), 2);
    expect_matches_fresh_derivation(listed_with_sources("rules-7"), {"case_a", "case_b"});
    // Rules or calendar changed: the page asks with another stamp and derives everything again.
    expect_matches_fresh_derivation(listed_with_sources("rules-8"), {});
    ASSERT_EQ(put_all(listed_with_sources("rules-8"), "rules-8"), 2);
    expect_matches_fresh_derivation(listed_with_sources("rules-8"), {"case_a", "case_b"});
    expect_matches_fresh_derivation(listed_with_sources("rules-7"), {});
}

TEST_F(CaseListRows, ACaseDeletedAndCreatedAgainNeverGetsARevisionBack) {
    std::set<std::int64_t> seen;
    std::vector<json> old_rows;
    for (int round = 0; round < 4; ++round) {
        ok(call("create_case", {{"caseRecord", case_record("case_a", "2026-01-01T00:00:00.000Z")},
                                {"firstEvent", event("ev_a1", "case_a")}}));
        const json listed = rows();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_TRUE(seen.insert(listed[0]["revision"].get<std::int64_t>()).second) << listed.dump();
        for (const auto& old : old_rows) {
            EXPECT_EQ(ok(call("put_case_list_summaries", {{"summaries", json::array({summary_entry(old)})}})), 0);
        }
        old_rows.push_back(listed[0]);
        if (round % 2 == 0) {
            ok(call("delete_case", {{"caseId", "case_a"}}));
        } else {
            ok(call("delete_all_data", json::object()));
        }
    }
}

TEST_F(CaseListRows, OverALimitOrOutOfShapeNothingIsStored) {
    seed();
    const json listed = listed_with_sources();
    std::string stamp_128;
    for (int i = 0; i < 128; ++i) stamp_128 += "ש";
    EXPECT_EQ(rows(stamp_128).size(), 2u);  // 128 characters (256 bytes) is within the limit

    const json stamp_error = {{"kind", "Validation"}, {"message", "חותמת הסיכומים חייבת להכיל בין 1 ל-128 תווים."}};
    EXPECT_EQ(error(call("get_case_list_rows", {{"stamp", ""}})), stamp_error);
    EXPECT_EQ(error(call("get_case_list_rows", {{"stamp", stamp_128 + "x"}})), stamp_error);

    // Each refused list starts with an entry that would be stored: nothing of a refused list is.
    const json good = summary_entry(listed[0]);
    auto with = [&](const json& bad) { return json::array({good, bad}); };
    json big = summary_entry(listed[1]);
    big["summary"] = {{"text", std::string(65'536 - 10, 'x')}};  // {"text":"..."}: 65,537 bytes
    json just_fits = summary_entry(listed[1]);
    just_fits["summary"] = {{"text", std::string(65'536 - 11, 'x')}};  // 65,536 bytes
    json float_revision = summary_entry(listed[1]);
    float_revision["revision"] = 1.5;
    json text_revision = summary_entry(listed[1]);
    text_revision["revision"] = "3";
    json array_summary = summary_entry(listed[1]);
    array_summary["summary"] = json::array({1});
    json empty_stamp = summary_entry(listed[1]);
    empty_stamp["stamp"] = "";
    json no_case = summary_entry(listed[1]);
    no_case.erase("caseId");
    json too_many = json::array();
    for (int i = 0; i < 20'001; ++i) too_many.push_back(good);

    const std::vector<std::pair<std::string, json>> refused = {
        {"הסיכום של התיק case_a גדול מ-64 KiB.", with(big)},
        {"שדה חסר או לא תקין: revision", with(float_revision)},
        {"שדה חסר או לא תקין: revision", with(text_revision)},
        {"שדה חסר או לא תקין: summary", with(array_summary)},
        {"חותמת הסיכומים חייבת להכיל בין 1 ל-128 תווים.", with(empty_stamp)},
        {"שדה חסר או לא תקין: caseId", with(no_case)},
        {"שדה חסר או לא תקין: summaries", with(json("not an entry"))},
        {"אפשר לשמור עד 20,000 סיכומים בבקשה אחת.", too_many},
    };
    for (const auto& [message, summaries] : refused) {
        SCOPED_TRACE(message);
        EXPECT_EQ(error(call("put_case_list_summaries", {{"summaries", summaries}})),
                  json({{"kind", "Validation"}, {"message", message}}));
        for (const auto& row : rows()) EXPECT_FALSE(row.contains("summary")) << row.dump();
    }

    // At the limits: 20,000 entries and a summary of exactly 64 KiB are taken.
    json at_limit = json::array({just_fits});
    for (int i = 1; i < 20'000; ++i) at_limit.push_back(good);
    EXPECT_EQ(ok(call("put_case_list_summaries", {{"summaries", at_limit}})), 20'000);
    const json stored = rows();
    EXPECT_EQ(stored[0]["summary"], good["summary"]);
    EXPECT_EQ(stored[1]["summary"], just_fits["summary"]);
}

TEST_F(CaseListRows, TheIndexCarriesNoRecordAndNoEvent) {
    seed();
    const json listed = rows();
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& row : listed) {
        std::set<std::string> keys;
        for (const auto& [key, value] : row.items()) keys.insert(key);
        EXPECT_EQ(keys, (std::set<std::string>{"id", "revision"})) << row.dump();
    }
    EXPECT_EQ(listed[0]["id"], "case_b");  // newest case first, as list_cases
}

TEST_F(CaseListRows, SourcesComeInTheOrderNamedEachOnceAndOnlyForCasesThatExist) {
    seed();
    ok(call("create_case", {{"caseRecord", case_record("case \"q\" ש", "2026-03-01T00:00:00.000Z")},
                            {"firstEvent", event("ev_q1", "case \"q\" ש")}}));
    const json read = sources({"case_b", "missing", "case \"q\" ש", "case_a", "case_b"});
    ASSERT_EQ(read.size(), 3u) << read.dump();
    const json fresh = fresh_derivation();  // case "q", case_b, case_a
    const std::vector<std::string> order = {"case_b", "case \"q\" ש", "case_a"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        const json& source = read[i];
        const auto same = std::find_if(fresh.begin(), fresh.end(), [&](const json& f) { return f["caseRecord"]["id"] == order[i]; });
        ASSERT_NE(same, fresh.end());
        EXPECT_EQ(source["caseRecord"], (*same)["caseRecord"]);
        EXPECT_EQ(source["events"], (*same)["events"]);
        // The revision the index gives for the case.
        const json listed = rows();
        const auto row = std::find_if(listed.begin(), listed.end(), [&](const json& r) { return r["id"] == order[i]; });
        EXPECT_EQ(source["revision"], (*row)["revision"]);
    }
    EXPECT_EQ(sources(json::array()), json::array());
    EXPECT_EQ(sources({"missing"}), json::array());
}

TEST_F(CaseListRows, SourcesRefuseIdsThatAreNoTextAndTooManyAtOnce) {
    seed();
    const json field_error = {{"kind", "Validation"}, {"message", "שדה חסר או לא תקין: caseIds"}};
    EXPECT_EQ(error(call("get_case_list_sources", {{"caseIds", json::array({"case_a", 7})}})), field_error);
    EXPECT_EQ(error(call("get_case_list_sources", {{"caseIds", json::array({json()})}})), field_error);
    json many = json::array();
    for (int i = 0; i < 5'000; ++i) many.push_back("case_a");
    EXPECT_EQ(sources(many).size(), 1u);
    many.push_back("case_b");
    EXPECT_EQ(error(call("get_case_list_sources", {{"caseIds", many}})),
              json({{"kind", "Validation"}, {"message", "אפשר לקרוא עד 5,000 הליכים בבקשה אחת."}}));
}

}  // namespace
}  // namespace orvalin::app
