// The one error type of the native core. Every fallible storage operation and every command body
// returns either its value or an AppError; nothing is thrown across the command channel.
#pragma once

#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json_fwd.hpp>

struct sqlite3;

namespace orvalin::storage {

// The order is part of the contract: the index of a kind is its position here.
enum class ErrorKind : int {
    KeyMissingButDatabaseExists = 0,
    DecryptionFailed = 1,
    KeyStoreError = 2,
    DatabaseError = 3,
    NotFound = 4,
    Validation = 5,
    Io = 6,
    // Another live process holds the profile's data folder (storage/profile_lock.h).
    ProfileInUse = 7,
};

// The kind's name exactly as it travels on the wire ("NotFound", "DecryptionFailed", ...).
std::string_view kind_name(ErrorKind kind) noexcept;

// Fixed text of DecryptionFailed: the key does not fit, or the file is not one of our databases.
inline constexpr std::string_view kDecryptionFailedMessage =
    "פענוח מסד הנתונים נכשל - ייתכן שמפתח ההצפנה שגוי או שהקובץ פגום.";

class AppError {
public:
    AppError(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    static AppError key_missing_but_database_exists(std::string message) {
        return {ErrorKind::KeyMissingButDatabaseExists, std::move(message)};
    }
    static AppError decryption_failed(std::string message) {
        return {ErrorKind::DecryptionFailed, std::move(message)};
    }
    static AppError key_store(std::string message) { return {ErrorKind::KeyStoreError, std::move(message)}; }
    static AppError database(std::string message) { return {ErrorKind::DatabaseError, std::move(message)}; }
    static AppError not_found(std::string message) { return {ErrorKind::NotFound, std::move(message)}; }
    static AppError validation(std::string message) { return {ErrorKind::Validation, std::move(message)}; }
    static AppError io(std::string message) { return {ErrorKind::Io, std::move(message)}; }

    ErrorKind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }

    // Wire form: an object with exactly `kind` and `message`. Never throws; bytes that are not
    // valid UTF-8 in the message are replaced rather than failing the answer.
    nlohmann::json to_wire() const;
    std::string to_wire_text() const;

    // Text form (log lines): the message alone, for every kind.
    const std::string& text() const noexcept { return message_; }

    friend bool operator==(const AppError&, const AppError&) = default;

private:
    ErrorKind kind_;
    std::string message_;
};

std::ostream& operator<<(std::ostream& out, const AppError& error);

template <class T>
using Result = std::expected<T, AppError>;

// Any error of the database engine, given by its display text. "not a database" anywhere in the text
// becomes DecryptionFailed with the fixed Hebrew text; everything else is DatabaseError, text unchanged.
AppError from_sqlite_error(std::string_view engine_text);
// The same, taking the last error text of a connection (sqlite3_errmsg).
AppError from_sqlite_error(sqlite3* db);

// An error of the JSON reader or writer becomes Validation with the library's text unchanged.
AppError from_json_error(const std::exception& json_error);

// Validation "שדה חסר או לא תקין: <key>": a member of a record built by the front end that is missing,
// of the wrong type, or that would move a stored record to another case.
AppError invalid_field_error(std::string_view key);

// Reads a text member of a record built by the front end. Absent, null, non-text, or a record that
// is not an object at all: Validation "שדה חסר או לא תקין: <key>". An empty text is accepted.
Result<std::string> required_string_field(const nlohmann::json& record, std::string_view key);

// A path, a file's name or another outside text inside a Hebrew message, isolated left to right
// (U+2066 ... U+2069) so that the right-to-left sentence around it cannot split or reorder it: the folders
// of a path keep their order and a slash at its end stays with it. The empty text stays empty. Defined
// here, not beside the error type's other helpers, because the key stores of other systems use it too
// and are built without the database engine.
inline std::string isolated_ltr(std::string_view text) {
    if (text.empty()) return {};
    return "\u2066" + std::string(text) + "\u2069";
}

// An Io error: "<prefix>: <system message> (os error <code>)".
AppError io_error(std::string_view prefix, const std::error_code& error);
AppError io_error_from_errno(std::string_view prefix, int errno_value);

}  // namespace orvalin::storage
