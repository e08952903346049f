// Commands are served one at a time, in order: a request that arrives while a file dialog is open
// waits for it and is never run inside it.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "app/fake_app.h"
#include "shell/command_queue.h"

namespace orvalin::shell {
namespace {

struct Loop {
    std::vector<std::function<void()>> tasks;
    void run() {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.erase(tasks.begin());
            task();
        }
    }
};

TEST(CommandQueue, ABodyThatThrowsIsAnsweredAndTheQueueGoesOn) {
    testing::FakeApp app;
    Loop loop;
    std::vector<std::string> answered;
    CommandQueue queue(
        app,
        [&](AppHandle&, const CommandRequest& request, Responder responder) {
            if (request.name == "create_document_from_bytes") throw std::bad_alloc();
            responder.json("[]");
            return true;
        },
        [&](std::function<void()> task) { loop.tasks.push_back(std::move(task)); });
    queue.open();
    auto deliver = [&](CommandAnswer answer) {
        answered.push_back(std::string(answer.kind == CommandAnswer::Kind::Rejection ? "rejected " : "ok ") +
                           answer.text);
    };
    queue.push({"create_document_from_bytes", "{}"}, deliver);
    queue.push({"list_cases", "{}"}, deliver);
    loop.run();
    EXPECT_FALSE(queue.busy());
    EXPECT_EQ(answered, (std::vector<std::string>{"rejected Command create_document_from_bytes failed: std::bad_alloc",
                                                  "ok []"}));
}

TEST(CommandQueue, ARequestArrivingDuringADialogWaitsForItAndRunsAfterwards) {
    testing::FakeApp app;
    Loop loop;
    std::vector<std::string> started;
    std::vector<std::string> answered;
    std::optional<Responder> held;

    CommandQueue queue(
        app,
        [&](AppHandle&, const CommandRequest& request, Responder responder) {
            started.push_back(request.name);
            if (request.name == "pick_pdf_file") {
                held = responder;  // the dialog is open; its answer comes later
            } else if (request.name == "list_cases") {
                responder.json("[]");
            } else {
                return false;
            }
            return true;
        },
        [&](std::function<void()> task) { loop.tasks.push_back(std::move(task)); });

    auto deliver = [&](std::string label) {
        return [&answered, label](CommandAnswer answer) { answered.push_back(label + ":" + answer.text); };
    };

    queue.push({"list_cases", "{}"}, deliver("early"));
    EXPECT_TRUE(started.empty());  // nothing is served before set-up has run
    queue.open();
    EXPECT_EQ(started, (std::vector<std::string>{"list_cases"}));

    queue.push({"pick_pdf_file", "{}"}, deliver("dialog"));
    queue.push({"list_cases", "{}"}, deliver("waiting"));
    queue.push({"nope", "{}"}, deliver("unknown"));
    loop.run();
    // The dialog holds the queue: the later requests have not started.
    EXPECT_EQ(started, (std::vector<std::string>{"list_cases", "pick_pdf_file"}));
    EXPECT_TRUE(queue.busy());
    EXPECT_EQ(queue.waiting(), 2u);

    ASSERT_TRUE(held);
    held->json("null");  // the user closes the dialog
    EXPECT_EQ(started.size(), 2u);  // the next request starts from the event loop, not inside the answer
    loop.run();
    EXPECT_EQ(started, (std::vector<std::string>{"list_cases", "pick_pdf_file", "list_cases", "nope"}));
    EXPECT_EQ(answered, (std::vector<std::string>{"early:[]", "dialog:null", "waiting:[]",
                                                  "unknown:Command nope not found"}));
    EXPECT_FALSE(queue.busy());
}

TEST(CommandQueue, ABodyThatClosesTheQueueIsAnsweredAndWhatFollowsWaitsUntilItOpensAgain) {
    // As retry_setup does: it closes the queue for a set-up run, answers, and the commands queued
    // behind it wait for the set-up instead of meeting the state it replaces.
    testing::FakeApp app;
    Loop loop;
    std::vector<std::string> started;
    std::vector<std::string> answered;
    CommandQueue* self = nullptr;
    CommandQueue queue(
        app,
        [&](AppHandle&, const CommandRequest& request, Responder responder) {
            started.push_back(request.name);
            if (request.name == "retry_setup") self->close();
            responder.json("null");
            return true;
        },
        [&](std::function<void()> task) { loop.tasks.push_back(std::move(task)); });
    self = &queue;
    queue.open();
    auto deliver = [&](CommandAnswer answer) { answered.push_back(answer.text); };
    queue.push({"retry_setup", "{}"}, deliver);
    queue.push({"check_db_ready", "{}"}, deliver);
    loop.run();
    EXPECT_EQ(started, std::vector<std::string>{"retry_setup"});
    EXPECT_EQ(answered, std::vector<std::string>{"null"});
    EXPECT_EQ(queue.waiting(), 1u);

    queue.open();
    loop.run();
    EXPECT_EQ(started, (std::vector<std::string>{"retry_setup", "check_db_ready"}));
    EXPECT_EQ(answered.size(), 2u);
    EXPECT_EQ(queue.waiting(), 0u);
}

TEST(CommandQueue, AResponderAnswersOnce) {
    testing::FakeApp app;
    int answers = 0;
    CommandQueue queue(
        app,
        [](AppHandle&, const CommandRequest&, Responder responder) {
            responder.json("1");
            responder.json("2");
            responder.reject("late");
            return true;
        },
        [](std::function<void()> task) { task(); });
    queue.open();
    queue.push({"x", "{}"}, [&](CommandAnswer answer) {
        ++answers;
        EXPECT_EQ(answer.text, "1");
    });
    EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace orvalin::shell
