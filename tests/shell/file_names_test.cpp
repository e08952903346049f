// The one rule for a name the window writes to disk, run over the table of hostile names that the front
// end's tests read too (tests/fixtures/hostile-file-names.json), so that the page and the window keep one
// rule: every case gives its expected name, and every name the rule gives is one it leaves as it is.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "shell/downloads.h"
#include "storage/intake.h"
#include "support/test_files.h"

namespace orvalin::shell {
namespace {

nlohmann::json read_table() {
    return nlohmann::json::parse(testing::read_source_file("tests/fixtures/hostile-file-names.json"));
}

// A name of the table: a text, or parts that are texts, [text, times], or {"notACharacter": true} (here
// the byte 0xFF, which is no UTF-8).
std::string expand(const nlohmann::json& name) {
    if (name.is_string()) return name.get<std::string>();
    std::string out;
    for (const auto& part : name) {
        if (part.is_string()) {
            out += part.get<std::string>();
        } else if (part.is_array()) {
            for (int i = 0; i < part.at(1).get<int>(); ++i) out += part.at(0).get<std::string>();
        } else {
            out += '\xFF';
        }
    }
    return out;
}

bool valid_utf8(std::string_view text) { return storage::lossy_utf8(text) == text; }

TEST(FileNames, TheTableOfHostileNamesGivesTheExpectedNames) {
    const auto table = read_table();
    ASSERT_EQ(table.at("maxBytes").get<std::size_t>(), kMaxFileNameBytes);
    ASSERT_GT(table.at("cases").size(), 0u);
    for (const auto& c : table.at("cases")) {
        const std::string name = expand(c.at("name"));
        const std::string extension = c.at("extension").get<std::string>();
        const std::string expected = expand(c.at("expected"));
        const std::string safe = safe_file_name(name, extension);
        EXPECT_EQ(safe, expected) << c.at("why").get<std::string>();
        EXPECT_EQ(safe_file_name(safe, extension), safe) << "applied again: " << c.at("why").get<std::string>();
        EXPECT_LE(safe.size(), kMaxFileNameBytes);
        EXPECT_TRUE(valid_utf8(safe));
    }
}

}  // namespace
}  // namespace orvalin::shell
