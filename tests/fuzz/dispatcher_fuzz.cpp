// The command dispatcher over a real encrypted database and vault, opened once with a fixed key.
// An input is a command name on its first line and the request body after it; a name that is no
// command picks one from the bytes instead. Every request must be answered exactly once, in a form
// the page can read, and the storage must serve the next request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "app/fake_app.h"
#include "app/startup.h"
#include "storage/key_store.h"
#include "storage/key_store_memory.h"
#include "support/test_files.h"

namespace {

using orvalin::shell::CommandAnswer;
using Kind = CommandAnswer::Kind;

struct Storage {
    orvalin::testing::TempFolder folder{"orvalin-fuzz-dispatcher"};
    orvalin::storage::MemoryKeyStore keys;
    orvalin::testing::FakeApp app;

    Storage() {
        keys.put_text(orvalin::storage::kKeyService, orvalin::storage::kKeyAccount,
                      "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
        app.state().manage(std::make_shared<orvalin::app::AppState>(orvalin::app::open_storage(folder.path(), keys)));
        if (app.state().try_get<orvalin::app::AppState>()->ready() == nullptr) std::abort();
    }
};

Storage& storage() {
    static Storage instance;
    return instance;
}

CommandAnswer call(const std::string& name, std::string body) {
    std::optional<CommandAnswer> answer;
    int answers = 0;
    orvalin::shell::Responder responder([&](CommandAnswer a) {
        ++answers;
        answer = std::move(a);
    });
    if (!orvalin::app::invoke_handler(storage().app, {name, std::move(body)}, responder)) std::abort();
    if (answers != 1) std::abort();
    return std::move(*answer);
}

void check_readable(const CommandAnswer& answer) {
    switch (answer.kind) {
        case Kind::Json:
            if (!nlohmann::json::accept(answer.text)) std::abort();
            break;
        case Kind::Error: {
            const auto error = nlohmann::json::parse(answer.text, nullptr, false);
            if (!error.is_object() || error.size() != 2 || !error["kind"].is_string() || !error["message"].is_string()) {
                std::abort();
            }
            break;
        }
        case Kind::Rejection:
            if (answer.text.empty()) std::abort();
            break;
        case Kind::Binary: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto line_end = input.find('\n');
    std::string name(input.substr(0, line_end));
    const std::string body(line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1));

    const auto names = orvalin::app::command_names();
    bool known = false;
    for (auto candidate : names) known = known || candidate == name;
    if (!known) {
        std::size_t sum = 0;
        for (unsigned char c : name) sum += c;
        name = std::string(names[sum % names.size()]);
    }
    check_readable(call(name, body));

    // Whatever the request did, the storage still answers.
    const CommandAnswer ready = call("check_db_ready", "{}");
    if (ready.kind != Kind::Json || ready.text != "null") std::abort();
    return 0;
}
