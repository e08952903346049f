// The command channel's queue: requests are served one at a time, in arrival order. A command that
// waits for the user (the file dialog) holds the queue until it answers; requests that arrive
// meanwhile wait their turn and never run inside it. No nested main loop is involved: the next
// request is started from the event loop once the current one has answered.
#pragma once

#include <deque>
#include <exception>
#include <functional>

#include "shell/platform.h"

namespace orvalin::shell {

class CommandQueue {
public:
    using Deliver = std::function<void(CommandAnswer)>;
    // Runs a task later, from the event loop.
    using Schedule = std::function<void(std::function<void()>)>;

    CommandQueue(AppHandle& app, CommandHandler handler, Schedule schedule)
        : app_(app), handler_(std::move(handler)), schedule_(std::move(schedule)) {}

    // Requests wait until the set-up hook has run.
    void open() {
        open_ = true;
        pump();
    }

    // Requests wait again (the set-up hook runs once more); the one under way finishes.
    void close() { open_ = false; }

    void push(CommandRequest request, Deliver deliver) {
        queue_.push_back({std::move(request), std::move(deliver)});
        pump();
    }

    bool busy() const noexcept { return busy_; }
    std::size_t waiting() const noexcept { return queue_.size(); }

private:
    struct Entry {
        CommandRequest request;
        Deliver deliver;
    };

    void pump() {
        if (pumping_) return;
        pumping_ = true;
        while (open_ && !busy_ && !queue_.empty()) {
            Entry next = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            Responder responder([this, deliver = std::move(next.deliver)](CommandAnswer answer) {
                deliver(std::move(answer));
                busy_ = false;
                // Answered later (a closed dialog): start the next request from the event loop.
                if (!pumping_) schedule_([this] { pump(); });
            });
            bool handled = false;
            try {
                handled = handler_ ? handler_(app_, next.request, responder) : false;
            } catch (const std::exception& failure) {
                // A body that throws (out of memory on a huge request, say) must not leave the queue
                // busy for good: its request is answered and the next one is served.
                responder.reject("Command " + next.request.name + " failed: " + failure.what());
                continue;
            } catch (...) {
                responder.reject("Command " + next.request.name + " failed");
                continue;
            }
            if (!handled) responder.reject("Command " + next.request.name + " not found");
        }
        pumping_ = false;
    }

    AppHandle& app_;
    CommandHandler handler_;
    Schedule schedule_;
    std::deque<Entry> queue_;
    bool open_ = false;
    bool busy_ = false;
    bool pumping_ = false;
};

}  // namespace orvalin::shell
