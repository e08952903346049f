// The window's content filter, compiled by the real engine: kept compiled under its folder and read from
// there at the next start, compiled elsewhere when that folder cannot hold it, and a failure only when the
// engine cannot compile the rules at all. (What the filter blocks is shown in the real window.)
#include <gtest/gtest.h>

#include <glib.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "shell/content_filter.h"
#include "support/test_files.h"

namespace orvalin::shell {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    bool filter = false;
    std::string identifier;
    std::string error;
};

// Runs the preparation on this thread's main loop until it has answered. A compilation that falls back
// to a temporary folder makes it under `temporary`.
Outcome prepare(const fs::path& dir, std::string_view rules, const fs::path& temporary = {}) {
    std::optional<Outcome> outcome;
    prepare_content_filter(dir, rules, [&](std::expected<WebKitUserContentFilter*, std::string> ready) {
        Outcome o;
        if (ready) {
            o.filter = true;
            o.identifier = webkit_user_content_filter_get_identifier(*ready);
            webkit_user_content_filter_unref(*ready);
        } else {
            o.error = ready.error();
        }
        outcome = o;
    }, temporary);
    while (!outcome) g_main_context_iteration(nullptr, TRUE);
    return *outcome;
}

// The files the engine keeps under the folder, with the time each was last written.
std::vector<std::pair<std::string, fs::file_time_type>> kept(const fs::path& dir) {
    std::vector<std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files.emplace_back(entry.path().filename().string(), fs::last_write_time(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ContentFilter, IsCompiledOnceAndReadAgainAtTheNextStart) {
    testing::TempFolder temp("orvalin-filter-test");
    const fs::path store = temp.path() / "cache" / "content-filter";
    const Outcome first = prepare(store, content_rules());
    ASSERT_TRUE(first.filter) << first.error;
    EXPECT_EQ(first.identifier, content_rules_identifier(content_rules()));
    const auto compiled = kept(store);
    ASSERT_FALSE(compiled.empty());

    const Outcome second = prepare(store, content_rules());
    ASSERT_TRUE(second.filter) << second.error;
    EXPECT_EQ(second.identifier, first.identifier);
    EXPECT_EQ(kept(store), compiled) << "the second start compiled the rules again";
}

TEST(ContentFilter, ChangedRulesAreCompiledUnderANameOfTheirOwn) {
    testing::TempFolder temp("orvalin-filter-test");
    const fs::path store = temp.path() / "content-filter";
    const std::string changed = R"([{"trigger": {"url-filter": ".*"}, "action": {"type": "block"}}])";
    EXPECT_NE(content_rules_identifier(changed), content_rules_identifier(content_rules()));
    ASSERT_TRUE(prepare(store, content_rules()).filter);
    const Outcome other = prepare(store, changed);
    ASSERT_TRUE(other.filter) << other.error;
    EXPECT_EQ(other.identifier, content_rules_identifier(changed));
}

TEST(ContentFilter, AFolderThatCannotHoldItStillGivesAFilter) {
    testing::TempFolder temp("orvalin-filter-test");
    // A file where the folder should be: nothing can be kept there.
    const fs::path store = temp.path() / "content-filter";
    std::ofstream(store) << "not a folder";
    const fs::path temporary = temp.path() / "tmp";
    fs::create_directory(temporary);
    const Outcome outcome = prepare(store, content_rules(), temporary);
    ASSERT_TRUE(outcome.filter) << outcome.error;
    EXPECT_EQ(outcome.identifier, content_rules_identifier(content_rules()));
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary), fs::directory_iterator()), 1);
}

TEST(ContentFilter, RulesTheEngineCannotCompileAreAFailureThatSaysWhy) {
    testing::TempFolder temp("orvalin-filter-test");
    const fs::path temporary = temp.path() / "tmp";
    fs::create_directory(temporary);
    for (const std::string& rules : {std::string("[{"), std::string(R"([{"trigger": {}, "action": {"type": "block"}}])")}) {
        const Outcome outcome = prepare(temp.path() / "content-filter", rules, temporary);
        EXPECT_FALSE(outcome.filter) << rules;
        EXPECT_NE(outcome.error.find("could not be compiled"), std::string::npos) << outcome.error;
        EXPECT_TRUE(fs::is_empty(temporary)) << "the temporary folder of a failed compilation is left behind";
    }
}

}  // namespace
}  // namespace orvalin::shell
