// A stand-in for the window shell: a state registry, an application data directory and a file
// dialog whose answers the test decides.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/platform.h"

namespace orvalin::testing {

class FakeFileDialog final : public shell::FileDialog {
public:
    // Answers queued by the test; each pick takes the next one (nothing = cancel). With `hold` set, the
    // pick waits until the test calls finish().
    std::deque<std::optional<std::vector<shell::PickedEntry>>> answers;
    bool hold = false;
    int picks = 0;
    std::vector<shell::FileFilter> last_filters;
    bool last_multiple = false;

    void pick(std::vector<shell::FileFilter> filters, bool multiple, Done done) override {
        ++picks;
        last_filters = std::move(filters);
        last_multiple = multiple;
        pending_ = std::move(done);
        if (!hold) finish();
    }

    void finish() {
        auto done = std::move(pending_);
        pending_ = nullptr;
        std::optional<std::vector<shell::PickedEntry>> answer;
        if (!answers.empty()) {
            answer = std::move(answers.front());
            answers.pop_front();
        }
        if (answer) {
            for (const auto& entry : *answer) {
                if (entry) picked_.insert(entry->native());
            }
        }
        if (done) done(std::move(answer));
    }

    bool waiting() const { return static_cast<bool>(pending_); }

    // Like the window's dialog: exactly the text returned, never a normalised form of it.
    bool was_picked(const std::filesystem::path& path) const override { return picked_.contains(path.native()); }

private:
    Done pending_;
    std::set<std::string> picked_;
};

class FakeApp final : public shell::AppHandle {
public:
    std::optional<std::filesystem::path> data_dir;
    FakeFileDialog dialog;

    shell::StateRegistry& state() override { return registry_; }
    std::expected<std::filesystem::path, std::string> app_data_dir() const override {
        if (data_dir) return *data_dir;
        return std::unexpected(std::string("no data directory"));
    }
    shell::FileDialog& file_dialog() override { return dialog; }

    // A set-up run again at a command's request: counted, and done at once by `rerun` when there is one.
    int restarts = 0;
    bool restart_refused = false;
    std::function<void(FakeApp&)> rerun;
    bool restart_setup() override {
        if (restart_refused) return false;
        ++restarts;
        if (rerun) rerun(*this);
        return true;
    }

    // What the set-up said of its waits for the user, in order.
    std::vector<shell::UserWait> waits;
    void set_waiting_for_user(shell::UserWait wait) override { waits.push_back(wait); }

private:
    shell::StateRegistry registry_;
};

// Collects the one answer of a request.
struct Captured {
    std::optional<shell::CommandAnswer> answer;
    int answers = 0;

    shell::Responder responder() {
        return shell::Responder([this](shell::CommandAnswer a) {
            ++answers;
            answer = std::move(a);
        });
    }
};

}  // namespace orvalin::testing
