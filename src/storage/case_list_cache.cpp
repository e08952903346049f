// The home list's rows: every case in one answer, each with its stored summary when that summary
// still belongs to the case's current revision and to the caller's stamp, or with its events.
//
// The stored texts of cases and events go into the answer as they are, once checked to be JSON as
// the reader takes it (is_json_text), so the 100,000 events of a large practice are never built into a tree and written
// out again. A case or event that cannot be read fails the answer as list_cases and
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

// Cases in the order list_cases gives them, with what the cache holds for each. The summary is read
// only when it was stored under the caller's stamp.
constexpr std::string_view kCasesWithCache =
    "SELECT c.rowid, c.id, c.data, k.revision, CASE WHEN k.stamp = ?1 THEN k.summary END "
    "FROM cases c LEFT JOIN case_list_cache k ON k.case_id = c.id "
    "ORDER BY c.created_at DESC";

// The events of the cases named by rowid (a JSON array), case by case, each case's events in the
// order of its index, which is the order get_events_for_case gives them.
constexpr std::string_view kEventsOfCases =
    "SELECT case_id, data FROM events "
    "WHERE case_id IN (SELECT id FROM cases WHERE rowid IN (SELECT value FROM json_each(?1))) "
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

bool readable_summary(const std::string& text) {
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

struct CaseRow {
    std::string id;
    std::string data;
    std::int64_t revision = 0;
    std::optional<std::string> summary;
};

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
        std::vector<CaseRow> cases;
        json missing_rowids = json::array();
        std::size_t text_size = 2;
        {
            auto statement = Statement::prepare(conn, kCasesWithCache);
            if (!statement) return std::unexpected(statement.error());
            if (auto r = statement->bind_text(1, stamp); !r) return std::unexpected(r.error());
            for (;;) {
                auto row = statement->step();
                if (!row) return std::unexpected(row.error());
                if (!*row) break;
                CaseRow item{statement->column_text(1), statement->column_text(2),
                             statement->column_is_null(3) ? 0 : statement->column_int64(3),
                             statement->column_optional_text(4)};
                if (!is_json_text(item.data)) return std::unexpected(unreadable_record(item.data));
                if (item.summary && !readable_summary(*item.summary)) item.summary.reset();
                if (!item.summary) missing_rowids.push_back(statement->column_int64(0));
                text_size += item.data.size() + (item.summary ? item.summary->size() : 0) + 64;
                cases.push_back(std::move(item));
            }
        }

        // The events of the cases without a usable summary, each case's stored texts joined by commas.
        std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> events_by_case;
        for (const auto& item : cases) {
            if (!item.summary) events_by_case.try_emplace(item.id);
        }
        if (!missing_rowids.empty()) {
            auto statement = Statement::prepare(conn, kEventsOfCases);
            if (!statement) return std::unexpected(statement.error());
            if (auto r = statement->bind_text(1, missing_rowids.dump()); !r) return std::unexpected(r.error());
            std::string* current = nullptr;
            std::string current_id;
            for (;;) {
                auto row = statement->step();
                if (!row) return std::unexpected(row.error());
                if (!*row) break;
                const std::string_view case_id = column_view(*statement, 0);
                if (current == nullptr || case_id != current_id) {
                    const auto found = events_by_case.find(case_id);
                    current_id.assign(case_id);
                    current = found == events_by_case.end() ? nullptr : &found->second;
                    if (current == nullptr) continue;
                }
                const std::string_view data = column_view(*statement, 1);
                if (!is_json_text(data)) return std::unexpected(unreadable_record(std::string(data)));
                if (!current->empty()) *current += ',';
                *current += data;
                text_size += data.size() + 1;
            }
        }

        std::string out;
        out.reserve(text_size);
        out += '[';
        bool first_case = true;
        for (const auto& item : cases) {
            if (!first_case) out += ',';
            first_case = false;
            out += R"({"caseRecord":)";
            out += item.data;
            out += R"(,"revision":)";
            out += std::to_string(item.revision);
            if (item.summary) {
                out += R"(,"summary":)";
                out += *item.summary;
            } else {
                out += R"(,"events":[)";
                if (auto found = events_by_case.find(item.id); found != events_by_case.end()) out += found->second;
                out += ']';
            }
            out += '}';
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
