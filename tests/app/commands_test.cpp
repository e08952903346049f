// The command bodies on a real encrypted database and vault, through the dispatcher, as the page
// calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_args.h"
#include "app/command_calls.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/fake_app.h"
#include "storage/vault.h"
#include "support/test_files.h"

namespace orvalin::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::CommandAnswer;
using Kind = CommandAnswer::Kind;

class Commands : public testing::CommandTest {
protected:
    Commands() : CommandTest("orvalin-commands") {}

    static std::vector<std::uint8_t> pdf(std::size_t size = 64) { return testing::pdf_bytes(size, 1); }

    static json input(const std::string& id) {
        return {{"id", id},       {"caseId", "case_1"},   {"originalFilename", id + ".pdf"},
                {"title", "כתב"}, {"docType", "other"},   {"tags", json::array({"א"})},
                {"createdAt", "2026-02-01T00:00:00.000Z"}, {"associations", json::array()}};
    }

    fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(dir_ / "files");
        const fs::path path = dir_ / "files" / name;
        testing::write_file_bytes(path, bytes);
        return path;
    }

    void create_case() {
        ok(call("create_case", {{"caseRecord", {{"id", "case_1"}, {"createdAt", "2026-01-01T00:00:00.000Z"}}},
                                {"firstEvent", {{"id", "e1"}, {"caseId", "case_1"}, {"recordedAt", "2026-01-01"}}}}));
    }
};

TEST_F(Commands, CasesAndEventsAnswerAsTheRepositoryExpects) {
    EXPECT_EQ(ok(call("check_db_ready", json::object())), json(nullptr));
    EXPECT_EQ(ok(call("get_document_recovery_warnings", json::object())), json::array());
    EXPECT_EQ(ok(call("get_case", {{"caseId", "none"}})), json(nullptr));
    create_case();
    EXPECT_EQ(ok(call("get_case", {{"caseId", "case_1"}}))["id"], "case_1");

    json missing = error(call("add_event", {{"event", {{"id", "e2"}, {"caseId", "case_1"}}}}));
    EXPECT_EQ(missing, json({{"kind", "Validation"}, {"message", "שדה חסר או לא תקין: recordedAt"}}));
    EXPECT_EQ(error(call("add_event", {{"event", nullptr}}))["kind"], "Validation");

    json again = error(call("add_event", {{"event", {{"id", "e1"}, {"caseId", "case_1"}, {"recordedAt", "x"}}}}));
    EXPECT_EQ(again["kind"], "DatabaseError");
    ok(call("update_event", {{"event", {{"id", "e1"}, {"caseId", "case_1"}, {"recordedAt", "2026-01-02"}}}}));
    EXPECT_EQ(ok(call("void_event", {{"eventId", "unknown"}})), json(nullptr));
    EXPECT_EQ(ok(call("delete_event", {{"eventId", "unknown"}})), json(nullptr));
    ok(call("void_event", {{"eventId", "e1"}}));
    json events = ok(call("get_events_for_case", {{"caseId", "case_1"}}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["status"], "voided");
    EXPECT_EQ(events[0]["recordedAt"], "2026-01-02");
}

TEST_F(Commands, ADocumentGoesInAsBytesAndComesBackAsABinaryBody) {
    create_case();
    const auto bytes = pdf(4096);
    json record = ok(call("create_document_from_bytes", {{"input", input("doc_1")}, {"fileBytes", bytes}}));
    EXPECT_EQ(record["sizeBytes"], 4096);
    EXPECT_EQ(record["mimeType"], "application/pdf");

    CommandAnswer back = call("get_document_file_bytes", {{"documentId", "doc_1"}});
    ASSERT_EQ(back.kind, Kind::Binary);
    EXPECT_EQ(back.bytes, bytes);

    EXPECT_EQ(error(call("get_document_file_bytes", {{"documentId", "nobody"}})),
              json({{"kind", "NotFound"}, {"message", "המסמך לא נמצא."}}));
    EXPECT_EQ(ok(call("list_documents_for_case", {{"caseId", "case_1"}})).size(), 1u);
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_1"}}))["id"], "doc_1");
    EXPECT_EQ(ok(call("get_document", {{"documentId", "nobody"}})), json(nullptr));
}

TEST_F(Commands, ADocumentWhoseFileIsGoneIsNotFoundWhileItsRecordStays) {
    create_case();
    ok(call("create_document_from_bytes", {{"input", input("doc_1")}, {"fileBytes", pdf()}}));
    fs::remove(dir_ / "data" / "vault" / "doc_1.bin");
    EXPECT_EQ(error(call("get_document_file_bytes", {{"documentId", "doc_1"}}))["kind"], "NotFound");
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_1"}}))["id"], "doc_1");
}

TEST_F(Commands, DocumentRecordsAndPickedFilesKeepTheirFieldOrderOnTheWire) {
    create_case();
    json with_association = input("doc_1");
    with_association["associations"] = json::array({{{"id", "as1"}, {"kind", "event"}, {"targetId", "e1"}}});
    ok(call("create_document_from_bytes", {{"input", with_association}, {"fileBytes", pdf()}}));
    auto keys = [](const CommandAnswer& answer) {
        std::vector<std::string> out;
        EXPECT_EQ(answer.kind, Kind::Json) << answer.text;
        json parsed = json::parse(answer.text);
        const std::string& text = answer.text;
        // The members in the order the text holds them.
        json first = parsed.is_array() ? parsed.at(0) : parsed;
        std::vector<std::pair<std::size_t, std::string>> at;
        for (const auto& [key, value] : first.items()) at.emplace_back(text.find("\"" + key + "\":"), key);
        std::sort(at.begin(), at.end());
        for (auto& [pos, key] : at) out.push_back(key);
        return out;
    };
    const std::vector<std::string> record_order = {"id",        "caseId",         "originalFilename", "title",
                                                   "docType",   "tags",           "mimeType",         "sizeBytes",
                                                   "checksumSha256", "createdAt", "updatedAt"};
    EXPECT_EQ(keys(call("get_document", {{"documentId", "doc_1"}})), record_order);
    EXPECT_EQ(keys(call("list_documents_for_case", {{"caseId", "case_1"}})), record_order);
    const std::vector<std::string> association_order = {"id", "documentId", "kind", "targetId"};
    EXPECT_EQ(keys(call("get_associations_for_document", {{"documentId", "doc_1"}})), association_order);

    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{write("a.pdf", pdf())});
    EXPECT_EQ(keys(call("pick_pdf_file", json::object())), (std::vector<std::string>{"path", "filename", "sizeBytes"}));
}

TEST_F(Commands, TheSizeLimitAllowsExactlyFiftyMebibytes) {
    create_case();
    std::vector<std::uint8_t> over(52'428'801, 0);
    EXPECT_EQ(error(call("create_document_from_bytes", {{"input", input("doc_big")}, {"fileBytes", over}})),
              json({{"kind", "Validation"}, {"message", "הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב."}}));
    // Exactly at the limit the size passes and the PDF checks decide.
    std::vector<std::uint8_t> at(52'428'800, 0);
    json at_limit = error(call("create_document_from_bytes", {{"input", input("doc_at")}, {"fileBytes", at}}));
    EXPECT_EQ(at_limit["kind"], "Validation");
    EXPECT_NE(at_limit["message"], "הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב.");
    EXPECT_EQ(ok(call("list_documents_for_case", {{"caseId", "case_1"}})), json::array());
    EXPECT_EQ(ok(call("get_max_document_size_bytes", json::object())), 52428800);
}

TEST_F(Commands, APathIsOpenedOnlyWhenTheProgramsOwnDialogReturnedIt) {
    create_case();
    const fs::path file = write("עתירה.pdf", pdf());
    json refused = error(call("create_document", {{"input", input("doc_p")}, {"filePath", file.string()}}));
    EXPECT_EQ(refused["kind"], "Validation");
    EXPECT_EQ(ok(call("list_documents_for_case", {{"caseId", "case_1"}})), json::array());

    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{file});
    json picked = ok(call("pick_pdf_file", json::object()));
    EXPECT_EQ(picked["path"], file.string());
    EXPECT_EQ(picked["filename"], "עתירה.pdf");
    EXPECT_EQ(picked["sizeBytes"], 64);

    json record = ok(call("create_document", {{"input", input("doc_p")}, {"filePath", picked["path"]}}));
    EXPECT_EQ(record["originalFilename"], "doc_p.pdf");
    // Another file beside it was never chosen.
    const fs::path other = write("other.pdf", pdf());
    EXPECT_EQ(error(call("create_document", {{"input", input("doc_q")}, {"filePath", other.string()}}))["kind"],
              "Validation");
}

// "<picked folder>/<link to elsewhere>/../x.pdf" reads as the picked file once ".." is taken
// lexically, but the system follows the link first and opens x.pdf beside the link's target.
TEST_F(Commands, APathThatOnlyNormalisesToAPickedFileIsRefused) {
    create_case();
    const fs::path picked = write("x.pdf", pdf(64));
    fs::create_directories(dir_ / "outside" / "inner");
    const fs::path outside = dir_ / "outside" / "x.pdf";
    testing::write_file_bytes(outside, pdf(96));
    fs::create_directory_symlink(dir_ / "outside" / "inner", dir_ / "files" / "link");
    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{picked});
    ok(call("pick_pdf_file", json::object()));

    const std::string detour = (dir_ / "files" / "link" / ".." / "x.pdf").string();
    const std::string dotted = (dir_ / "files" / "." / "x.pdf").string();
    for (const std::string& path : {detour, dotted}) {
        json refused = error(call("create_document", {{"input", input("doc_x")}, {"filePath", path}}));
        EXPECT_EQ(refused["kind"], "Validation") << path;
        EXPECT_EQ(refused["message"], std::string(kPathNotPickedMessage)) << path;
    }
    EXPECT_EQ(ok(call("list_documents_for_case", {{"caseId", "case_1"}})), json::array());
    EXPECT_FALSE(fs::exists(dir_ / "data" / "vault" / "doc_x.bin"));

    // The file as picked is stored, with its own bytes.
    ok(call("create_document", {{"input", input("doc_x")}, {"filePath", picked.string()}}));
    CommandAnswer stored = call("get_document_file_bytes", {{"documentId", "doc_x"}});
    EXPECT_EQ(stored.bytes, pdf(64));
}

// A body nested 100,000 levels deep (about 200 KB) is answered with a Validation error before
// anything is stored or copied, wherever the nesting sits, and the next request is served.
TEST_F(Commands, ARequestNestedTooDeepIsRefusedAndTheProgramServesOn) {
    create_case();
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const std::string record = R"({"id":"case_1","createdAt":"2026-01-01T00:00:00.000Z","x":)" + deep + "}";
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"update_case", R"({"caseRecord":)" + record + "}"},
        {"create_case", R"({"caseRecord":)" + record + R"(,"firstEvent":{"id":"e9","caseId":"case_1"}})"},
        {"replace_all_data", R"({"cases":[)" + record + R"(],"events":[]})"},
        {"add_event", R"({"ignored":)" + deep + R"(,"event":{"id":"e9","caseId":"case_1"}})"},
    };
    const json expected = {{"kind", "Validation"}, {"message", too_deep_message()}};
    for (const auto& [name, body] : requests) {
        testing::Captured captured;
        ASSERT_TRUE(invoke_handler(app_, {name, body}, captured.responder()));
        ASSERT_EQ(captured.answers, 1) << name;
        EXPECT_EQ(error(*captured.answer), expected) << name;
    }
    json cases = ok(call("list_cases", json::object()));
    ASSERT_EQ(cases.size(), 1u);
    EXPECT_FALSE(cases[0].contains("x"));
    EXPECT_EQ(ok(call("get_events_for_case", {{"caseId", "case_1"}})).size(), 1u);
}

TEST_F(Commands, PickingSeveralFilesStopsAtTheFirstUnusableOne) {
    const fs::path a = write("a.pdf", pdf());
    const fs::path big = write("big.pdf", {});
    fs::resize_file(big, 52'428'801);
    const fs::path c = write("c.pdf", pdf());
    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{a, big, c});
    json failed = error(call("pick_pdf_files", json::object()));
    EXPECT_EQ(failed["kind"], "Validation");
    EXPECT_EQ(failed["message"], "הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב.");

    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{a, c});
    json both = ok(call("pick_pdf_files", json::object()));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]["filename"], "a.pdf");
    EXPECT_EQ(both[1]["filename"], "c.pdf");

    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{std::unexpected(std::string("not a local file"))});
    EXPECT_EQ(error(call("pick_pdf_file", json::object())),
              json({{"kind", "Validation"}, {"message", "נתיב הקובץ שנבחר אינו תקין: not a local file"}}));
}

TEST_F(Commands, DeletingADocumentWhoseFileCannotBeRemovedStillReportsTheDeletion) {
    create_case();
    ok(call("create_document_from_bytes", {{"input", input("doc_d")}, {"fileBytes", pdf()}}));
    // Something the vault cannot remove stands where the file was.
    const fs::path vault_file = dir_ / "data" / "vault" / "doc_d.bin";
    fs::remove(vault_file);
    fs::create_directories(vault_file / "blocker");
    EXPECT_EQ(ok(call("delete_document", {{"documentId", "doc_d"}})), json(nullptr));
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_d"}})), json(nullptr));
    // A well-formed identifier that no record has: nothing to delete in either step.
    EXPECT_EQ(ok(call("delete_document", {{"documentId", "doc_none"}})), json(nullptr));
}

TEST_F(Commands, DeletingADocumentAlsoRemovesTheCopyAnInterruptedRestoreLeft) {
    create_case();
    ok(call("create_document_from_bytes", {{"input", input("doc_b")}, {"fileBytes", pdf()}}));
    const fs::path vault = dir_ / "data" / "vault";
    fs::copy_file(vault / "doc_b.bin", vault / "doc_b.bak");
    EXPECT_EQ(ok(call("delete_document", {{"documentId", "doc_b"}})), json(nullptr));
    EXPECT_FALSE(fs::exists(vault / "doc_b.bin"));
    EXPECT_FALSE(fs::exists(vault / "doc_b.bak"));
}

TEST_F(Commands, DeletingACaseRemovesItsDocumentFiles) {
    create_case();
    ok(call("create_document_from_bytes", {{"input", input("doc_1")}, {"fileBytes", pdf()}}));
    ok(call("create_document_from_bytes", {{"input", input("doc_2")}, {"fileBytes", pdf(128)}}));
    EXPECT_EQ(ok(call("delete_case", {{"caseId", "case_1"}})), json(nullptr));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "vault" / "doc_1.bin"));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "vault" / "doc_2.bin"));
    EXPECT_EQ(ok(call("list_cases", json::object())), json::array());
}

TEST_F(Commands, AFullRestoreReplacesDocumentsWithTheirFiles) {
    create_case();
    ok(call("create_document_from_bytes", {{"input", input("doc_old")}, {"fileBytes", pdf()}}));
    const auto bytes = pdf(300);
    json old_record = ok(call("get_document", {{"documentId", "doc_old"}}));
    json record = old_record;
    record["id"] = "doc_new";
    record["sizeBytes"] = 300;
    record["checksumSha256"] = storage::sha256_hex(bytes);
    json restore = {
        {"cases", json::array({{{"id", "case_1"}, {"createdAt", "2026-01-01T00:00:00.000Z"}}})},
        {"events", json::array()},
        {"documents", json::array({record})},
        {"associations", json::array({{{"id", "as1"}, {"documentId", "doc_new"}, {"kind", "event"}, {"targetId", "e1"}}})},
        {"fileBytesByDocumentId", {{"doc_new", bytes}}},
    };
    CommandAnswer answer = call("replace_all_data_full", restore);
    ASSERT_EQ(answer.kind, Kind::Json) << answer.text;
    CommandAnswer back = call("get_document_file_bytes", {{"documentId", "doc_new"}});
    ASSERT_EQ(back.kind, Kind::Binary) << back.text;
    EXPECT_EQ(back.bytes, bytes);
    EXPECT_EQ(ok(call("get_associations_for_case", {{"caseId", "case_1"}})).size(), 1u);
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_old"}})), json(nullptr));
}

TEST_F(Commands, EditsImportsAndBulkCommandsReachTheirOwnRoutines) {
    create_case();
    json with_association = input("doc_1");
    with_association["associations"] = json::array({{{"id", "as1"}, {"kind", "event"}, {"targetId", "e1"}}});
    ok(call("create_document_from_bytes", {{"input", with_association}, {"fileBytes", pdf()}}));
    const fs::path vault_file = dir_ / "data" / "vault" / "doc_1.bin";
    ASSERT_TRUE(fs::exists(vault_file));

    ok(call("update_case", {{"caseRecord", {{"id", "case_1"}, {"createdAt", "2026-01-01T00:00:00.000Z"},
                                            {"title", "ערעור"}}}}));
    EXPECT_EQ(ok(call("get_case", {{"caseId", "case_1"}}))["title"], "ערעור");

    // An imported bundle adds its events; the case's other events stay.
    ok(call("import_case_bundle",
            {{"caseRecord", {{"id", "case_1"}, {"createdAt", "2026-01-01T00:00:00.000Z"}}},
             {"events", json::array({{{"id", "e2"}, {"caseId", "case_1"}, {"recordedAt", "2026-01-03"}}})}}));
    EXPECT_EQ(ok(call("get_events_for_case", {{"caseId", "case_1"}})).size(), 2u);

    json document = ok(call("get_document", {{"documentId", "doc_1"}}));
    document["title"] = "החלטה";
    ok(call("update_document_metadata",
            {{"document", document},
             {"associations",
              json::array({{{"id", "as2"}, {"documentId", "doc_1"}, {"kind", "event"}, {"targetId", "e2"}}})}}));
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_1"}}))["title"], "החלטה");
    json associations = ok(call("get_associations_for_document", {{"documentId", "doc_1"}}));
    ASSERT_EQ(associations.size(), 1u);
    EXPECT_EQ(associations[0]["targetId"], "e2");

    // Replacing the cases and events leaves documents and their files alone.
    ok(call("replace_all_data",
            {{"cases", json::array({{{"id", "case_2"}, {"createdAt", "2026-03-01T00:00:00.000Z"}}})},
             {"events", json::array()}}));
    json cases = ok(call("list_cases", json::object()));
    ASSERT_EQ(cases.size(), 1u);
    EXPECT_EQ(cases[0]["id"], "case_2");
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_1"}}))["id"], "doc_1");
    EXPECT_TRUE(fs::exists(vault_file));

    // Erasing everything takes the documents' files with it.
    EXPECT_EQ(ok(call("delete_all_data", json::object())), json(nullptr));
    EXPECT_EQ(ok(call("list_cases", json::object())), json::array());
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_1"}})), json(nullptr));
    EXPECT_FALSE(fs::exists(vault_file));
}

// Crafted bundles through the commands the page sends: each answers the Hebrew validation error and
// the case whose event it names or takes reads back exactly as before.
TEST_F(Commands, ABundleNeverTakesAnEventFromAnotherCase) {
    create_case();
    ok(call("add_event", {{"event", {{"id", "e2"}, {"caseId", "case_1"}, {"recordedAt", "2026-01-02"}, {"note", "דיון"}}}}));
    const json case_before = ok(call("get_case", {{"caseId", "case_1"}}));
    const json events_before = ok(call("get_events_for_case", {{"caseId", "case_1"}}));
    ASSERT_EQ(events_before.size(), 2u);

    const json newcomer = {{"id", "case_new"}, {"createdAt", "2026-03-01T00:00:00.000Z"}};
    const auto event = [](const std::string& id, const std::string& case_id) {
        return json{{"id", id}, {"caseId", case_id}, {"recordedAt", "2026-03-02"}, {"note", "מקובץ"}};
    };
    const auto invalid = [](const std::string& key) {
        return json{{"kind", "Validation"}, {"message", "שדה חסר או לא תקין: " + key}};
    };
    struct Crafted {
        std::string name;
        std::string command;
        json args;
        json expected;
    };
    const std::vector<Crafted> crafted = {
        {"an event id of another case", "import_case_bundle",
         {{"caseRecord", newcomer}, {"events", json::array({event("n1", "case_new"), event("e2", "case_new")})}}, invalid("id")},
        {"an event naming another case", "import_case_bundle",
         {{"caseRecord", newcomer}, {"events", json::array({event("n1", "case_new"), event("n2", "case_1")})}}, invalid("caseId")},
        {"both", "import_case_bundle", {{"caseRecord", newcomer}, {"events", json::array({event("e1", "case_1")})}},
         invalid("caseId")},
        {"an update moving an event", "update_event", {{"event", event("e2", "case_new")}}, invalid("id")},
    };
    for (const auto& c : crafted) {
        EXPECT_EQ(error(call(c.command, c.args)), c.expected) << c.name;
        EXPECT_EQ(ok(call("get_case", {{"caseId", "case_1"}})), case_before) << c.name;
        EXPECT_EQ(ok(call("get_events_for_case", {{"caseId", "case_1"}})), events_before) << c.name;
        EXPECT_EQ(ok(call("get_case", {{"caseId", "case_new"}})), json(nullptr)) << c.name;
    }
}

}  // namespace
}  // namespace orvalin::app
