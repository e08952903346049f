// The home list's native side at a real practice's size (2,000 cases of 50 events, 100,000 events),
// measured side by side in one run on one encrypted file:
//   - the list as the window read it before: list_cases, then get_events_for_case for every case,
//     each answer written as its JSON text;
//   - get_case_list_rows with no usable summary, then get_case_list_sources of every case in batches
//     of 200 (what the page reads when it derives every row);
//   - put_case_list_summaries of a summary for every case;
//   - get_case_list_rows with every summary usable.
// And what the cache's triggers cost a full restore by replacement of the same data: the same
// replace_all_data on a file with the triggers and on one without them, alternately.
// Medians of several runs; figures go to the benchmark table (group "home list").
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/database.h"
#include "support/bench_rows.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvalin::bench::append_bench_row;
using orvalin::bench::format_fixed;
using orvalin::bench::median;
using orvalin::bench::time_ms;
using orvalin::storage::CaseListSummary;
using orvalin::storage::Database;
using orvalin::storage::MasterKey;

constexpr int kEventsPerCase = 50;
constexpr int kRuns = 5;
// The page reads the sources of the rows it derives in batches of at most this many cases.
constexpr std::size_t kSourcesBatch = 200;

struct Data {
    std::vector<json> cases;
    std::vector<json> events;
};

// Records shaped like the front end's: a case with parties and reliefs, events with a payload.
Data make_data(int case_count) {
    Data data;
    data.cases.reserve(static_cast<std::size_t>(case_count));
    data.events.reserve(static_cast<std::size_t>(case_count) * kEventsPerCase);
    std::mt19937 random(7);
    for (int c = 0; c < case_count; ++c) {
        const std::string case_id = "case_" + std::to_string(1'700'000'000 + c) + "_k3j9x";
        char created[32];
        std::snprintf(created, sizeof created, "2025-%02d-%02dT%02d:%02d:00.000Z", 1 + c % 12, 1 + c % 28, c % 24,
                      c % 60);
        data.cases.push_back({{"id", case_id},
                              {"createdAt", created},
                              {"alias", "עתירה מנהלית " + std::to_string(c)},
                              {"procedureType", "administrative_petition"},
                              {"courtName", "בית המשפט המחוזי בירושלים"},
                              {"caseNumber", "עת\"מ " + std::to_string(10'000 + c) + "-01-25"},
                              {"parties", json::array({{{"id", "p1"}, {"role", "petitioner"}, {"name", "פלוני אלמוני"}},
                                                       {{"id", "p2"}, {"role", "respondent"}, {"name", "רשות המסים"}}})},
                              {"reliefs", json::array({{{"id", "r1"}, {"label", "ביטול החלטה"}}})}});
    }
    // Events are added over the years across cases, not case by case: in the file they lie mixed.
    for (int e = 0; e < kEventsPerCase; ++e) {
        for (int c = 0; c < case_count; ++c) {
            const std::string& case_id = data.cases[static_cast<std::size_t>(c)]["id"].get_ref<const std::string&>();
            char recorded[32];
            std::snprintf(recorded, sizeof recorded, "2025-%02d-%02dT%02d:%02d:%02d.000Z", 1 + e % 12, 1 + e % 28,
                          e % 24, e % 60, static_cast<int>(random() % 60));
            data.events.push_back({{"id", "evt_" + std::to_string(c) + "_" + std::to_string(e) + "_a1b2c3"},
                                   {"caseId", case_id},
                                   {"recordedAt", recorded},
                                   {"type", e == 0 ? "PETITION_FILED" : "COURT_DIRECTIVE"},
                                   {"status", "active"},
                                   {"actorIds", json::array({"court"})},
                                   {"targetIds", json::array({"p2"})},
                                   {"payload",
                                    {{"text", "בית המשפט הורה למשיבים להגיש תגובה מקדמית לעתירה"},
                                     {"dueDate", "2026-03-15"},
                                     {"days", e % 60}}}});
        }
    }
    return data;
}

// What the front end stores per case: status, next deadline, counts and warnings.
std::string summary_text(int c) {
    return json{{"status", "awaiting_response"},
                {"statusLabel", "ממתין לתגובת המשיבים"},
                {"nextDeadline", {{"date", "2026-03-15"}, {"label", "הגשת תגובה מקדמית"}, {"eventId", "evt_" + std::to_string(c)}}},
                {"openDirectives", 3},
                {"eventCount", kEventsPerCase},
                {"lastEventAt", "2025-12-28T10:00:00.000Z"},
                {"warnings", json::array({"missing_hearing_date"})},
                {"parties", json::array({"פלוני אלמוני", "רשות המסים"})}}
        .dump();
}

MasterKey bench_key(std::uint8_t seed) {
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
    return MasterKey(std::span<const std::uint8_t, 32>(bytes));
}

Database open(const fs::path& path, std::uint8_t seed) {
    auto db = Database::open_with_key(path, bench_key(seed));
    if (!db) {
        std::fprintf(stderr, "open failed: %s\n", db.error().message().c_str());
        std::exit(1);
    }
    return std::move(*db);
}

template <class T>
T must(orvalin::storage::Result<T> result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.error().message().c_str());
        std::exit(1);
    }
    return std::move(*result);
}

void must(orvalin::storage::Result<void> result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.error().message().c_str());
        std::exit(1);
    }
}

std::string ms(double value) { return format_fixed(value, value < 10 ? 1 : 0, " ms"); }

void run(int case_count, const fs::path& dir) {
    const std::string size = std::to_string(case_count) + " cases x " + std::to_string(kEventsPerCase) + " events";
    const Data data = make_data(case_count);
    Database db = open(dir / ("list-" + std::to_string(case_count) + ".db"), 1);
    must(db.replace_all_data(data.cases, data.events), "replace_all_data");

    // Before: one list_cases and one get_events_for_case per case, each answer dumped as the
    // dispatcher dumps it (the window's round trips themselves are not counted here).
    std::vector<double> before;
    std::size_t before_bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        before.push_back(time_ms([&] {
            before_bytes = 0;
            auto cases = must(db.list_cases(), "list_cases");
            before_bytes += json(cases).dump().size();
            for (const auto& record : cases) {
                auto events = must(db.get_events_for_case(record["id"].get<std::string>()), "get_events_for_case");
                before_bytes += json(events).dump().size();
            }
        }));
    }

    // The index, then the sources of every case in the page's batches.
    std::vector<double> miss;
    std::size_t miss_bytes = 0;
    std::string listed;
    const auto sources_of = [&](const json& rows, bool only_missing) {
        std::size_t bytes = 0;
        std::vector<std::string> batch;
        const auto flush = [&] {
            if (batch.empty()) return;
            bytes += must(db.case_list_sources(batch), "case_list_sources").size();
            batch.clear();
        };
        for (const auto& row : rows) {
            if (only_missing && row.contains("summary")) continue;
            batch.push_back(row["id"]);
            if (batch.size() == kSourcesBatch) flush();
        }
        flush();
        return bytes;
    };
    for (int run = 0; run < kRuns; ++run) {
        miss.push_back(time_ms([&] {
            listed = must(db.case_list_rows("rules-1"), "case_list_rows");
            miss_bytes = listed.size() + sources_of(json::parse(listed), true);
        }));
    }

    std::vector<CaseListSummary> summaries;
    int c = 0;
    for (const auto& row : json::parse(listed)) {
        summaries.push_back({row["id"], row["revision"].get<std::int64_t>(), "rules-1", summary_text(c++)});
    }
    std::vector<double> put;
    for (int run = 0; run < kRuns; ++run) {
        put.push_back(time_ms([&] {
            if (must(db.put_case_list_summaries(summaries), "put_case_list_summaries") !=
                static_cast<std::int64_t>(summaries.size())) {
                std::fprintf(stderr, "not every summary was stored\n");
                std::exit(1);
            }
        }));
    }

    std::vector<double> hit;
    std::size_t hit_bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        hit.push_back(time_ms([&] { hit_bytes = must(db.case_list_rows("rules-1"), "case_list_rows").size(); }));
    }

    // A day's work: one case in ten got a new event since the summaries were stored.
    const json one_event = data.events.front();
    for (std::size_t i = 0; i < data.cases.size(); i += 10) {
        json added = one_event;
        added["id"] = "evt_today_" + std::to_string(i);
        added["caseId"] = data.cases[i]["id"];
        must(db.add_event(added), "add_event");
    }
    std::vector<double> tenth;
    for (int run = 0; run < kRuns; ++run) {
        tenth.push_back(time_ms([&] { (void)sources_of(json::parse(must(db.case_list_rows("rules-1"), "case_list_rows")), true); }));
    }

    const double mb = 1024.0 * 1024.0;
    std::printf("home list, native side, %s (median of %d)\n", size.c_str(), kRuns);
    std::printf("  list_cases + %d x get_events_for_case: %8.1f ms  (%.1f MB of JSON)\n", case_count, median(before),
                before_bytes / mb);
    std::printf("  get_case_list_rows + get_case_list_sources, no summary: %8.1f ms  (%.1f MB)\n", median(miss), miss_bytes / mb);
    std::printf("  put_case_list_summaries x %d:        %8.1f ms\n", case_count, median(put));
    std::printf("  get_case_list_rows, every summary:     %8.1f ms  (%.2f MB)\n", median(hit), hit_bytes / mb);
    std::printf("  get_case_list_rows + sources, one case in ten changed since: %8.1f ms\n", median(tenth));

    append_bench_row("home list", "native: list_cases + get_events_for_case per case, " + size, ms(median(before)),
                     "what it replaces", std::nullopt);
    append_bench_row("home list", "native: get_case_list_rows + get_case_list_sources in batches of 200, no summary stored, " + size, ms(median(miss)),
                     "< 500 ms (the whole screen's budget)", median(miss) < 500);
    append_bench_row("home list", "native: put_case_list_summaries, " + std::to_string(case_count) + " summaries",
                     ms(median(put)), "< 100 ms", median(put) < 100);
    append_bench_row("home list", "native: get_case_list_rows, every summary stored, " + size, ms(median(hit)),
                     "< 50 ms", median(hit) < 50);
    append_bench_row("home list", "native: get_case_list_rows + get_case_list_sources, one case in ten changed since its summary, " + size,
                     ms(median(tenth)), "< 500 ms (the whole screen's budget)", median(tenth) < 500);
}

// A full restore by replacement (replace_all_data) of the same data on a file with the cache's
// triggers and on one without them.
void restore_cost(int case_count, const fs::path& dir) {
    const Data data = make_data(case_count);
    Database with = open(dir / "restore-with.db", 2);
    Database without = open(dir / "restore-without.db", 3);
    must(without.with_connection([](sqlite3* conn) {
             return orvalin::storage::execute(conn,
                                              "DROP TRIGGER case_list_case_inserted; DROP TRIGGER case_list_case_updated;"
                                              "DROP TRIGGER case_list_case_deleted; DROP TRIGGER case_list_event_replacing;"
                                              "DROP TRIGGER case_list_event_inserted; DROP TRIGGER case_list_event_updated;"
                                              "DROP TRIGGER case_list_event_deleted;");
         }),
         "dropping the triggers");
    // Each restore replaces what the previous one wrote, as a restore over stored data does.
    must(with.replace_all_data(data.cases, data.events), "replace_all_data");
    must(without.replace_all_data(data.cases, data.events), "replace_all_data");
    std::vector<double> with_ms, without_ms;
    for (int run = 0; run < 3; ++run) {
        with_ms.push_back(time_ms([&] { must(with.replace_all_data(data.cases, data.events), "replace_all_data"); }));
        without_ms.push_back(
            time_ms([&] { must(without.replace_all_data(data.cases, data.events), "replace_all_data"); }));
    }
    const double ratio = median(with_ms) / median(without_ms);
    std::printf("full restore by replacement over stored data, %d cases x %d events (median of 3)\n", case_count,
                kEventsPerCase);
    std::printf("  with the cache's triggers: %8.1f ms, without: %8.1f ms, ratio %.2fx\n", median(with_ms),
                median(without_ms), ratio);
    append_bench_row("home list",
                     "native: replace_all_data of " + std::to_string(case_count) +
                         " cases x 50 events, with the cache's triggers over without (" + ms(median(with_ms)) + " / " +
                         ms(median(without_ms)) + ")",
                     format_fixed(ratio, 2, "x"), "<= 1.5x", ratio <= 1.5);
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("orvalin-case-list-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    run(2'000, dir);
    restore_cost(2'000, dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
