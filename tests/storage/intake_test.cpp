/*
 * Tests how a PDF enters the vault: the content checks, the description of a picked file, and
 * storage as an encrypted file plus a database row. Intake writes the file first and the row
 * second, so many tests break that sequence and then compare both sides. The breaks come from a
 * dropped table, commits that misreport, file operations failing by number, and a child process
 * that dies midway. Record and file must end up both present or both absent, except when the
 * database cannot be read after a failed insert: then the file waits for the next start.
 */
#include "storage/intake.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "crash_simulation.h"
#include "document_vault_fixture.h"
#include "late_commit_error.h"
#include "storage/failing_vault_file_ops.h"
#include "storage/reconcile.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FailingVaultFileOps;
using testing::pdf_bytes;
using testing::sample_input;
using testing::to_bytes;

// Says that the file is too large and that the maximum is 50 MB. Describing a picked file and
// storing it must both give exactly this text.
const std::string kTooLarge = "הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב.";

// A file of the given size whose content is a PDF as far as the checks can tell: the signature at
// the start, the end marker at the end, and a hole (zeros, no disk space) in between.
void make_sparse_pdf(const fs::path& path, std::uint64_t size) {
    {
        // The inner scope closes this stream, so the signature has reached the file before it is
        // resized and opened a second time.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "%PDF-1.7\n";
    }
    fs::resize_file(path, size);
    // Opening for both reading and writing keeps the existing content; opening for output alone
    // would truncate the file to nothing.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // The marker is five bytes long, so it ends exactly at the given size. A size below 5 would
    // wrap around in this unsigned subtraction, and one below 14 would let the marker overwrite
    // the signature line.
    out.seekp(static_cast<std::streamoff>(size - 5));
    out << "%%EOF";
}

// ---- The PDF checks -------------------------------------------------------------------------

struct PdfCase {
    // Printed with a failed check, to tell which row of the table it was.
    const char* name;
    Bytes bytes;
    std::optional<std::string_view> error;  // nothing: accepted
};

// `size` bytes of filler with "%PDF-" first and "%%EOF" starting `marker_from_end` bytes before
// the end (0: no marker at all).
Bytes pdf_with_marker(std::size_t size, std::size_t marker_from_end) {
    // The size must be at least 5 to hold the signature, and marker_from_end must be 0 or between
    // 5 and size; anything else would copy outside the buffer. With size 3000 and marker_from_end
    // 7, the marker fills offsets 2993 to 2997 and two filler bytes follow it.
    Bytes out(size, 'x');
    const std::string head = "%PDF-";
    std::copy(head.begin(), head.end(), out.begin());
    if (marker_from_end != 0) {
        const std::string marker = "%%EOF";
        std::copy(marker.begin(), marker.end(), out.end() - static_cast<std::ptrdiff_t>(marker_from_end));
    }
    return out;
}

// The table also fixes the order of the checks: size, then signature, then end marker. "hello!!"
// is wrong in all three ways and reports its size, while "%PDX-1.7" is long enough, lacks both
// signature and marker, and reports the signature. The marker has to lie wholly within the last
// 2048 bytes: in a 3000-byte file the window begins at offset 952, so a marker starting at 952
// counts and one starting at 951 has its first byte outside.
TEST(ValidatePdf, BoundariesOfSizeSignatureAndEndMarker) {
    const std::vector<PdfCase> cases = {
        {"seven bytes with the signature", to_bytes("%PDF-1."), kPdfTooSmallMessage},
        {"seven bytes without the signature", to_bytes("hello!!"), kPdfTooSmallMessage},
        {"empty", {}, kPdfTooSmallMessage},
        {"eight bytes: signature and version", to_bytes("%PDF-1.7"), kPdfNoEndMarkerMessage},
        {"eight bytes, wrong signature", to_bytes("%PDX-1.7"), kPdfBadSignatureMessage},
        {"lower-case signature", to_bytes("%pdf-1.7\n%%EOF"), kPdfBadSignatureMessage},
        {"a text file named .pdf", to_bytes("Minutes of the hearing\n%%EOF\n"), kPdfBadSignatureMessage},
        {"smallest whole PDF", to_bytes("%PDF-%%EOF"), std::nullopt},
        {"marker is the last five bytes", pdf_with_marker(3000, 5), std::nullopt},
        {"marker followed by a line end", pdf_with_marker(3000, 7), std::nullopt},
        {"marker starts exactly 2048 bytes before the end", pdf_with_marker(3000, 2048), std::nullopt},
        {"marker straddles the window (starts 2049 before the end)", pdf_with_marker(3000, 2049),
         kPdfNoEndMarkerMessage},
        {"marker starts 2050 bytes before the end", pdf_with_marker(3000, 2050), kPdfNoEndMarkerMessage},
        {"no marker at all", pdf_with_marker(3000, 0), kPdfNoEndMarkerMessage},
        {"small file: the whole file is the window", pdf_with_marker(100, 95), std::nullopt},
        {"truncated marker at the end", to_bytes("%PDF-1.7\n%%EO"), kPdfNoEndMarkerMessage},
    };
    for (const auto& c : cases) {
        auto result = validate_pdf(c.bytes);
        // The message after the check is evaluated only when the check fails, so error() is not
        // read from a result that holds a value.
        if (!c.error) {
            EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error();
        } else {
            // Has to stop the test here, because reading error() from an accepted result is
            // undefined.
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error(), AppError::validation(std::string(*c.error))) << c.name;
        }
    }
}

// One replacement stands for the longest run of bytes that could still have begun a valid
// character. E2 82 is such a beginning and gives one; ED can't be followed by A0, so each byte of
// the surrogate is invalid by itself and gives three.
TEST(LossyUtf8, ReplacesEachInvalidSequenceWithOneReplacementCharacter) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string r = "\xEF\xBF\xBD";
    // Literals such as "a\xFF" "b" are split because a hex escape takes in every hex digit after
    // it, and b is one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"כתב תביעה.pdf", "כתב תביעה.pdf"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xD7", r},                                   // a lead byte cut off at the end
        {"\xE2\x82" "a", r + "a"},                     // a three-byte sequence cut short
        {"\xC0\xAF", r + r},                           // overlong form
        {"\xED\xA0\x80", r + r + r},                   // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},           // above U+10FFFF
        {"\xF0\x9F\x93\x84.pdf", "\xF0\x9F\x93\x84.pdf"},  // a four-byte character
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(lossy_utf8(in), expected);
}

// ---- Picked files ----------------------------------------------------------------------------

class IntakeTest : public testing::DocumentVaultTest {
protected:
    // Creates the parent directory but not the file, so the path can also serve for a missing
    // file. The directory lies beside the vault, which lets tests still assert that no vault
    // directory was made.
    fs::path outside(const std::string& name) {
        fs::create_directories(dir_ / "picked");
        return dir_ / "picked" / name;
    }
};

// The limit is inclusive: 50 × 1024 × 1024 = 52,428,800 bytes pass and 52,428,801 do not.
TEST_F(IntakeTest, PickedFileAtTheSizeLimitIsDescribedAndOneByteMoreIsRefused) {
    const auto at_limit = outside("at-limit.pdf");
    make_sparse_pdf(at_limit, MAX_DOCUMENT_BYTES);
    auto picked = picked_file_info(at_limit);
    ASSERT_TRUE(picked.has_value()) << picked.error();
    // Written out as a number, so that a change to MAX_DOCUMENT_BYTES shows up here.
    EXPECT_EQ(picked->size_bytes, 52'428'800u);
    EXPECT_EQ(picked->filename, "at-limit.pdf");
    EXPECT_EQ(picked->path, at_limit.string());

    const auto over = outside("over.pdf");
    make_sparse_pdf(over, MAX_DOCUMENT_BYTES + 1);
    auto refused = picked_file_info(over);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AppError::validation(kTooLarge));
}

TEST_F(IntakeTest, PickedFileNames) {
    const auto hebrew = outside("כתב תביעה.pdf");
    testing::write_file_bytes(hebrew, pdf_bytes(100, 1));
    EXPECT_EQ(picked_file_info(hebrew)->filename, "כתב תביעה.pdf");

    // A name that is not valid text is shown with the replacement character, in both fields.
    const auto broken = outside("bad\xFFname.pdf");
    // POSIX file names are plain bytes, so a name with the lone byte FF can exist on disk although
    // it is not valid UTF-8.
    testing::write_file_bytes(broken, pdf_bytes(100, 1));
    auto picked = picked_file_info(broken);
    ASSERT_TRUE(picked.has_value()) << picked.error();
    EXPECT_EQ(picked->filename, "bad\xEF\xBF\xBDname.pdf");
    // This path is for display: with FF replaced, it no longer names the file on disk.
    EXPECT_EQ(picked->path, (dir_ / "picked").string() + "/bad\xEF\xBF\xBDname.pdf");

    // Paths without a last component.
    for (const fs::path& p : {fs::path("/"), dir_ / "picked" / ".."}) {
        // path::filename() gives an empty name for "/" and ".." for the second path. Both get the
        // default document name, and neither is an error, though both are directories: describing
        // a path does not require a regular file.
        auto described = picked_file_info(p);
        ASSERT_TRUE(described.has_value()) << p << ": " << described.error();
        EXPECT_EQ(described->filename, "מסמך.pdf") << p;
    }
    // A trailing separator still names the last component.
    EXPECT_EQ(picked_file_info(dir_ / "picked" / "")->filename, "picked");
}

TEST_F(IntakeTest, PickedFileThatCannotBeFoundIsAnIoError) {
    auto missing = picked_file_info(outside("missing.pdf"));
    ASSERT_FALSE(missing.has_value());
    // The system's reason and its error number are part of the expected text. The Hebrew prefix
    // speaks of reading the file's details, unlike the one for reading its content when a document
    // is created.
    EXPECT_EQ(missing.error(),
              AppError::io("קריאת פרטי הקובץ נכשלה: No such file or directory (os error 2)"));
}

// ---- Creating a document from a path --------------------------------------------------------

TEST_F(IntakeTest, DocumentFromPathIsStoredEncryptedWithItsRecordAndAssociations) {
    // The content is 5000 bytes long, the size expected in the record below.
    const Bytes content = pdf_bytes(5000, 7);
    const auto path = outside("decision.pdf");
    testing::write_file_bytes(path, content);

    auto stored = create_document_from_path(db(), vault_dir(), key(), sample_input("doc_1"), path);
    ASSERT_TRUE(stored.has_value()) << stored.error();

    // Every field is spelled out instead of being taken from the input, so a value that is lost or
    // altered on its way to the record is noticed. Size and checksum describe the plaintext, not
    // the encrypted file.
    DocumentRecord expected;
    expected.id = "doc_1";
    expected.case_id = "case_1";
    expected.original_filename = "החלטה.pdf";
    expected.title = "החלטת ביניים";
    expected.doc_type = "court_decision";
    expected.document_date = "2026-03-04";
    expected.tags = {"דחוף", "בקשה"};
    expected.mime_type = "application/pdf";
    expected.size_bytes = 5000;
    expected.checksum_sha256 = sha256_hex(content);
    expected.created_at = "2026-03-05T08:09:10.000Z";
    expected.updated_at = "2026-03-05T08:09:10.000Z";
    EXPECT_EQ(*stored, expected);
    // Intake leaves these two fields unset for this input.
    EXPECT_FALSE(stored->search_text.has_value());
    EXPECT_FALSE(stored->description.has_value());

    auto row = db().get_document("doc_1");
    // Two levels: the outer value is missing when the read failed, the inner one when there is no
    // such row.
    ASSERT_TRUE(row.has_value() && row->has_value());
    EXPECT_EQ(**row, expected);
    auto associations = db().get_associations_for_document("doc_1");
    ASSERT_TRUE(associations.has_value());
    // The vectors are compared element by element, so the rows are first put into a fixed order.
    std::sort(associations->begin(), associations->end(), [](auto& a, auto& b) { return a.id < b.id; });
    EXPECT_EQ(*associations, (std::vector<DocumentAssociation>{{"assoc_1_doc_1", "doc_1", "event", "event_9"},
                                                              {"assoc_2_doc_1", "doc_1", "party", "party_2"}}));

    // Reads the file back with the key. An unreadable file gives an empty optional, which is
    // unequal to any content.
    EXPECT_EQ(vault_content("doc_1"), content);
    // The encrypted file is always 28 bytes longer than the plaintext, here 5028 bytes.
    EXPECT_EQ(fs::file_size(vault_dir() / "doc_1.bin"), content.size() + 28);
    // No temporary file or restore copy remains beside the document. names_of puts a space after
    // each name, hence the one at the end.
    EXPECT_EQ(testing::names_of(testing::directory_picture(vault_dir())), "doc_1.bin ");
}

// The limit applies to the plaintext: the stored file may exceed it by the 28 bytes that
// encryption adds.
TEST_F(IntakeTest, DocumentFromPathAtTheLimitIsStoredAndOneByteMoreIsNeverStored) {
    const auto at_limit = outside("at-limit.pdf");
    make_sparse_pdf(at_limit, MAX_DOCUMENT_BYTES);
    auto stored = create_document_from_path(db(), vault_dir(), key(), sample_input("big"), at_limit);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_EQ(stored->size_bytes, 52'428'800);
    EXPECT_EQ(fs::file_size(vault_dir() / "big.bin"), 52'428'800u + 28);

    const auto over = outside("over.pdf");
    make_sparse_pdf(over, MAX_DOCUMENT_BYTES + 1);
    auto refused = create_document_from_path(db(), vault_dir(), key(), sample_input("bigger"), over);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AppError::validation(kTooLarge));
    // A refused document must leave neither a file nor a row.
    EXPECT_FALSE(fs::exists(vault_dir() / "bigger.bin"));
    EXPECT_FALSE(db().get_document("bigger")->has_value());
}

TEST_F(IntakeTest, OnlyRegularFilesAreReadAndNothingWaitsForAWriterOrADevice) {
    const auto fifo = outside("pipe.pdf");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a wrong
    // order of checks would show as a test that hangs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(outside("folder.pdf"));
    // A FIFO without a writer would block a plain open; a character device would never end.
    for (const fs::path& p : {fifo, outside("folder.pdf"), fs::path("/dev/zero"), fs::path("/dev/null")}) {
        auto refused = create_document_from_path(db(), vault_dir(), key(), sample_input("doc_x"), p);
        ASSERT_FALSE(refused.has_value()) << p;
        // /dev/null reads as empty, yet the refusal is about the kind of file and not about its
        // size: the kind is checked before the content.
        EXPECT_EQ(refused.error(), AppError::validation(std::string(kNotRegularFileMessage))) << p;
    }
    // The refusal comes before the vault directory is created.
    EXPECT_FALSE(fs::exists(vault_dir()));
    EXPECT_EQ(count("documents"), 0u);
}

TEST_F(IntakeTest, PathErrorsAndPdfChecksStoreNothing) {
    auto missing = create_document_from_path(db(), vault_dir(), key(), sample_input("doc_1"), outside("gone.pdf"));
    ASSERT_FALSE(missing.has_value());
    // A missing file is an I/O error, while a file that can be read but is no PDF is a validation
    // error.
    EXPECT_EQ(missing.error(), AppError::io("קריאת הקובץ נכשלה: No such file or directory (os error 2)"));

    const auto text = outside("notes.pdf");
    // Well over eight bytes long, so the size check passes and the signature is what fails.
    testing::write_file_bytes(text, to_bytes("just some notes, not a PDF at all\n"));
    auto not_pdf = create_document_from_path(db(), vault_dir(), key(), sample_input("doc_1"), text);
    ASSERT_FALSE(not_pdf.has_value());
    EXPECT_EQ(not_pdf.error(), AppError::validation(std::string(kPdfBadSignatureMessage)));

    EXPECT_FALSE(fs::exists(vault_dir()));
    EXPECT_EQ(count("documents"), 0u);
}

// ---- Storing bytes ---------------------------------------------------------------------------

TEST_F(IntakeTest, AnIdentifierThatAlreadyHasSomethingStoredIsRefusedBeforeAnyFileIsWritten) {
    // An identifier counts as taken if a record, a vault file or a restore copy exists for it; the
    // three are tried in turn.
    const Bytes original = pdf_bytes(800, 1);
    ASSERT_TRUE(store_new_document(db(), vault_dir(), key(), sample_input("doc_1"), original).has_value());

    // A record and its file.
    const auto rows_before = database_picture();
    const auto files_before = testing::directory_picture(vault_dir());
    // Different content and length, so an overwritten file would show in the pictures compared
    // below.
    auto again = store_new_document(db(), vault_dir(), key(), sample_input("doc_1"), pdf_bytes(900, 2));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), AppError::validation(std::string(kDocumentAlreadyExistsMessage)));
    EXPECT_EQ(database_picture(), rows_before);
    EXPECT_EQ(testing::directory_picture(vault_dir()), files_before);
    EXPECT_EQ(vault_content("doc_1"), original);

    // A vault file without a record, and a restore copy without a vault file.
    ASSERT_TRUE(write_vault_file(vault_dir(), key(), "loose", original).has_value());
    // Leaves "kept" with a .bak file and nothing else. Were the identifier free, a later restore
    // could put the old content in place of the new document's.
    fs::copy_file(vault_dir() / "loose.bin", vault_dir() / "kept.bak");
    const auto files = testing::directory_picture(vault_dir());
    for (const char* id : {"loose", "kept"}) {
        auto refused = store_new_document(db(), vault_dir(), key(), sample_input(id), pdf_bytes(900, 2));
        ASSERT_FALSE(refused.has_value()) << id;
        EXPECT_EQ(refused.error().message(), kDocumentAlreadyExistsMessage) << id;
    }
    EXPECT_EQ(testing::directory_picture(vault_dir()), files);
    // Only doc_1 has a row; the refused identifiers gained none.
    EXPECT_EQ(count("documents"), 1u);
}

TEST_F(IntakeTest, AFailedInsertRemovesTheNewFileAgain) {
    // The document can still be inserted but its associations cannot, so the insert fails after
    // the vault file has been written.
    exec("DROP TABLE document_associations");
    auto failed = store_new_document(db(), vault_dir(), key(), sample_input("doc_1"), pdf_bytes(800, 1));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind(), ErrorKind::DatabaseError);
    EXPECT_EQ(failed.error().message(), "no such table: document_associations");
    // The picture treats a missing directory like an empty one, so the vault directory itself may
    // remain.
    EXPECT_TRUE(testing::directory_picture(vault_dir()).empty());
    // The document and its associations go in together or not at all.
    EXPECT_EQ(count("documents"), 0u);
}

// A commit that reports an error after its record was written: the document is stored, so its file
// stays and the record is returned.
TEST_F(IntakeTest, AnInsertThatFailsAfterItsCommitKeepsTheStoredDocumentsFile) {
    const Bytes content = pdf_bytes(800, 1);
    // The simulation: the insert reports an error, and its row is there all the same.
    testing::report_error_after_each_commit(db(), true);
    // Proves that the simulation works: the caller sees an error although the row is there.
    // Without this check the test could pass with an ordinary successful commit.
    auto probe = db().insert_document(testing::record_for("probe", "case_1", content), {});
    ASSERT_FALSE(probe.has_value());
    ASSERT_TRUE(db().get_document("probe")->has_value());

    auto stored = store_new_document(db(), vault_dir(), key(), sample_input("doc_1"), content);
    // Switched off before the assertions, because a failing ASSERT returns at once and would skip
    // it.
    testing::report_error_after_each_commit(db(), false);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    // The returned record has to equal the row read back from the database, not just exist.
    EXPECT_EQ(*db().get_document("doc_1"), std::optional<DocumentRecord>(*stored));
    EXPECT_EQ(vault_content("doc_1"), content);
}

// A failed insert after which the database cannot be read: whether the record is in is unknown, so
// the file stays, and the next start keeps it with its record or removes it as unclaimed.
TEST_F(IntakeTest, AFailedInsertThatCannotBeCheckedLeavesTheFileToTheNextStart) {
    // Both outcomes look the same to intake, so it must act the same in both: report the error and
    // keep the file. Deleting it would destroy the content of a record that was in fact committed.
    for (const bool committed : {true, false}) {
        const std::string id = committed ? "written" : "rolled_back";
        const Bytes content = pdf_bytes(800, committed ? 1 : 2);
        testing::fail_commit_then_refuse_document_reads(db(), committed);
        ASSERT_FALSE(store_new_document(db(), vault_dir(), key(), sample_input(id), content).has_value()) << id;
        EXPECT_EQ(vault_content(id), content) << id;
        // Takes the simulation off the connection again; otherwise the refused reads would carry
        // over into the next round and into the clean-up below.
        db().with_connection([](sqlite3* conn) {
            sqlite3_set_authorizer(conn, nullptr, nullptr);
            sqlite3_commit_hook(conn, nullptr, nullptr);
            // Setting the automatic checkpoint also replaces any WAL hook on the connection; 1000
            // pages is SQLite's default.
            sqlite3_wal_autocheckpoint(conn, 1000);
        });
    }
    // The next start: the written record keeps its file, the unclaimed file goes.
    auto cleaned = clean_orphan_files(db(), vault_dir(), false);
    ASSERT_TRUE(cleaned.has_value()) << cleaned.error();
    // The one removed file is rolled_back.bin, which no record claims.
    EXPECT_EQ(cleaned->removed, 1u);
    EXPECT_EQ(testing::names_of(testing::directory_picture(vault_dir())), "written.bin ");
    auto row = db().get_document("written");
    ASSERT_TRUE(row.has_value() && row->has_value());
    // Ties the surviving row to the surviving file: the recorded checksum matches the decrypted
    // content.
    EXPECT_EQ((*row)->checksum_sha256, sha256_hex(*vault_content("written")));
}

// The identifier becomes part of a file name, so "../escape" would lead out of the vault
// directory. It is checked before the directory is created.
TEST_F(IntakeTest, AnInvalidIdentifierWritesNothing) {
    for (const char* id : {"", "a.b", "../escape", "שם"}) {
        auto refused = store_new_document(db(), vault_dir(), key(), sample_input(id), pdf_bytes(800, 1));
        ASSERT_FALSE(refused.has_value()) << id;
        EXPECT_EQ(refused.error(), AppError::validation(std::string(kInvalidDocumentIdMessage))) << id;
    }
    EXPECT_FALSE(fs::exists(vault_dir()));
    EXPECT_EQ(count("documents"), 0u);
}

TEST_F(IntakeTest, EveryFailingFileOperationLeavesEitherTheWholeDocumentOrNoDocument) {
    const Bytes content = pdf_bytes(2000, 3);
    // Stored first so that the vault directory exists already. The counted run and the runs with
    // failures then start from the same state and make the same calls.
    ASSERT_TRUE(store_new_document(db(), vault_dir(), key(), sample_input("first"), content).has_value());
    // No failure is set, so this one passes every call through and just records it; the length of
    // its list is the number of calls to break.
    FailingVaultFileOps counting;
    ASSERT_TRUE(store_new_document(db(), vault_dir(), key(), sample_input("probe"), content, counting).has_value());
    const std::size_t calls = counting.calls().size();
    // Guards against a loop that has next to nothing to break.
    ASSERT_GT(calls, 3u);

    // Calls are numbered from 1. Each round uses a new identifier, so what an earlier round left
    // cannot cause a refusal.
    for (std::size_t n = 1; n <= calls; ++n) {
        const std::string id = "doc_" + std::to_string(n);
        FailingVaultFileOps ops;
        // Only call n fails; the calls that clean up after it go through.
        ops.fail_call(n);
        auto result = store_new_document(db(), vault_dir(), key(), sample_input(id), content, ops);
        auto row = db().get_document(id);
        ASSERT_TRUE(row.has_value());
        if (result) {
            // Only a failing look-up for an existing file can be passed over: it finds nothing.
            EXPECT_EQ(ops.calls().at(n - 1), "exists") << n;
            EXPECT_TRUE(row->has_value()) << n;
            EXPECT_EQ(vault_content(id), content) << n;
        } else {
            EXPECT_FALSE(row->has_value()) << n;
            // Holds whichever call failed, so a failure after the file has its final name must
            // also take that file away.
            EXPECT_FALSE(fs::exists(vault_dir() / (id + ".bin"))) << n << " " << ops.calls().at(n - 1);
        }
        // A failed intake may leave its temporary file, which is not checked here. Removing a file
        // that does not exist is no error.
        fs::remove(vault_dir() / (id + ".tmp"));
    }
}

// A child process stores a document and stops dead at each of its file operations in turn; after
// the next start's repair the document is there whole (record and matching file) or not at all, and
// the document stored before it is untouched.
TEST_F(IntakeTest, AStartAfterAnIntakeThatStoppedDeadFindsTheDocumentWholeOrAbsent) {
    const Bytes earlier = pdf_bytes(1500, 1);
    ASSERT_TRUE(store_new_document(db(), vault_dir(), key(), sample_input("earlier"), earlier).has_value());
    const Bytes content = pdf_bytes(2500, 2);
    // Counts the file operations of one undisturbed intake, which sets the range of crash points.
    FailingVaultFileOps counting;
    ASSERT_TRUE(store_new_document(db(), vault_dir(), key(), sample_input("probe"), content, counting).has_value());
    const std::size_t calls = counting.calls().size();

    std::size_t tried = 0, stored = 0;
    // The extra round lies past the last call, so its child is never stopped and finishes
    // normally. With 7 calls, n runs from 1 to 8, which makes 16 children with the two variants.
    for (std::size_t n = 1; n <= calls + 1; ++n) {
        for (const bool after : {false, true}) {
            const std::string id = "doc_" + std::to_string(n) + (after ? "_after" : "_before");
            const std::string context = id;
            db_.reset();  // the child opens its own connection
            // The value returned becomes the child's exit code: 3 if the database can't be opened,
            // 1 if storing fails, 0 if it succeeds. The first two match no expected code and end
            // the test.
            const int exit_code = testing::in_child([&] {
                auto child_db = Database::open_with_key(dir_ / "orvalin.db", key_);
                if (!child_db) return 3;
                testing::CrashingVaultFileOps ops(n, after);
                return store_new_document(*child_db, vault_dir(), key(), sample_input(id), content, ops) ? 0 : 1;
            });
            // Also catches a child that makes fewer calls than were counted: it would end with 0
            // where a crash is expected.
            ASSERT_EQ(exit_code, n <= calls ? testing::kCrashExitCode : 0) << context;
            ++tried;
            // SQLite connections must not be carried across a fork, so the parent closed its own
            // before and now opens a new one, as the next start would.
            db_.emplace(std::move(*Database::open_with_key(dir_ / "orvalin.db", key_)));

            // The repair uses the ordinary file operations and needs the reopened database, since
            // a record is what decides whether a vault file is kept.
            ASSERT_TRUE(reconcile_backups(db(), vault_dir(), key()).has_value());
            ASSERT_TRUE(clean_tmp_files(vault_dir()).has_value());
            ASSERT_TRUE(clean_orphan_files(db(), vault_dir(), false).has_value());

            auto row = db().get_document(id);
            ASSERT_TRUE(row.has_value());
            // Either outcome is valid at any crash point, so none is prescribed. What is required
            // is that a record has readable, complete content.
            if (row->has_value()) {
                ++stored;
                EXPECT_EQ(vault_content(id), content) << context;
            }
            auto names = testing::names_of(testing::directory_picture(vault_dir()));
            EXPECT_EQ(names.find(".tmp"), std::string::npos) << context << ": " << names;
            // File and record exist together or not at all.
            EXPECT_EQ(fs::exists(vault_dir() / (id + ".bin")), row->has_value()) << context;
            EXPECT_EQ(vault_content("earlier"), earlier) << context;
            // Row and file are both removed, so that the next round again starts with only
            // "earlier" and "probe" stored.
            if (row->has_value()) {
                ASSERT_TRUE(db().delete_document(id).has_value());
            }
            fs::remove(vault_dir() / (id + ".bin"));
        }
    }
    std::cout << "[ crash simulation ] " << tried << " intake crash points tried, " << stored
              << " ended with the document stored\n";
    // Both outcomes must occur. The two rounds past the last call store their document; the upper
    // bound demands that at least one crash left nothing behind.
    EXPECT_GT(stored, 0u);
    EXPECT_LT(stored, tried);
}

}  // namespace
}  // namespace orvalin::storage
