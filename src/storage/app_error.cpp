/*
 * Turns the failures of the database engine, the JSON library and the operating system into
 * AppError, and AppError into the JSON object the front end receives. A record's member goes
 * through required_string_field, whose refusals all come from invalid_field_error, so a missing
 * and a mistyped member read the same. The helpers share no state and can be called in any order.
 */
#include "storage/app_error.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

namespace orvalin::storage {

std::string_view kind_name(ErrorKind kind) noexcept {
    switch (kind) {
        case ErrorKind::KeyMissingButDatabaseExists: return "KeyMissingButDatabaseExists";
        case ErrorKind::DecryptionFailed: return "DecryptionFailed";
        case ErrorKind::KeyStoreError: return "KeyStoreError";
        case ErrorKind::DatabaseError: return "DatabaseError";
        case ErrorKind::NotFound: return "NotFound";
        case ErrorKind::Validation: return "Validation";
        case ErrorKind::Io: return "Io";
        case ErrorKind::ProfileInUse: return "ProfileInUse";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. With no
    // default label above, a compiler that warns on switches can point out a kind added without a
    // name.
    return "DatabaseError";
}

nlohmann::json AppError::to_wire() const {
    nlohmann::json wire = nlohmann::json::object();
    wire["kind"] = std::string(kind_name(kind_));
    wire["message"] = message_;
    return wire;
}

std::string AppError::to_wire_text() const {
    // The replace handler puts U+FFFD in place of bytes that are not UTF-8; the default handler
    // would throw here.
    return to_wire().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::ostream& operator<<(std::ostream& out, const AppError& error) { return out << error.text(); }

AppError from_sqlite_error(std::string_view engine_text) {
    // SQLite's "file is not a database" lands here, the text it gives when the header cannot be
    // read with the key in use.
    if (engine_text.find("not a database") != std::string_view::npos) {
        return AppError::decryption_failed(std::string(kDecryptionFailedMessage));
    }
    return AppError::database(std::string(engine_text));
}

AppError from_sqlite_error(sqlite3* db) {
    // SQLite gives no handle when it cannot allocate one, hence this text for null.
    const char* text = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    return from_sqlite_error(std::string_view(text != nullptr ? text : "unknown error"));
}

AppError from_json_error(const std::exception& json_error) { return AppError::validation(json_error.what()); }

AppError invalid_field_error(std::string_view key) {
    return AppError::validation("שדה חסר או לא תקין: " + std::string(key));
}

Result<std::string> required_string_field(const nlohmann::json& record, std::string_view key) {
    if (record.is_object()) {
        auto it = record.find(key);
        if (it != record.end() && it->is_string()) return it->get<std::string>();
    }
    return std::unexpected(invalid_field_error(key));
}

AppError io_error(std::string_view prefix, const std::error_code& error) {
    std::string message(prefix);
    message += ": ";
    message += error.message();
    message += " (os error " + std::to_string(error.value()) + ")";
    return AppError::io(std::move(message));
}

AppError io_error_from_errno(std::string_view prefix, int errno_value) {
    // The generic category reads the value as a POSIX errno: 2 with prefix "open" gives "open: No
    // such file or directory (os error 2)" on Linux.
    return io_error(prefix, std::error_code(errno_value, std::generic_category()));
}

}  // namespace orvalin::storage
