// The native benchmarks' share of the table `make bench` prints at its end: one JSON object per line
// appended to the file named by BENCH_RESULTS (by default test-artifacts/bench/results.jsonl under
// the repository root), in the form scripts/bench-rows.mjs writes:
//   {"group": "storage", "measure": "...", "figure": "1.21x", "goal": "<= 1.5x", "met": true, "load": 3.2}
// with the machine's load average over the last minute when the figure was taken.
// Also the medians and ratios the benchmarks print beside their own output.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvalin::bench {

inline std::filesystem::path bench_results_path() {
    namespace fs = std::filesystem;
    const fs::path root = ORVALIN_SOURCE_DIR;
    const char* named = std::getenv("BENCH_RESULTS");
    if (named == nullptr || *named == '\0') return root / "test-artifacts" / "bench" / "results.jsonl";
    const fs::path file = named;
    return file.is_absolute() ? file : root / file;
}

// `met` is empty when the figure cannot be held against its goal.
inline void append_bench_row(const std::string& group, const std::string& measure, const std::string& figure,
                             const std::string& goal, std::optional<bool> met) {
    const auto file = bench_results_path();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    nlohmann::json row = {{"group", group}, {"measure", measure}, {"figure", figure}, {"goal", goal}};
    row["met"] = met ? nlohmann::json(*met) : nlohmann::json(nullptr);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) row["load"] = std::round(load[0] * 10) / 10;
    std::ofstream out(file, std::ios::app);
    out << row.dump() << "\n";
    if (!out) std::fprintf(stderr, "could not append a benchmark row to %s\n", file.c_str());
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Milliseconds taken by body().
template <class F>
double time_ms(F&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline std::string format_fixed(double value, int decimals, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
    return text;
}

}  // namespace orvalin::bench
