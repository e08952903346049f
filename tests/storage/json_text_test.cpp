// The quick JSON check agrees with the JSON reader on the texts where a hand-written checker most
// easily goes wrong: numbers at the edges of a double, escapes and surrogates, malformed UTF-8,
// structure, and deep nesting. (The fuzz target json_text_fuzz compares the two on any input.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/json_text.h"

namespace orvalin::storage {
namespace {

TEST(JsonText, AgreesWithTheReader) {
    const std::vector<std::string> texts = {
        // structure
        "{}", "[]", "{\"a\":1}", "{\"a\":1,}", "[1,]", "[,1]", "{\"a\"}", "{\"a\":}", "{1:2}", "{\"a\":1 \"b\":2}",
        "[1 2]", "[[[]]]", "[[[]]", "]", "", " ", "1 2", "{} {}", "{}x", " \t\r\n{} \n", "\f{}", "\v1",
        "{\"a\":{\"b\":[{\"c\":[]}]}}", "[\"a\",{\"b\":null}]",
        // literals
        "true", "false", "null", "tru", "nul", "True", "NULL", "truex", "[true,false,null]",
        // numbers
        "0", "-0", "00", "01", "-01", "1.", ".1", "-", "+1", "1e", "1e+", "1E-5", "1.5e3", "-0.0e-0", "2.", "0x10",
        "1e308", "1.7976931348623157e308", "1.8e308", "1e309", "-1e309", "1e-400", "-1e-400", "0e99999",
        "0.0000e999999", "0.0001e309", "0.001e310", "10e307", "100e307", "18446744073709551615",
        "18446744073709551616", "-9223372036854775809", std::string(309, '9'), std::string(310, '9'),
        "0." + std::string(400, '0') + "1e400", "1e99999999999999999999", "1e-99999999999999999999",
        "NaN", "Infinity", "-Infinity",
        // strings and escapes
        "\"\"", "\"a\"", "\"a", "\"\\\"", "\"\\\\\"", "\"\\/\"", "\"\\b\\f\\n\\r\\t\"", "\"\\x\"", "\"\\'\"",
        "\"\\u0041\"", "\"\\u004\"", "\"\\u00G1\"", "\"\\uD83D\\uDE00\"", "\"\\uD83D\"", "\"\\uD83Dx\"",
        "\"\\uD83D\\u0041\"", "\"\\uDE00\"", "\"\\uDBFF\\uDFFF\"", "\"\\uD800\\uDBFF\"", "\"\\u0000\"",
        std::string("\"a\0b\"", 5), "\"tab\there\"", "\"line\nbreak\"", "\"\x7f\"", "\"\x1f\"",
        // UTF-8
        "\"\xd7\x90\xd7\x91\"", "\"\xf0\x9f\x98\x80\"", "\"\xc0\xaf\"", "\"\xc1\xbf\"", "\"\xc2\x80\"", "\"\xe0\x80\xaf\"",
        "\"\xe0\xa0\x80\"", "\"\xed\x9f\xbf\"", "\"\xed\xa0\x80\"", "\"\xef\xbf\xbf\"", "\"\xf0\x8f\xbf\xbf\"",
        "\"\xf0\x90\x80\x80\"", "\"\xf4\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\xff\"",
        "\"\x80\"", "\"\xd7\"", "\"\xe0\xa0\"", "\"\xf0\x9f\x98\"", "\"\xd7\x41\"", "\xd7\x90",
        // deep nesting, well formed and not
        std::string(10'000, '[') + std::string(10'000, ']'), std::string(10'000, '[') + std::string(9'999, ']'),
    };
    for (const auto& text : texts) {
        EXPECT_EQ(is_json_text(text), nlohmann::json::accept(text)) << "text: " << text.substr(0, 80);
    }
}

// The reader stops at a NUL byte outside a string and accepts what came before; such a text would
// break the answer it is copied into, so the check refuses it.
TEST(JsonText, RefusesANulByteWhereTheReaderStops) {
    for (const std::string& text : {std::string("9\0\"\"", 4), std::string("{}\0", 3), std::string("[1]\0x", 5)}) {
        EXPECT_TRUE(nlohmann::json::accept(text));
        EXPECT_FALSE(is_json_text(text));
    }
}

// What the storage writes is always accepted, whatever the record holds.
TEST(JsonText, AcceptsWhatTheStorageWrites) {
    nlohmann::json record = {{"id", "ev_1"},
                             {"text", "בית המשפט הורה \"להגיש\" תגובה\n\t\\ 😀 \x01"},
                             {"numbers", {0, -1, 1.5, 1e300, -2.5e-300, 18446744073709551615ULL}},
                             {"nested", {{"a", nlohmann::json::array()}, {"b", nlohmann::json::object()}}}};
    EXPECT_TRUE(is_json_text(record.dump()));
    EXPECT_TRUE(is_json_text(record.dump(2)));
}

}  // namespace
}  // namespace orvalin::storage
