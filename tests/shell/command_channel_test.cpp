// Which command requests the channel lets through: a table of request heads, as the engine hands them over.
#include <gtest/gtest.h>

#include <string>

#include "shell/bridge_script.h"
#include "shell/command_channel.h"

namespace orvalin::shell {
namespace {

// Runs command_refusal over a table of request heads, then checks the script text that
// bridge_script builds. Rows after the first take a head that passes and change one field, so a
// wrong verdict points to that field. The verdict comes back as an optional: empty lets the
// request through, and a value holds the reason for refusing. One 64-sign key serves both as the
// channel's own and as the one a passing head presents.
const std::string kKey(64, 'a');

struct Case {
    const char* what;
    CommandRequestHead head;
    bool accepted;
};

// The values stand in the order method, own view, Origin, Referer, Content-Type, key. A null
// pointer means the header was not sent, which differs from the text "null" that one row puts in
// Origin.
CommandRequestHead from_page() {
    return {"POST", true, nullptr, "app://localhost/case/c1", "application/json", kKey.c_str()};
}

// Takes the head by value, so the change edits a copy and no row affects another.
CommandRequestHead with(CommandRequestHead head, auto change) {
    change(head);
    return head;
}

TEST(CommandChannel, LetsThroughOnlyThePagesOwnBridge) {
    // Same length as kKey and equal up to sign 64, so a comparison that stops early or looks only
    // at the length would let it through.
    const std::string other_key = std::string(63, 'a') + "b";
    // A true prefix of kKey, 32 of its 64 signs: comparing only as far as the shorter key reaches
    // would accept it. Both strings must outlive the table, whose heads keep their c_str()
    // pointers.
    const std::string short_key(32, 'a');
    const Case cases[] = {
        {"the bridge, same origin (no Origin, the page as Referer)", from_page(), true},
        {"the bridge with the byte framing", with(from_page(), [](auto& h) { h.content_type = "application/x-orvalin-bytes"; }), true},
        {"a media type in capitals", with(from_page(), [](auto& h) { h.content_type = "Application/JSON"; }), true},
        {"Origin exactly the program's", with(from_page(), [](auto& h) { h.origin = "app://localhost"; }), true},
        {"GET", with(from_page(), [](auto& h) { h.method = "GET"; }), false},
        {"OPTIONS (a preflight)", with(from_page(), [](auto& h) { h.method = "OPTIONS"; }), false},
        {"another view", with(from_page(), [](auto& h) { h.from_own_view = false; }), false},
        {"Origin null", with(from_page(), [](auto& h) { h.origin = "null"; }), false},
        {"another origin", with(from_page(), [](auto& h) { h.origin = "app://localhost.evil"; }), false},
        {"neither Origin nor Referer", with(from_page(), [](auto& h) { h.referer = nullptr; }), false},
        {"Referer a srcdoc frame", with(from_page(), [](auto& h) { h.referer = "about:srcdoc"; }), false},
        {"Referer an object URL", with(from_page(), [](auto& h) { h.referer = "blob:app://localhost/1b2c"; }), false},
        {"Referer a served document", with(from_page(), [](auto& h) { h.referer = "app://localhost/__document/d1"; }), false},
        {"Referer another site", with(from_page(), [](auto& h) { h.referer = "https://example.org/"; }), false},
        {"Referer a look-alike host", with(from_page(), [](auto& h) { h.referer = "app://localhost.evil/"; }), false},
        {"text/plain", with(from_page(), [](auto& h) { h.content_type = "text/plain"; }), false},
        {"form data", with(from_page(), [](auto& h) { h.content_type = "multipart/form-data"; }), false},
        {"no Content-Type", with(from_page(), [](auto& h) { h.content_type = nullptr; }), false},
        {"no key", with(from_page(), [](auto& h) { h.channel_key = nullptr; }), false},
        {"a key that differs in its last sign", with(from_page(), [&](auto& h) { h.channel_key = other_key.c_str(); }), false},
        {"the key's first half", with(from_page(), [&](auto& h) { h.channel_key = short_key.c_str(); }), false},
        {"an empty key", with(from_page(), [](auto& h) { h.channel_key = ""; }), false},
    };
    for (const auto& c : cases) {
        const auto refusal = command_refusal(c.head, kKey);
        EXPECT_EQ(!refusal.has_value(), c.accepted) << c.what << (refusal ? ": " + *refusal : std::string());
    }
    // Without a key of its own the channel lets nothing through.
    EXPECT_TRUE(command_refusal(with(from_page(), [](auto& h) { h.channel_key = ""; }), ""));
}

TEST(CommandChannel, TheBridgeCarriesTheKeySendsJsonAndNamesTheDocumentsOrigin) {
    const std::string script = bridge_script(kKey);
    // The quotes and the semicolon are part of the search, so the key has to land as one whole
    // string literal.
    EXPECT_NE(script.find("const channelKey = '" + kKey + "';"), std::string::npos);
    EXPECT_EQ(script.find("@CHANNEL_KEY@"), std::string::npos);
    EXPECT_NE(script.find("'application/json'"), std::string::npos);
    EXPECT_NE(script.find("'__ORVALIN_DOCUMENTS__', { value: 'app-document://documents'"), std::string::npos);
    // Only a window driven by the test driver shows the key to its page.
    EXPECT_EQ(script.find("__ORVALIN_AUTOMATION_CHANNEL_KEY__"), std::string::npos);
    // The search ends right after the key, so what follows the value is left open.
    EXPECT_NE(bridge_script(kKey, true).find("__ORVALIN_AUTOMATION_CHANNEL_KEY__', { value: '" + kKey), std::string::npos);
}

}  // namespace
}  // namespace orvalin::shell
