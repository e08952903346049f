// Requests through the dispatcher as the page sends them, for the command tests: each must be
// handled and answered exactly once; ok() and error() read the answer of the kind expected.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/dispatcher.h"
#include "app/fake_app.h"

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

}  // namespace orvalin::testing
