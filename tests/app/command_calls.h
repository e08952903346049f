// Requests through the dispatcher as the page sends them, for the command tests: each must be
// handled and answered exactly once; ok() and error() read the answer of the kind expected.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "app/fake_app.h"
#include "app/startup.h"
#include "storage/key_store_memory.h"
#include "support/test_files.h"

namespace orvalin::testing {

inline shell::CommandAnswer call_command(shell::AppHandle& app, const std::string& name, const std::string& body) {
    Captured captured;
    EXPECT_TRUE(app::invoke_handler(app, {name, body}, captured.responder())) << name;
    EXPECT_EQ(captured.answers, 1) << name;
    return captured.answer.value_or(shell::CommandAnswer{shell::CommandAnswer::Kind::Rejection, "no answer", {}});
}

inline nlohmann::json ok(const shell::CommandAnswer& answer) {
    EXPECT_EQ(answer.kind, shell::CommandAnswer::Kind::Json) << answer.text;
    return answer.kind == shell::CommandAnswer::Kind::Json ? nlohmann::json::parse(answer.text) : nlohmann::json();
}

inline nlohmann::json error(const shell::CommandAnswer& answer) {
    EXPECT_EQ(answer.kind, shell::CommandAnswer::Kind::Error) << answer.text;
    return answer.kind == shell::CommandAnswer::Kind::Error ? nlohmann::json::parse(answer.text) : nlohmann::json();
}

// A test of the commands over a real encrypted database and vault, opened in a folder of the test's
// own (its "data" folder) with a key store in memory, behind a fake window: call() sends one command
// as the page does.
class CommandTest : public ::testing::Test {
public:
    explicit CommandTest(std::string_view folder_prefix) : folder_(folder_prefix) {}

    void SetUp() override {
        app_.state().manage(std::make_shared<app::AppState>(app::open_storage(dir_ / "data", store_)));
        ASSERT_NE(app_.state().try_get<app::AppState>()->ready(), nullptr);
    }

    shell::CommandAnswer call(const std::string& name, const nlohmann::json& args) {
        return call_command(app_, name, args.dump());
    }
    static nlohmann::json ok(const shell::CommandAnswer& answer) { return testing::ok(answer); }
    static nlohmann::json error(const shell::CommandAnswer& answer) { return testing::error(answer); }

protected:
    TempFolder folder_;
    std::filesystem::path dir_ = folder_.path();
    storage::MemoryKeyStore store_;
    FakeApp app_;
};

}  // namespace orvalin::testing
