/*
 * Reads document records from JSON by table: a record type has a list of fields that pairs a JSON
 * key with a function filling one member, and one generic reader walks that list for both the
 * object and the array form. Failures travel up as text in std::expected; the first one ends the
 * read and the partly filled record is discarded. The order of a table is part of the format,
 * because the array form matches values by position. Two plain functions at the end convert and
 * filter associations that have already been read.
 */
#include "storage/document_records.h"

#include <functional>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>

namespace orvalin::storage {
namespace {

using nlohmann::json;
using Check = std::expected<void, std::string>;

// For the number 5 where a text belongs this gives "invalid type: integer `5`, expected a string".
std::unexpected<std::string> invalid_type(const json& found, std::string_view expected) {
    return std::unexpected("invalid type: " + describe_json(found) + ", expected " + std::string(expected));
}

Check read_text(const json& v, std::string& out) {
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.get<std::string>();
    return {};
}

Check read_optional_text(const json& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    // Read into a local first, so a value of the wrong type leaves out as it was.
    std::string text;
    if (auto ok = read_text(v, text); !ok) return ok;
    out = std::move(text);
    return {};
}

// One element that is not a string refuses the whole list, and out is replaced only after the last
// element has been read. Null is refused too; an empty array is the way to say there are no texts.
Check read_text_list(const json& v, std::vector<std::string>& out) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<std::string> items;
    items.reserve(v.size());
    for (const auto& item : v) {
        std::string text;
        if (auto ok = read_text(item, text); !ok) return ok;
        items.push_back(std::move(text));
    }
    out = std::move(items);
    return {};
}

Check read_i64(const json& v, std::int64_t& out) {
    // nlohmann's is_number_integer is also true for unsigned numbers, so the second test is what
    // singles out the signed ones, which fit without a range check.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        out = v.get<std::int64_t>();
        return {};
    }
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // The largest value let through is 9223372036854775807. One more would turn negative in
        // the cast below, so it is refused as an invalid value, not as an invalid type.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::unexpected("invalid value: integer `" + v.dump() + "`, expected i64");
        }
        out = static_cast<std::int64_t>(u);
        return {};
    }
    // Floating point numbers end here even when they are whole: 5.0 is refused, not converted.
    return invalid_type(v, "i64");
}

// One field of a record: its JSON key, whether the object form requires it, and how it is read.
template <class T>
struct Field {
    // A view, so the key's characters must outlive the table; the tables below pass string
    // literals.
    std::string_view key;
    // Consulted for the object form alone. In the array form an optional field still needs its
    // place, filled with null when it has no value.
    bool required;
    std::function<Check(const json&, T&)> read;
};

// Reads a record in its object form or its array form, with the failure texts of the channel.
template <class T>
ReadOutcome<T> read_record(const json& value, std::string_view type_name, const std::vector<Field<T>>& fields) {
    // Value-initialised, so an optional field whose key is absent stays empty without further
    // work.
    T record{};
    if (value.is_object()) {
        // Members are visited in key order; a field's type is checked when its member is met,
        // missing required fields are reported afterwards in field order.
        std::vector<bool> seen(fields.size(), false);
        for (auto it = value.begin(); it != value.end(); ++it) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].key != it.key()) continue;
                if (auto ok = fields[i].read(it.value(), record); !ok) return std::unexpected(ok.error());
                // Set for a null member as well. A required text sent as null therefore fails in
                // its reader with "invalid type: null, expected a string" and is not reported as
                // missing.
                seen[i] = true;
                break;
            }
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!seen[i] && fields[i].required) {
                return std::unexpected("missing field `" + std::string(fields[i].key) + "`");
            }
        }
        return record;
    }
    if (value.is_array()) {
        const std::size_t count = value.size();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // The length is tested as the walk reaches it, so a bad early element is reported
            // ahead of a short array. With the three association fields, ["a", 5] fails on the 5,
            // while ["a", "b"] gives "invalid length 2, expected struct
            // NewDocumentAssociationInput with 3 elements".
            if (i >= count) {
                return std::unexpected("invalid length " + std::to_string(count) + ", expected " +
                                       std::string(type_name) + " with " + std::to_string(fields.size()) +
                                       " elements");
            }
            if (auto ok = fields[i].read(value[i], record); !ok) return std::unexpected(ok.error());
        }
        // Reached once all the fields have been read, so a wrong type wins over surplus elements.
        if (count > fields.size()) {
            return std::unexpected("invalid length " + std::to_string(count) + ", expected fewer elements in array");
        }
        return record;
    }
    return invalid_type(value, type_name);
}

// Stops at the first element that fails and passes its text on unchanged, without the element's
// position. An empty array gives an empty list.
template <class T, class Reader>
ReadOutcome<std::vector<T>> read_list(const json& value, Reader read_one) {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& item : value) {
        auto one = read_one(item);
        if (!one) return std::unexpected(std::move(one.error()));
        out.push_back(std::move(*one));
    }
    return out;
}

// The lambda keeps the member pointer by value, so the finished field depends on nothing from this
// call and one helper serves every record type with text members.
template <class T>
Field<T> text(std::string_view key, std::string T::*member) {
    return {key, true, [member](const json& v, T& r) { return read_text(v, r.*member); }};
}

template <class T>
Field<T> optional_text(std::string_view key, std::optional<std::string> T::*member) {
    return {key, false, [member](const json& v, T& r) { return read_optional_text(v, r.*member); }};
}

template <class T>
Field<T> text_list(std::string_view key, std::vector<std::string> T::*member) {
    return {key, true, [member](const json& v, T& r) { return read_text_list(v, r.*member); }};
}

// The fields a stored document and a document being created both begin with, in this order,
// followed by the record's own fields.
template <class R>
std::vector<Field<R>> document_fields_followed_by(std::initializer_list<Field<R>> own) {
    // Relies on R having members of these names and types. The eight entries fix the array
    // positions of what follows: the first own field is at index 8, which is mimeType for a stored
    // document and createdAt for a new one. Inserting or moving an entry shifts the array form of
    // both types.
    std::vector<Field<R>> fields = {
        text<R>("id", &R::id),
        text<R>("caseId", &R::case_id),
        text<R>("originalFilename", &R::original_filename),
        text<R>("title", &R::title),
        text<R>("docType", &R::doc_type),
        optional_text<R>("documentDate", &R::document_date),
        optional_text<R>("description", &R::description),
        text_list<R>("tags", &R::tags),
    };
    fields.insert(fields.end(), own);
    return fields;
}

const std::vector<Field<DocumentRecord>>& document_record_fields() {
    using R = DocumentRecord;
    // Built on the first call and shared afterwards; initialising a local static is thread-safe,
    // and the table is const. A negative sizeBytes is read without complaint here, and
    // matches_record later refuses it.
    static const std::vector<Field<R>> fields = document_fields_followed_by<R>({
        text<R>("mimeType", &R::mime_type),
        {"sizeBytes", true, [](const json& v, R& r) { return read_i64(v, r.size_bytes); }},
        text<R>("checksumSha256", &R::checksum_sha256),
        optional_text<R>("searchText", &R::search_text),
        text<R>("createdAt", &R::created_at),
        text<R>("updatedAt", &R::updated_at),
    });
    return fields;
}

const std::vector<Field<NewDocumentAssociationInput>>& new_association_fields() {
    using R = NewDocumentAssociationInput;
    static const std::vector<Field<R>> fields = {
        text<R>("id", &R::id),
        text<R>("kind", &R::kind),
        text<R>("targetId", &R::target_id),
    };
    return fields;
}

const std::vector<Field<NewDocumentInput>>& new_document_input_fields() {
    using R = NewDocumentInput;
    // The associations entry nests a whole list read, so its elements may be objects or arrays
    // independently of the form of the enclosing input. A failure in one of them fails the entire
    // input, with the inner text as the reason.
    static const std::vector<Field<R>> fields = document_fields_followed_by<R>({
        text<R>("createdAt", &R::created_at),
        {"associations", true,
         [](const json& v, R& r) -> Check {
             auto list = read_list<NewDocumentAssociationInput>(v, read_new_document_association_input);
             if (!list) return std::unexpected(std::move(list.error()));
             r.associations = std::move(*list);
             return {};
         }},
    });
    return fields;
}

const std::vector<Field<DocumentAssociation>>& document_association_fields() {
    using R = DocumentAssociation;
    // Has documentId in second place, so the array form takes four values where an association of
    // a new document takes three. The two forms cannot stand in for each other.
    static const std::vector<Field<R>> fields = {
        text<R>("id", &R::id),
        text<R>("documentId", &R::document_id),
        text<R>("kind", &R::kind),
        text<R>("targetId", &R::target_id),
    };
    return fields;
}

}  // namespace

std::string describe_json(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            // dump writes the number as JSON would, so a negative one keeps its sign.
            return "integer `" + v.dump() + "`";
        case json::value_t::number_float:
            return "floating point `" + v.dump() + "`";
        case json::value_t::string:
            // A text that is not UTF-8 is described with replacement characters: a reader never throws.
            return "string " + v.dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::array:
            return "sequence";
        case json::value_t::object:
            return "map";
        case json::value_t::binary:
            return "byte array";
        // The value nlohmann yields when a parse with exceptions switched off fails; it gets the
        // general word below.
        case json::value_t::discarded:
            break;
    }
    return "value";
}

ReadOutcome<DocumentRecord> read_document_record(const json& value) {
    // The type name is shown in failure texts: null gives "invalid type: null, expected struct
    // DocumentRecord".
    return read_record(value, "struct DocumentRecord", document_record_fields());
}

ReadOutcome<NewDocumentInput> read_new_document_input(const json& value) {
    return read_record(value, "struct NewDocumentInput", new_document_input_fields());
}

ReadOutcome<NewDocumentAssociationInput> read_new_document_association_input(const json& value) {
    return read_record(value, "struct NewDocumentAssociationInput", new_association_fields());
}

ReadOutcome<DocumentAssociation> read_document_association(const json& value) {
    return read_record(value, "struct DocumentAssociation", document_association_fields());
}

ReadOutcome<std::vector<DocumentRecord>> read_document_records(const json& value) {
    return read_list<DocumentRecord>(value, read_document_record);
}

ReadOutcome<std::vector<DocumentAssociation>> read_document_associations(const json& value) {
    return read_list<DocumentAssociation>(value, read_document_association);
}

std::vector<DocumentAssociation> to_document_associations(const std::vector<NewDocumentAssociationInput>& inputs,
                                                          const std::string& document_id) {
    std::vector<DocumentAssociation> out;
    out.reserve(inputs.size());
    for (const auto& input : inputs) {
        // The braces fill DocumentAssociation in declaration order. All four members are strings,
        // so a swapped pair would still compile and store the wrong link. The input's own id is
        // kept as the id of the stored association.
        out.push_back({input.id, document_id, input.kind, input.target_id});
    }
    return out;
}

// Copies the matches in one pass over the list, leaving the input untouched; a document without
// associations gets an empty list. The case is not compared, only the document id.
std::vector<DocumentAssociation> associations_of_document(const std::vector<DocumentAssociation>& associations,
                                                          const DocumentRecord& document) {
    std::vector<DocumentAssociation> out;
    for (const auto& a : associations) {
        if (a.document_id == document.id) out.push_back(a);
    }
    return out;
}

}  // namespace orvalin::storage
