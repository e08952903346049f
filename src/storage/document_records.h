// Document records that cross the command channel: their fields, their JSON writing and their
// reading from the arguments the front end sends.
//
// Reading never produces an AppError: a record that cannot be read makes the dispatcher refuse the
// command with plain text, so the readers answer with the reader's description of the failure
// ("missing field `title`", "invalid type: null, expected a string", ...).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvalin::storage {

// NotFound: a document id that no stored document has.
inline constexpr std::string_view kDocumentNotFoundMessage = "המסמך לא נמצא.";

// The metadata of one stored PDF.
struct DocumentRecord {
    std::string id;
    std::string case_id;
    std::string original_filename;
    std::string title;
    std::string doc_type;
    std::optional<std::string> document_date;
    std::optional<std::string> description;
    std::vector<std::string> tags;
    std::string mime_type;
    std::int64_t size_bytes = 0;
    std::string checksum_sha256;
    std::optional<std::string> search_text;
    std::string created_at;
    std::string updated_at;

    bool operator==(const DocumentRecord&) const = default;
};

// One association of a document being created; the document is implied by the enclosing input.
struct NewDocumentAssociationInput {
    std::string id;
    std::string kind;
    std::string target_id;

    bool operator==(const NewDocumentAssociationInput&) const = default;
};

// What the front end supplies to create a document.
struct NewDocumentInput {
    std::string id;
    std::string case_id;
    std::string original_filename;
    std::string title;
    std::string doc_type;
    std::optional<std::string> document_date;
    std::optional<std::string> description;
    std::vector<std::string> tags;
    std::string created_at;
    std::vector<NewDocumentAssociationInput> associations;

    bool operator==(const NewDocumentInput&) const = default;
};

// A link from a document to an event, directive, relief or party of its case.
struct DocumentAssociation {
    std::string id;
    std::string document_id;
    std::string kind;
    std::string target_id;

    bool operator==(const DocumentAssociation&) const = default;
};

// A file chosen in the file dialog (written only).
struct PickedFile {
    std::string path;
    std::string filename;
    std::uint64_t size_bytes = 0;

    bool operator==(const PickedFile&) const = default;
};

// A document whose vault file needs a manual check after start-up (written only).
struct RecoveryWarning {
    std::string document_id;
    std::optional<std::string> case_id;

    bool operator==(const RecoveryWarning&) const = default;
};

// The associations of one document as a full restore groups them: (document id, its associations).
using DocumentAssociationGroup = std::pair<std::string, std::vector<DocumentAssociation>>;

// The outcome of reading a record: the record, or the reader's description of the failure.
template <class T>
using ReadOutcome = std::expected<T, std::string>;

// How a JSON value is named in a reader's failure description ("integer `5`", "string \"x\"", "null",
// ...). A text that is not UTF-8 is shown with replacement characters; describing never throws.
std::string describe_json(const nlohmann::json& value);

// Each reader accepts a JSON object (keys in any order, unknown keys ignored, a missing or null
// optional field read as absent) or a JSON array of every field value in field order.
ReadOutcome<DocumentRecord> read_document_record(const nlohmann::json& value);
ReadOutcome<NewDocumentInput> read_new_document_input(const nlohmann::json& value);
ReadOutcome<NewDocumentAssociationInput> read_new_document_association_input(const nlohmann::json& value);
ReadOutcome<DocumentAssociation> read_document_association(const nlohmann::json& value);

// Lists of records: a JSON array whose elements are each read as above.
ReadOutcome<std::vector<DocumentRecord>> read_document_records(const nlohmann::json& value);
ReadOutcome<std::vector<DocumentAssociation>> read_document_associations(const nlohmann::json& value);

// The associations of a new document as stored associations of the document `document_id`,
// one per input, in the same order.
std::vector<DocumentAssociation> to_document_associations(const std::vector<NewDocumentAssociationInput>& inputs,
                                                          const std::string& document_id);

// The associations whose documentId is exactly the document's id, in their given order.
std::vector<DocumentAssociation> associations_of_document(const std::vector<DocumentAssociation>& associations,
                                                          const DocumentRecord& document);

// JSON writing. Keys are inserted in field order, so nlohmann::ordered_json keeps that order while
// nlohmann::json sorts them; nothing on the other side relies on member order. Optional texts of a
// DocumentRecord without a value are left out; RecoveryWarning always carries caseId (null when
// there is no case).
template <class Json>
void to_json(Json& j, const DocumentRecord& r) {
    j = Json::object();
    j["id"] = r.id;
    j["caseId"] = r.case_id;
    j["originalFilename"] = r.original_filename;
    j["title"] = r.title;
    j["docType"] = r.doc_type;
    if (r.document_date) j["documentDate"] = *r.document_date;
    if (r.description) j["description"] = *r.description;
    j["tags"] = r.tags;
    j["mimeType"] = r.mime_type;
    j["sizeBytes"] = r.size_bytes;
    j["checksumSha256"] = r.checksum_sha256;
    if (r.search_text) j["searchText"] = *r.search_text;
    j["createdAt"] = r.created_at;
    j["updatedAt"] = r.updated_at;
}

template <class Json>
void to_json(Json& j, const DocumentAssociation& a) {
    j = Json::object();
    j["id"] = a.id;
    j["documentId"] = a.document_id;
    j["kind"] = a.kind;
    j["targetId"] = a.target_id;
}

template <class Json>
void to_json(Json& j, const PickedFile& f) {
    j = Json::object();
    j["path"] = f.path;
    j["filename"] = f.filename;
    j["sizeBytes"] = f.size_bytes;
}

template <class Json>
void to_json(Json& j, const RecoveryWarning& w) {
    j = Json::object();
    j["documentId"] = w.document_id;
    if (w.case_id) {
        j["caseId"] = *w.case_id;
    } else {
        j["caseId"] = nullptr;
    }
}

}  // namespace orvalin::storage
