// The command bodies on a real encrypted database and vault, through the dispatcher, as the page
// calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_args.h"
#include "app/command_calls.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/document_viewer.h"
#include "app/fake_app.h"
#include "storage/database.h"
#include "storage/document_file.h"
#include "storage/vault.h"
#include "support/test_files.h"

namespace orvalin::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::CommandAnswer;
using Kind = CommandAnswer::Kind;

// Fixture whose helpers build the requests that the tests below send. gtest makes a new instance
// for each test, so the folder, key store and application are fresh and no record carries over.
// Tests that store documents call create_case() first, because input() files them under "case_1".
class Commands : public testing::CommandTest {
protected:
    Commands() : CommandTest("orvalin-commands") {}

    // The second argument stays 1, so tests vary the size when they need different contents:
    // pdf(500) against pdf(). Calls with the same size have to return equal bytes, because some
    // tests compare what was stored with a second call.
    static std::vector<std::uint8_t> pdf(std::size_t size = 64) { return testing::pdf_bytes(size, 1); }

    // The smallest complete document input the tests use, with names derived from the id:
    // input("doc_1") carries the file name "doc_1.pdf". The size, type and checksum are left for
    // the core to work out. Tests that need another title, case or list of associations overwrite
    // those members afterwards.
    static json input(const std::string& id) {
        return {{"id", id},       {"caseId", "case_1"},   {"originalFilename", id + ".pdf"},
                {"title", "כתב"}, {"docType", "other"},   {"tags", json::array({"א"})},
                {"createdAt", "2026-02-01T00:00:00.000Z"}, {"associations", json::array()}};
    }

    // Puts a file where a user might have one: in "files", beside the "data" folder and so outside
    // the vault. An existing folder is no error for create_directories, so a test can call this
    // several times.
    fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(dir_ / "files");
        const fs::path path = dir_ / "files" / name;
        testing::write_file_bytes(path, bytes);
        return path;
    }

    // Stores "case_1" together with its first event "e1", so later event counts start at one, not
    // zero. A failure here is recorded by ok() but does not stop the test.
    void create_case() {
        ok(call("create_case", {{"caseRecord", {{"id", "case_1"}, {"createdAt", "2026-01-01T00:00:00.000Z"}}},
                                {"firstEvent", {{"id", "e1"}, {"caseId", "case_1"}, {"recordedAt", "2026-01-01"}}}}));
    }
};

TEST_F(Commands, CasesAndEventsAnswerAsTheRepositoryExpects) {
    // A command with nothing to report answers JSON null. ok() also returns null for an answer of
    // the wrong kind, so it is the expectation inside ok() that tells the two apart, not this
    // comparison.
    EXPECT_EQ(ok(call("check_db_ready", json::object())), json(nullptr));
    EXPECT_EQ(ok(call("get_document_recovery_warnings", json::object())), json::array());
    // An unknown case is an ordinary null answer, not an error.
    EXPECT_EQ(ok(call("get_case", {{"caseId", "none"}})), json(nullptr));
    create_case();
    EXPECT_EQ(ok(call("get_case", {{"caseId", "case_1"}}))["id"], "case_1");

    // The event lacks recordedAt, and the message ends with the name of that field. A null in
    // place of the event is refused with the same kind.
    json missing = error(call("add_event", {{"event", {{"id", "e2"}, {"caseId", "case_1"}}}}));
    EXPECT_EQ(missing, json({{"kind", "Validation"}, {"message", "שדה חסר או לא תקין: recordedAt"}}));
    EXPECT_EQ(error(call("add_event", {{"event", nullptr}}))["kind"], "Validation");

    // This event has each required field, so it passes the field checks and fails in the database,
    // where "e1" already exists. That is why the kind differs from the one above; the text "x" as
    // a date is not what gets refused.
    json again = error(call("add_event", {{"event", {{"id", "e1"}, {"caseId", "case_1"}, {"recordedAt", "x"}}}}));
    EXPECT_EQ(again["kind"], "DatabaseError");
    ok(call("update_event", {{"event", {{"id", "e1"}, {"caseId", "case_1"}, {"recordedAt", "2026-01-02"}}}}));
    // Voiding or deleting an id that no event has succeeds and answers null, so repeating such a
    // request does no harm.
    EXPECT_EQ(ok(call("void_event", {{"eventId", "unknown"}})), json(nullptr));
    EXPECT_EQ(ok(call("delete_event", {{"eventId", "unknown"}})), json(nullptr));
    ok(call("void_event", {{"eventId", "e1"}}));
    json events = ok(call("get_events_for_case", {{"caseId", "case_1"}}));
    // One row proves several things at once: the refused "e2" and the second "e1" left nothing
    // behind, and voiding keeps the event and marks it instead of removing it. The date is the one
    // set by update_event, so voiding did not undo that edit.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["status"], "voided");
    EXPECT_EQ(events[0]["recordedAt"], "2026-01-02");
}

TEST_F(Commands, ADocumentGoesInAsBytesAndComesBackAsABinaryBody) {
    create_case();
    const auto bytes = pdf(4096);
    json record = ok(call("create_document_from_bytes", {{"input", input("doc_1")}, {"fileBytes", bytes}}));
    // Neither the size nor the type was part of the input, so both must have been worked out from
    // the bytes sent.
    EXPECT_EQ(record["sizeBytes"], 4096);
    EXPECT_EQ(record["mimeType"], "application/pdf");

    CommandAnswer back = call("get_document_file_bytes", {{"documentId", "doc_1"}});
    // The answer is kept whole because its content is in the bytes member and not in JSON text;
    // ok() would count a binary answer as a failure.
    ASSERT_EQ(back.kind, Kind::Binary);
    EXPECT_EQ(back.bytes, bytes);

    EXPECT_EQ(error(call("get_document_file_bytes", {{"documentId", "nobody"}})),
              json({{"kind", "NotFound"}, {"message", "המסמך לא נמצא."}}));
    EXPECT_EQ(ok(call("list_documents_for_case", {{"caseId", "case_1"}})).size(), 1u);
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_1"}}))["id"], "doc_1");
    // Asking for an unknown record gives null, while asking for the bytes of the same unknown
    // document is a NotFound error, as checked above. Callers have to handle both forms.
    EXPECT_EQ(ok(call("get_document", {{"documentId", "nobody"}})), json(nullptr));
}

TEST_F(Commands, ADocumentWhoseFileIsGoneIsNotFoundWhileItsRecordStays) {
    create_case();
    ok(call("create_document_from_bytes", {{"input", input("doc_1")}, {"fileBytes", pdf()}}));
    // The vault keeps a document under its id with the ending ".bin". Removing the file directly
    // leaves the database row in place, which is the state this test needs.
    fs::remove(dir_ / "data" / "vault" / "doc_1.bin");
    EXPECT_EQ(error(call("get_document_file_bytes", {{"documentId", "doc_1"}}))["kind"], "NotFound");
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_1"}}))["id"], "doc_1");
}

// The name by which the core's messages call a document: its title in quotation marks, isolated in its
// own direction.
std::string named(std::string_view message, const std::string& title) {
    std::string out(message);
    // Replaces the two characters "{}" with the quoted title between U+2068 and U+2069, which keep
    // a title of mixed Hebrew and Latin from reordering the sentence around it. The message must
    // contain "{}": without it find() gives npos and replace() throws.
    out.replace(out.find("{}"), 2, "\"\u2068" + title + "\u2069\"");
    return out;
}

// A document's file damaged or swapped on disk, or its record changed under it, read back through every
// road by which the core hands a document out: the page's command (downloads, the full backup, the
// viewer outside the window) and the window's document source (its viewer frame, print and save). None
// of them ever hands out bytes that are not the document's, and each says which document and why.
TEST_F(Commands, AFileThatIsNotTheStoredDocumentIsNeverHandedOutAsThatDocument) {
    create_case();
    const fs::path vault = dir_ / "data" / "vault";
    const auto& db = *app_.state().try_get<AppState>()->ready()->db;
    // Changes the records through the application's own open database, without passing any
    // command's checks. The ASSERT inside returns from the lambda alone, so after a failed
    // statement the test still goes on, with the failure recorded.
    auto sql = [&](const std::string& text) {
        auto done = db.with_connection([&](sqlite3* conn) { return storage::execute(conn, text.c_str()); });
        ASSERT_TRUE(done) << done.error();
    };
    // Changes a single bit and keeps the length, so the damage cannot be noticed from the file's
    // size. The file must not be empty, as the middle byte is read by index.
    auto flip_middle_byte = [](const fs::path& file) {
        auto bytes = testing::read_file_bytes(file);
        bytes[bytes.size() / 2] ^= 0x01;
        testing::write_file_bytes(file, bytes);
    };
    // The count has to be smaller than the file, because resize() to a larger one would append
    // zeros instead of cutting.
    auto keep_first = [](const fs::path& file, std::size_t n) {
        auto bytes = testing::read_file_bytes(file);
        bytes.resize(n);
        testing::write_file_bytes(file, bytes);
    };

    using storage::kDocumentFileMismatchMessage;
    using storage::kDocumentFileMissingMessage;
    using storage::kDocumentFileUndecryptableMessage;
    // One row of the table: how to do the damage and what the reader must then be told. The
    // actions take ids as arguments because the documents are created later, separately for each
    // row.
    struct Damage {
        std::string what;
        // Done to document "a" of the row; "b" is its neighbour of another size, "c" one of the same size.
        std::function<void(const std::string& a, const std::string& b, const std::string& c)> apply;
        std::string kind;
        std::string_view message;
    };
    // A whole file from another document, or a changed record, is expected to fail the comparison
    // with the recorded size or checksum; a cut or altered file is expected to fail decryption.
    // Some rows isolate one check: the same-size copy has the right 4096 bytes, so the checksum
    // must catch it, while the changed size (4095 against 4096) leaves the checksum correct.
    const std::vector<Damage> damages = {
        {"the file of another document in its place",
         [&](auto& a, auto& b, auto&) { fs::copy_file(vault / (b + ".bin"), vault / (a + ".bin"), fs::copy_options::overwrite_existing); },
         "DecryptionFailed", kDocumentFileMismatchMessage},
        {"the file of another document of the very same size in its place",
         [&](auto& a, auto&, auto& c) { fs::copy_file(vault / (c + ".bin"), vault / (a + ".bin"), fs::copy_options::overwrite_existing); },
         "DecryptionFailed", kDocumentFileMismatchMessage},
        {"its file and its neighbour's exchanged",
         [&](auto& a, auto& b, auto&) {
             // The exchange goes through a third name because renaming one file straight onto the
             // other would replace it, and its content would be lost.
             fs::rename(vault / (a + ".bin"), vault / "exchange");
             fs::rename(vault / (b + ".bin"), vault / (a + ".bin"));
             fs::rename(vault / "exchange", vault / (b + ".bin"));
         },
         "DecryptionFailed", kDocumentFileMismatchMessage},
        {"its file cut in half", [&](auto& a, auto&, auto&) { keep_first(vault / (a + ".bin"), 2048); }, "DecryptionFailed",
         kDocumentFileUndecryptableMessage},
        {"its file cut inside the nonce", [&](auto& a, auto&, auto&) { keep_first(vault / (a + ".bin"), 5); },
         "DecryptionFailed", kDocumentFileUndecryptableMessage},
        {"one byte of its file flipped", [&](auto& a, auto&, auto&) { flip_middle_byte(vault / (a + ".bin")); },
         "DecryptionFailed", kDocumentFileUndecryptableMessage},
        {"its file gone", [&](auto& a, auto&, auto&) { fs::remove(vault / (a + ".bin")); }, "NotFound",
         kDocumentFileMissingMessage},
        {"its recorded size changed",
         [&](auto& a, auto&, auto&) { sql("UPDATE documents SET size_bytes = size_bytes - 1 WHERE id = '" + a + "'"); },
         "DecryptionFailed", kDocumentFileMismatchMessage},
        {"its recorded checksum changed",
         [&](auto& a, auto& b, auto&) {
             // Takes the checksum of the neighbour, so the stored value is a real one of the usual
             // form and merely belongs to other content. The recorded size stays correct.
             sql("UPDATE documents SET checksum_sha256 = (SELECT checksum_sha256 FROM documents WHERE id = '" + b +
                 "') WHERE id = '" + a + "'");
         },
         "DecryptionFailed", kDocumentFileMismatchMessage},
    };

    // Every row works on three documents of its own, with the row number in their ids. Damage from
    // earlier rows stays in the vault, so sharing ids would let one row disturb the next.
    for (std::size_t row = 0; row < damages.size(); ++row) {
        const Damage& damage = damages[row];
        SCOPED_TRACE(damage.what);
        const std::string n = std::to_string(row);
        const std::string a = "doc_a" + n, b = "doc_b" + n, c = "doc_c" + n;
        // The title mixes Latin and Hebrew and holds the row number, so a message that named
        // another row's document would not match.
        const std::string title = "Decision " + n + " (החלטה)";
        json input_a = input(a);
        input_a["title"] = title;
        // The second arguments never coincide between documents: with nine rows they run 10 to 18,
        // 100 to 108 and 200 to 208. Sizes are chosen for the table: a and c have 4096 bytes, b
        // has 3000. A row added to the table continues these ranges.
        const auto bytes_a = testing::pdf_bytes(4096, 10 + static_cast<unsigned>(row));
        const auto bytes_b = testing::pdf_bytes(3000, 100 + static_cast<unsigned>(row));
        const auto bytes_c = testing::pdf_bytes(4096, 200 + static_cast<unsigned>(row));
        ok(call("create_document_from_bytes", {{"input", input_a}, {"fileBytes", bytes_a}}));
        ok(call("create_document_from_bytes", {{"input", input(b)}, {"fileBytes", bytes_b}}));
        ok(call("create_document_from_bytes", {{"input", input(c)}, {"fileBytes", bytes_c}}));
        // Sound, it comes back byte for byte on both roads.
        EXPECT_EQ(call("get_document_file_bytes", {{"documentId", a}}).bytes, bytes_a);
        auto shown = read_document_for_viewer(app_, a);
        ASSERT_TRUE(shown) << shown.error();
        EXPECT_EQ(shown->bytes, bytes_a);

        // Done after both successful reads, so a refusal below can be put down to the damage and
        // not to a document that never worked.
        damage.apply(a, b, c);

        // The command has to give this exact kind and message, and the viewer the same sentence as
        // its error, so the user reads one explanation whichever way the document was opened.
        const json expected = {{"kind", damage.kind}, {"message", named(damage.message, title)}};
        EXPECT_EQ(error(call("get_document_file_bytes", {{"documentId", a}})), expected);
        // The check a merge asks for names it alone, with the same reason, and hands out no byte.
        json named_damage = expected;
        named_damage["documentId"] = a;
        // Four ids go in and one entry comes out: c is sound, "not_stored" has no record, and a is
        // reported once although asked for twice. The neighbour b is left out of the request
        // because the exchange row damages it too.
        EXPECT_EQ(ok(call("check_document_files", {{"documentIds", {c, a, "not_stored", a}}})), json::array({named_damage}));
        auto refused = read_document_for_viewer(app_, a);
        ASSERT_FALSE(refused) << "the viewer was given " << refused->bytes.size() << " bytes";
        EXPECT_EQ(refused.error(), expected["message"]);
        // The neighbour of the same size is untouched by every row and still reads.
        EXPECT_EQ(call("get_document_file_bytes", {{"documentId", c}}).bytes, bytes_c);
    }
    // Spelled out once, as the user reads it.
    EXPECT_EQ(named(kDocumentFileMismatchMessage, "Decision 0 (החלטה)"),
              "תוכן הקובץ של המסמך \"\u2068Decision 0 (החלטה)\u2069\" בכספת המקומית אינו תואם את הגודל או את "
              "טביעת האצבע (SHA-256) שנרשמו לו בשמירתו - ייתכן שהקובץ הוחלף או ניזוק.");
}

TEST_F(Commands, DocumentRecordsAndPickedFilesKeepTheirFieldOrderOnTheWire) {
    // The default JSON object sorts its members by name, so comparing parsed values could not show
    // a changed order. The test therefore looks at the answer's text.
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
        // Finds each member by its position in the raw text. The opening quote keeps "id" from
        // matching the end of "caseId", and for a list the first match belongs to the first
        // record. The search expects no space between the name and the colon, so it relies on
        // compact output.
        for (const auto& [key, value] : first.items()) at.emplace_back(text.find("\"" + key + "\":"), key);
        std::sort(at.begin(), at.end());
        for (auto& [pos, key] : at) out.push_back(key);
        return out;
    };
    // The comparison is exact, so a member added to the record, dropped or moved makes it fail.
    // The associations sent with the input are not part of the record; they are read by their own
    // command below.
    const std::vector<std::string> record_order = {"id",        "caseId",         "originalFilename", "title",
                                                   "docType",   "tags",           "mimeType",         "sizeBytes",
                                                   "checksumSha256", "createdAt", "updatedAt"};
    EXPECT_EQ(keys(call("get_document", {{"documentId", "doc_1"}})), record_order);
    EXPECT_EQ(keys(call("list_documents_for_case", {{"caseId", "case_1"}})), record_order);
    const std::vector<std::string> association_order = {"id", "documentId", "kind", "targetId"};
    EXPECT_EQ(keys(call("get_associations_for_document", {{"documentId", "doc_1"}})), association_order);

    // The fake dialog gives the answers queued here, so the answer has to be in place before the
    // command that opens the dialog.
    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{write("a.pdf", pdf())});
    EXPECT_EQ(keys(call("pick_pdf_file", json::object())), (std::vector<std::string>{"path", "filename", "sizeBytes"}));
}

TEST_F(Commands, TheSizeLimitAllowsExactlyFiftyMebibytes) {
    create_case();
    // 50 × 1024 × 1024 is 52,428,800, so this is one byte over the limit.
    std::vector<std::uint8_t> over(52'428'801, 0);
    EXPECT_EQ(error(call("create_document_from_bytes", {{"input", input("doc_big")}, {"fileBytes", over}})),
              json({{"kind", "Validation"}, {"message", "הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב."}}));
    // Exactly at the limit the size passes and the PDF checks decide.
    std::vector<std::uint8_t> at(52'428'800, 0);
    // Zeros are not a PDF, so the request still fails with the same kind. What shows that the size
    // passed is the message, which must differ from the size message above.
    json at_limit = error(call("create_document_from_bytes", {{"input", input("doc_at")}, {"fileBytes", at}}));
    EXPECT_EQ(at_limit["kind"], "Validation");
    EXPECT_NE(at_limit["message"], "הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב.");
    // Neither attempt may leave a record behind.
    EXPECT_EQ(ok(call("list_documents_for_case", {{"caseId", "case_1"}})), json::array());
    EXPECT_EQ(ok(call("get_max_document_size_bytes", json::object())), 52428800);

}

// What the merge sends when the backup's version of a stored document is chosen: the answer is the new
// record, made as a fresh creation from the bytes, and the document reads back as that version with its
// new associations; a document of another case, or none, is refused.
TEST_F(Commands, AStoredDocumentIsReplacedByAnotherVersionInOneCommand) {
    create_case();
    json stored = input("doc_1");
    stored["associations"] = json::array({{{"id", "as_old"}, {"kind", "event"}, {"targetId", "e1"}}});
    json first = ok(call("create_document_from_bytes", {{"input", stored}, {"fileBytes", pdf()}}));
    // Gives the stored version extracted text and a later update time, which the replacement has
    // to drop. Without them the test could not tell a fresh creation from an edit of the old
    // record.
    first["searchText"] = "טקסט שחולץ";
    first["updatedAt"] = "2026-02-03T00:00:00.000Z";
    ok(call("update_document_metadata",
            {{"document", first},
             {"associations", json::array({{{"id", "as_old"}, {"documentId", "doc_1"}, {"kind", "event"}, {"targetId", "e1"}}})}}));

    json version = input("doc_1");
    version["title"] = "כתב מהגיבוי";
    version["associations"] = json::array({{{"id", "as_new"}, {"kind", "party"}, {"targetId", "p1"}}});
    const auto bytes = pdf(500);
    const json record = ok(call("replace_document_from_bytes", {{"input", version}, {"fileBytes", bytes}}));
    // Compared as a whole, so a leftover searchText would fail. updatedAt is back at the createdAt
    // of the version sent, 1 February, and not at the 3 February set above; the size and checksum
    // are those of the new 500 bytes.
    EXPECT_EQ(record, json({{"id", "doc_1"}, {"caseId", "case_1"}, {"originalFilename", "doc_1.pdf"}, {"title", "כתב מהגיבוי"},
                            {"docType", "other"}, {"tags", json::array({"א"})}, {"mimeType", "application/pdf"},
                            {"sizeBytes", 500}, {"checksumSha256", storage::sha256_hex(bytes)},
                            {"createdAt", "2026-02-01T00:00:00.000Z"}, {"updatedAt", "2026-02-01T00:00:00.000Z"}}));
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_1"}})), record);
    EXPECT_EQ(call("get_document_file_bytes", {{"documentId", "doc_1"}}).bytes, bytes);
    // The list for the whole case holds the new association alone, so "as_old" was removed and not
    // kept beside it.
    EXPECT_EQ(ok(call("get_associations_for_case", {{"caseId", "case_1"}})),
              json::array({{{"id", "as_new"}, {"documentId", "doc_1"}, {"kind", "party"}, {"targetId", "p1"}}}));

    // A replacement may change the content of a document but not move it to another case, and for
    // an id that is not stored it does not create one. Both requests carry 600 bytes, so a write
    // that slipped through would show in the final comparison with the 500 bytes stored.
    json elsewhere = version;
    elsewhere["caseId"] = "case_2";
    EXPECT_EQ(error(call("replace_document_from_bytes", {{"input", elsewhere}, {"fileBytes", pdf(600)}})),
              json({{"kind", "Validation"}, {"message", "שדה חסר או לא תקין: caseId"}}));
    EXPECT_EQ(error(call("replace_document_from_bytes", {{"input", input("doc_none")}, {"fileBytes", pdf(600)}})),
              json({{"kind", "NotFound"}, {"message", "המסמך לא נמצא."}}));
    EXPECT_EQ(ok(call("get_document", {{"documentId", "doc_1"}})), record);
    EXPECT_EQ(call("get_document_file_bytes", {{"documentId", "doc_1"}}).bytes, bytes);
}

TEST_F(Commands, APathIsOpenedOnlyWhenTheProgramsOwnDialogReturnedIt) {
    create_case();
    const fs::path file = write("עתירה.pdf", pdf());
    // The file exists and is a usable PDF, so what is missing is the dialog's answer. The same
    // request is accepted further down once the file has been picked.
    json refused = error(call("create_document", {{"input", input("doc_p")}, {"filePath", file.string()}}));
    EXPECT_EQ(refused["kind"], "Validation");
    EXPECT_EQ(ok(call("list_documents_for_case", {{"caseId", "case_1"}})), json::array());

    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{file});
    json picked = ok(call("pick_pdf_file", json::object()));
    // The path comes back as it was chosen, because create_document will be asked for it in that
    // form. The file name is the last part of the path, and the size is the default 64 bytes of
    // pdf().
    EXPECT_EQ(picked["path"], file.string());
    EXPECT_EQ(picked["filename"], "עתירה.pdf");
    EXPECT_EQ(picked["sizeBytes"], 64);

    json record = ok(call("create_document", {{"input", input("doc_p")}, {"filePath", picked["path"]}}));
    // The original name is taken from the input, not from the picked file, whose name here is
    // different.
    EXPECT_EQ(record["originalFilename"], "doc_p.pdf");
    // Another file beside it was never chosen.
    const fs::path other = write("other.pdf", pdf());
    // Having picked one file does not open the rest of its folder.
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
    // Gives the detour a real file to reach: "files/link/../x.pdf" leads to "outside/x.pdf" with
    // 96 bytes, while the picked "files/x.pdf" has 64. The difference in size lets the last check
    // tell which of the two was stored.
    fs::create_directory_symlink(dir_ / "outside" / "inner", dir_ / "files" / "link");
    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{picked});
    ok(call("pick_pdf_file", json::object()));

    const std::string detour = (dir_ / "files" / "link" / ".." / "x.pdf").string();
    // This path does lead to the picked file and is refused all the same: a path has to be given
    // as the dialog returned it, and being equivalent is not enough. Joining with "/" does not
    // normalise, so the "." and ".." really reach the command.
    const std::string dotted = (dir_ / "files" / "." / "x.pdf").string();
    for (const std::string& path : {detour, dotted}) {
        json refused = error(call("create_document", {{"input", input("doc_x")}, {"filePath", path}}));
        EXPECT_EQ(refused["kind"], "Validation") << path;
        EXPECT_EQ(refused["message"], std::string(kPathNotPickedMessage)) << path;
    }
    EXPECT_EQ(ok(call("list_documents_for_case", {{"caseId", "case_1"}})), json::array());
    // The refusal must come before anything is copied, so the vault holds no file under this id
    // either.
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
    // Brackets that match, 200,000 characters in all, so the text is valid JSON and its depth is
    // the reason left for refusing it.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const std::string record = R"({"id":"case_1","createdAt":"2026-01-01T00:00:00.000Z","x":)" + deep + "}";
    // The bodies are written as text, so the deep value is never built as a JSON object on the
    // test's side. It sits once in a record, once in a record beside an event, once inside a list,
    // and once in a member the command has no use for, placed before the real one.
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
        // Stops the test here when no answer came, because the next line dereferences the optional
        // answer.
        ASSERT_EQ(captured.answers, 1) << name;
        EXPECT_EQ(error(*captured.answer), expected) << name;
    }
    json cases = ok(call("list_cases", json::object()));
    // Each request would have left a trace: the member "x" on the case, an event "e9", or a list
    // of events emptied by the replacement. One case without "x" and its one event mean that none
    // of them got that far.
    ASSERT_EQ(cases.size(), 1u);
    EXPECT_FALSE(cases[0].contains("x"));
    EXPECT_EQ(ok(call("get_events_for_case", {{"caseId", "case_1"}})).size(), 1u);
}

TEST_F(Commands, PickingSeveralFilesStopsAtTheFirstUnusableOne) {
    const fs::path a = write("a.pdf", pdf());
    const fs::path big = write("big.pdf", {});
    // Extends an empty file to one byte over the limit, so the test does not have to build or
    // write 50 MiB.
    fs::resize_file(big, 52'428'801);
    const fs::path c = write("c.pdf", pdf());
    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{a, big, c});
    // A usable file stands on each side of the large one, yet the answer is an error for the whole
    // choice and not a partial list.
    json failed = error(call("pick_pdf_files", json::object()));
    EXPECT_EQ(failed["kind"], "Validation");
    EXPECT_EQ(failed["message"], "הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב.");

    app_.dialog.answers.push_back(std::vector<shell::PickedEntry>{a, c});
    json both = ok(call("pick_pdf_files", json::object()));
    // The files are answered in the order the dialog gave them. The size is asserted first because
    // the lines below read both entries by index.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]["filename"], "a.pdf");
    EXPECT_EQ(both[1]["filename"], "c.pdf");

    // The entry the dialog could not turn into a path is named in its own direction inside the sentence.
    app_.dialog.answers.push_back(
        std::vector<shell::PickedEntry>{std::unexpected(std::string("not a local file: sftp://שרת/תיק/"))});
    // The dialog's error text is placed between U+2066 and U+2069, which set it from left to
    // right. Otherwise its Hebrew path parts could be reordered together with the Hebrew sentence
    // around it.
    EXPECT_EQ(error(call("pick_pdf_file", json::object())),
              json({{"kind", "Validation"},
                    {"message", "נתיב הקובץ שנבחר אינו תקין: \u2066not a local file: sftp://שרת/תיק/\u2069"}}));
}

TEST_F(Commands, DeletingADocumentWhoseFileCannotBeRemovedStillReportsTheDeletion) {
    create_case();
    ok(call("create_document_from_bytes", {{"input", input("doc_d")}, {"fileBytes", pdf()}}));
    // Something the vault cannot remove stands where the file was.
    const fs::path vault_file = dir_ / "data" / "vault" / "doc_d.bin";
    fs::remove(vault_file);
    // A folder that is not empty cannot be removed as a file can, so the vault's step fails. The
    // command still answers null, and the record is gone, which the next two lines check.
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
    // Stands in for the leftover copy: the same name with the ending ".bak" beside the vault file.
    // Deleting the document must remove both, or its content would outlive it on disk.
    fs::copy_file(vault / "doc_b.bin", vault / "doc_b.bak");
    EXPECT_EQ(ok(call("delete_document", {{"documentId", "doc_b"}})), json(nullptr));
    EXPECT_FALSE(fs::exists(vault / "doc_b.bin"));
    EXPECT_FALSE(fs::exists(vault / "doc_b.bak"));
}

TEST_F(Commands, DeletingACaseRemovesItsDocumentFiles) {
    create_case();
    ok(call("create_document_from_bytes", {{"input", input("doc_1")}, {"fileBytes", pdf()}}));
    // A second document of another size, so that removing just the first file would be noticed.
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
    // Starts from a stored record so that the remaining members have the form the core writes. The
    // id, size and checksum are then set to describe the 300 new bytes, since reading a document
    // back compares the file with its record.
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
    // The restore replaces what is stored instead of adding to it: "doc_new" arrives with its file
    // and association, and "doc_old" is no longer found at the end. The bytes travel in a map
    // keyed by document id, separate from the records.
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
    // "e1" from create_case() and "e2" from the bundle. Importing into a case that already exists
    // adds to it, unlike the replacing commands.
    EXPECT_EQ(ok(call("get_events_for_case", {{"caseId", "case_1"}})).size(), 2u);

    json document = ok(call("get_document", {{"documentId", "doc_1"}}));
    document["title"] = "החלטה";
    // The associations sent become the document's whole list. "as1" is not in it and therefore
    // disappears, which is why one entry pointing to "e2" is expected below.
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
    // The document still names "case_1", although that case has just been replaced by "case_2".
    // Removing a document along with its case belongs to delete_case, not to this command.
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
    // Taken before the requests, so the loop can compare the whole case and its events, including
    // the note that a taken event would have changed.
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
    // In the first two rows a sound event "n1" comes before the bad one, so an import that wrote
    // as it went would leave traces. In the row that breaks both rules, "e1" is stored under
    // "case_1" and also names it, and the answer reports caseId, so that check decides before the
    // one on the id.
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
        // The new case must not exist either: a refused bundle leaves nothing behind, not even its
        // case.
        EXPECT_EQ(ok(call("get_case", {{"caseId", "case_new"}})), json(nullptr)) << c.name;
    }
}

// The cases that hold a file's ids, asked before an import or a restore judges the file: the answer
// names the case each stored id is held to, the very case the writes refuse to take it from.
TEST_F(Commands, RecordCasesNameTheCaseEachStoredIdIsHeldTo) {
    create_case();
    ok(call("add_event", {{"event", {{"id", "e2"}, {"caseId", "case_1"}, {"recordedAt", "2026-01-02"}}}}));
    ok(call("create_case", {{"caseRecord", {{"id", "case_2"}, {"createdAt", "2026-01-03T00:00:00.000Z"}}},
                            {"firstEvent", {{"id", "f1"}, {"caseId", "case_2"}, {"recordedAt", "2026-01-03"}}}}));
    ok(call("create_document_from_bytes", {{"input", input("doc_1")}, {"fileBytes", pdf()}}));
    json other = input("doc_2");
    other["caseId"] = "case_2";
    ok(call("create_document_from_bytes", {{"input", other}, {"fileBytes", pdf()}}));

    // Sorts the pairs, so the test does not depend on the order in which the answer lists them.
    const auto held = [](const json& list) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& h : list) pairs.emplace_back(h.at("id").get<std::string>(), h.at("caseId").get<std::string>());
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    // "e2" is asked twice and must be answered once. "doc_1" is a document's id among the event
    // ids and "e1" an event's id among the document ids; neither may be found, so the two kinds
    // are looked up separately.
    const json answer = ok(call("get_record_cases", {{"eventIds", {"f1", "e2", "not_stored", "e2", "doc_1"}},
                                                     {"documentIds", {"doc_2", "e1", "not_stored"}}}));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(held(answer["events"]), (Pairs{{"e2", "case_1"}, {"f1", "case_2"}}));
    EXPECT_EQ(held(answer["documents"]), (Pairs{{"doc_2", "case_2"}}));
    // The counts cover what is stored, not what was asked or found: "e1", "e2" and "f1" make three
    // events, although the answer lists two. With empty lists the same totals come back, as the
    // next request shows.
    EXPECT_EQ(answer["eventCount"], 3);
    EXPECT_EQ(answer["documentCount"], 2);
    EXPECT_EQ(ok(call("get_record_cases", {{"eventIds", json::array()}, {"documentIds", json::array()}})),
              json({{"documentCount", 2}, {"documents", json::array()}, {"eventCount", 3}, {"events", json::array()}}));

    // An id the answer holds to another case is one the core will not write under a new case; an id it
    // leaves out is free.
    const json newcomer = {{"id", "case_new"}, {"createdAt", "2026-03-01T00:00:00.000Z"}};
    // Asks first and then tries the import with the same id, so the lookup and the write are held
    // to the same rule. A refused import must not create "case_new", or the next round's lookup
    // would start from a different state.
    for (const std::string id : {"e1", "e2", "f1"}) {
        const json asked = ok(call("get_record_cases", {{"eventIds", {id}}, {"documentIds", json::array()}}));
        ASSERT_EQ(asked["events"].size(), 1u) << id;
        EXPECT_NE(asked["events"][0]["caseId"], "case_new") << id;
        const json bundle = {{"caseRecord", newcomer},
                             {"events", json::array({{{"id", id}, {"caseId", "case_new"}, {"recordedAt", "2026-03-02"}}})}};
        EXPECT_EQ(error(call("import_case_bundle", bundle)),
                  json({{"kind", "Validation"}, {"message", "שדה חסר או לא תקין: id"}})) << id;
    }
    // The id that was left out of the answer is accepted under the new case, and a second lookup
    // then names that case as its holder.
    ok(call("import_case_bundle", {{"caseRecord", newcomer},
                                   {"events", json::array({{{"id", "not_stored"}, {"caseId", "case_new"}, {"recordedAt", "2026-03-02"}}})}}));
    EXPECT_EQ(held(ok(call("get_record_cases", {{"eventIds", {"not_stored"}}, {"documentIds", json::array()}}))["events"]),
              (Pairs{{"not_stored", "case_new"}}));
}

TEST_F(Commands, CheckingDocumentFilesRefusesIdsThatAreNoText) {
    // One entry that is not text refuses the whole request, and the message names the list and not
    // the entry. An empty list is valid and gives an empty answer.
    EXPECT_EQ(error(call("check_document_files", {{"documentIds", {"d1", 7}}})),
              json({{"kind", "Validation"}, {"message", "שדה חסר או לא תקין: documentIds"}}));
    EXPECT_EQ(ok(call("check_document_files", {{"documentIds", json::array()}})), json::array());
}

TEST_F(Commands, RecordCasesRefuseIdsThatAreNoTextAndTooManyAtOnce) {
    const auto field = [](const std::string& key) {
        return json{{"kind", "Validation"}, {"message", "שדה חסר או לא תקין: " + key}};
    };
    // The message tells which of the two lists is wrong, so each is tried with the other one
    // empty.
    EXPECT_EQ(error(call("get_record_cases", {{"eventIds", {"e1", 7}}, {"documentIds", json::array()}})), field("eventIds"));
    EXPECT_EQ(error(call("get_record_cases", {{"eventIds", json::array()}, {"documentIds", {nullptr}}})), field("documentIds"));
    json events = json::array();
    // The limit applies to both lists together: 15,000 and 5,000 make exactly 20,000, which is
    // accepted and finds nothing, as nothing is stored. One more document id makes 20,001 and is
    // refused, though neither list alone is that long.
    for (int i = 0; i < 15'000; ++i) events.push_back("e" + std::to_string(i));
    json documents = json::array();
    for (int i = 0; i < 5'000; ++i) documents.push_back("d" + std::to_string(i));
    EXPECT_EQ(ok(call("get_record_cases", {{"eventIds", events}, {"documentIds", documents}}))["events"], json::array());
    documents.push_back("one_more");
    EXPECT_EQ(error(call("get_record_cases", {{"eventIds", events}, {"documentIds", documents}})),
              json({{"kind", "Validation"}, {"message", "אפשר לבדוק עד 20,000 מזהים בבקשה אחת."}}));
}

// The journal of a restore as the page keeps it: set, advanced, read back by the next start of the
// program on the same folder, cleared.
TEST_F(Commands, TheRestoreJournalIsSetAdvancedReadAtTheNextStartAndCleared) {
    EXPECT_EQ(ok(call("get_restore_journal", json::object())), json(nullptr));
    // Advancing needs a started journal; without one it is an error, while reading simply answers
    // null.
    EXPECT_EQ(error(call("advance_restore_journal", {{"casesDone", 1}}))["kind"], "NotFound");

    const json journal = {{"fileName", "orvalin-backup-2026-03-01.json"}, {"mode", "merge"}, {"policy", "use-backup"},
                          {"caseCount", 20}, {"startedAt", "2026-03-01T10:00:00.000Z"}};
    // A restore starts with none of its cases done, whatever the page says.
    json started = journal;
    // The count sent is 7 and the journal read back must say 0.
    started["casesDone"] = 7;
    EXPECT_EQ(ok(call("start_restore_journal", {{"journal", started}})), json(nullptr));
    json expected = journal;
    expected["casesDone"] = 0;
    EXPECT_EQ(ok(call("get_restore_journal", json::object())), expected);
    EXPECT_EQ(ok(call("advance_restore_journal", {{"casesDone", 12}})), json(nullptr));
    expected["casesDone"] = 12;

    // The next start on the same folder finds it.
    testing::FakeApp next;
    // A second application on the same folder while the first is still open. It is given the same
    // key store, because the storage is encrypted and its keys are held there and not in the
    // folder. Requests to it use call_command directly, as call() is tied to app_.
    next.state().manage(std::make_shared<AppState>(open_storage(dir_ / "data", store_)));
    EXPECT_EQ(ok(testing::call_command(next, "get_restore_journal", "{}")), expected);

    // Text instead of a number, one more than the journal's 20 cases, a negative count and a
    // fraction. After these and the incomplete journal below, the stored one must still stand at
    // 12.
    for (const json& wrong : {json("12"), json(21), json(-1), json(1.5)}) {
        EXPECT_EQ(error(call("advance_restore_journal", {{"casesDone", wrong}}))["kind"], "Validation") << wrong;
    }
    // Several fields are missing here and the message names fileName. The refused start must not
    // replace the journal that is already kept.
    EXPECT_EQ(error(call("start_restore_journal", {{"journal", {{"mode", "merge"}}}})),
              json({{"kind", "Validation"}, {"message", "פרטי השחזור שנשלחו לרישום אינם תקינים: fileName"}}));
    EXPECT_EQ(ok(call("get_restore_journal", json::object())), expected);

    EXPECT_EQ(ok(call("clear_restore_journal", json::object())), json(nullptr));
    EXPECT_EQ(ok(call("get_restore_journal", json::object())), json(nullptr));
    // Clearing removes the file itself and does not just empty it.
    EXPECT_FALSE(fs::exists(dir_ / "data" / "restore-journal"));
}

}  // namespace
}  // namespace orvalin::app
