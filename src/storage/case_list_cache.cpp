// The home list's two reads. The index: every case's id and revision, with its stored summary when
// that summary still belongs to the case's current revision and to the caller's stamp (no record, no
// event: a list whose summaries are all kept is read in a few milliseconds). The sources: the records,
// revisions and events of the cases the page names, for it to derive their rows, a batch at a time.
//
// The stored texts of cases and events go into the answer as they are, once checked to be JSON as the
// reader takes it (is_json_text), so the 100,000 events of a large practice are never built into a tree
// and written out again. A case or event that cannot be read fails the answer as list_cases and
// get_events_for_case fail; a summary that cannot be read is only a missing summary.
#include <sqlite3.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/database.h"
#include "storage/json_text.h"

namespace orvalin::storage {
namespace {

using nlohmann::json;

// Every case in the order list_cases gives them, with its revision and what the cache holds for it.
// The summary is read only when it was stored under the caller's stamp.
constexpr std::string_view kCaseIndex =
    "SELECT c.id, k.revision, CASE WHEN k.stamp = ?1 THEN k.summary END "
    "FROM cases c LEFT JOIN case_list_cache k ON k.case_id = c.id "
    "ORDER BY c.created_at DESC";

// The cases named in a JSON array of ids, with their revisions.
constexpr std::string_view kCasesNamed =
    "SELECT c.id, c.data, k.revision "
    "FROM cases c LEFT JOIN case_list_cache k ON k.case_id = c.id "
    "WHERE c.id IN (SELECT value FROM json_each(?1))";

// The events of the cases named in a JSON array of ids, case by case, each case's events in the
// order of its index, which is the order get_events_for_case gives them.
constexpr std::string_view kEventsOfCases =
    "SELECT case_id, data FROM events "
    "WHERE case_id IN (SELECT value FROM json_each(?1)) "
    "ORDER BY case_id, rowid";

constexpr std::string_view kStoreSummary =
    "UPDATE case_list_cache SET stamp = ?1, summary = ?2 WHERE case_id = ?3 AND revision = ?4";

// The error that reading the record as list_cases does would give.
AppError unreadable_record(const std::string& text) {
    try {
        const json parsed = json::parse(text);
    } catch (const json::exception& e) {
        return AppError::database(e.what());
    }
    return AppError::database("רשומה שמורה אינה JSON תקין.");
}

bool readable_summary(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{' && is_json_text(text);
}

// A column's text where the engine holds it, valid until the next step.
std::string_view column_view(const Statement& statement, int column) {
    const auto* text = sqlite3_column_text(statement.handle(), column);
    const int size = sqlite3_column_bytes(statement.handle(), column);
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                           : std::string_view();
}

// Looks a case id up by its text without copying it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// A text as a JSON string.
void append_json_string(std::string& out, std::string_view text) { out += json(text).dump(); }

}  // namespace

Result<void> replace_all_case_rows(sqlite3* conn, const std::function<Result<void>()>& insert_rows) {
    if (sqlite3_db_config(conn, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr) != SQLITE_OK) {
        return std::unexpected(from_sqlite_error(conn));
    }
    struct TriggersBackOn {
        sqlite3* conn;
        ~TriggersBackOn() { sqlite3_db_config(conn, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr); }
    };
    {
        TriggersBackOn back_on{conn};
        if (auto r = execute(conn, "DELETE FROM events"); !r) return r;
        if (auto r = execute(conn, "DELETE FROM cases"); !r) return r;
        if (auto r = insert_rows(); !r) return r;
    }
    return execute(conn,
                   "UPDATE case_list_revision SET last = last + 1 WHERE id = 1;"
                   "DELETE FROM case_list_cache;"
                   "INSERT INTO case_list_cache (case_id, revision) "
                   "SELECT id, (SELECT last FROM case_list_revision WHERE id = 1) FROM cases;");
}

Result<std::string> Database::case_list_rows(std::string_view stamp) const {
    return with_transaction([&](sqlite3* conn) -> Result<std::string> {
        auto statement = Statement::prepare(conn, kCaseIndex);
        if (!statement) return std::unexpected(statement.error());
        if (auto r = statement->bind_text(1, stamp); !r) return std::unexpected(r.error());
        std::string out = "[";
        bool first = true;
        for (;;) {
            auto row = statement->step();
            if (!row) return std::unexpected(row.error());
            if (!*row) break;
            if (!first) out += ',';
            first = false;
            out += R"({"id":)";
            append_json_string(out, column_view(*statement, 0));
            out += R"(,"revision":)";
            out += std::to_string(statement->column_is_null(1) ? 0 : statement->column_int64(1));
            if (!statement->column_is_null(2)) {
                const std::string_view summary = column_view(*statement, 2);
                if (readable_summary(summary)) {
                    out += R"(,"summary":)";
                    out += summary;
                }
            }
            out += '}';
        }
        out += ']';
        return out;
    });
}

Result<std::string> Database::case_list_sources(const std::vector<std::string>& case_ids) const {
    json named = json::array();
    for (const auto& id : case_ids) named.push_back(id);
    const std::string named_text = named.dump();
    return with_transaction([&](sqlite3* conn) -> Result<std::string> {
        struct Source {
            std::string data;
            std::int64_t revision = 0;
            std::string events;  // the stored texts, joined by commas
        };
        std::unordered_map<std::string, Source, TextHash, std::equal_to<>> found;
        std::size_t text_size = 2;
        {
            auto statement = Statement::prepare(conn, kCasesNamed);
            if (!statement) return std::unexpected(statement.error());
            if (auto r = statement->bind_text(1, named_text); !r) return std::unexpected(r.error());
            for (;;) {
                auto row = statement->step();
                if (!row) return std::unexpected(row.error());
                if (!*row) break;
                Source source{statement->column_text(1), statement->column_is_null(2) ? 0 : statement->column_int64(2), {}};
                if (!is_json_text(source.data)) return std::unexpected(unreadable_record(source.data));
                text_size += source.data.size() + 64;
                found.emplace(statement->column_text(0), std::move(source));
            }
        }
        if (!found.empty()) {
            auto statement = Statement::prepare(conn, kEventsOfCases);
            if (!statement) return std::unexpected(statement.error());
            if (auto r = statement->bind_text(1, named_text); !r) return std::unexpected(r.error());
            Source* current = nullptr;
            std::string current_id;
            for (;;) {
                auto row = statement->step();
                if (!row) return std::unexpected(row.error());
                if (!*row) break;
                const std::string_view case_id = column_view(*statement, 0);
                if (current == nullptr || case_id != current_id) {
                    current_id.assign(case_id);
                    const auto at = found.find(case_id);
                    current = at == found.end() ? nullptr : &at->second;
                }
                // Events of a case that is gone are nobody's: the case is not listed.
                if (current == nullptr) continue;
                const std::string_view data = column_view(*statement, 1);
                if (!is_json_text(data)) return std::unexpected(unreadable_record(std::string(data)));
                if (!current->events.empty()) current->events += ',';
                current->events += data;
                text_size += data.size() + 1;
            }
        }

        // In the order asked, each case once.
        std::string out;
        out.reserve(text_size);
        out += '[';
        bool first = true;
        for (const auto& id : case_ids) {
            const auto at = found.find(id);
            if (at == found.end()) continue;
            if (!first) out += ',';
            first = false;
            out += R"({"caseRecord":)";
            out += at->second.data;
            out += R"(,"revision":)";
            out += std::to_string(at->second.revision);
            out += R"(,"events":[)";
            out += at->second.events;
            out += "]}";
            found.erase(at);
        }
        out += ']';
        return out;
    });
}

Result<std::int64_t> Database::put_case_list_summaries(const std::vector<CaseListSummary>& summaries) const {
    return with_transaction([&](sqlite3* conn) -> Result<std::int64_t> {
        auto statement = Statement::prepare(conn, kStoreSummary);
        if (!statement) return std::unexpected(statement.error());
        std::int64_t stored = 0;
        for (const auto& entry : summaries) {
            statement->reset();
            if (auto r = statement->bind_text(1, entry.stamp); !r) return std::unexpected(r.error());
            if (auto r = statement->bind_text(2, entry.summary); !r) return std::unexpected(r.error());
            if (auto r = statement->bind_text(3, entry.case_id); !r) return std::unexpected(r.error());
            if (auto r = statement->bind_int64(4, entry.revision); !r) return std::unexpected(r.error());
            if (auto r = statement->run(); !r) return std::unexpected(r.error());
            stored += sqlite3_changes(conn);
        }
        return stored;
    });
}

}  // namespace orvalin::storage
