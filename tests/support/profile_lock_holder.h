// Another process on the same data folder: a child that takes the folder's lock and keeps it until the
// test ends it the way a crash does (SIGKILL: nothing of its own runs).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "storage/profile_lock.h"

namespace orvalin::testing {

class ProfileLockHolder {
public:
    // With `start_helper`, the holder first starts a program of its own (as the window starts the web
    // engine's processes), which lives on after the holder is gone.
    explicit ProfileLockHolder(const std::filesystem::path& data_dir, bool start_helper = false) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        std::cout.flush();
        std::cerr.flush();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            auto lock = storage::ProfileLock::acquire(data_dir);
            pid_t helper = 0;
            if (lock && start_helper) {
                // Told once the helper runs its program: the end of a pipe that closes on exec.
                int exec_done[2];
                if (::pipe2(exec_done, O_CLOEXEC) != 0) ::_exit(1);
                helper = ::fork();
                if (helper == 0) {
                    ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
                    ::_exit(127);
                }
                ::close(exec_done[1]);
                char none = 0;
                (void)!::read(exec_done[0], &none, 1);
                ::close(exec_done[0]);
            }
            const char answer[2] = {lock ? 'y' : 'n', static_cast<char>(lock ? 0 : static_cast<int>(lock.error().kind()))};
            (void)!::write(ready[1], answer, sizeof answer);
            (void)!::write(ready[1], &helper, sizeof helper);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char answer[2] = {0, 0};
        if (::read(ready[0], answer, sizeof answer) == sizeof answer) {
            held_ = answer[0] == 'y';
            refused_kind_ = answer[1];
            (void)!::read(ready[0], &helper_, sizeof helper_);
        }
        ::close(ready[0]);
    }
    ProfileLockHolder(const ProfileLockHolder&) = delete;
    ProfileLockHolder& operator=(const ProfileLockHolder&) = delete;
    ~ProfileLockHolder() {
        crash();
        if (helper_ > 0) ::kill(helper_, SIGKILL);  // reaped by init: it is the holder's child
    }

    // Whether the child took the lock; when it did not, the kind of error it got.
    bool held() const { return held_; }
    int refused_kind() const { return refused_kind_; }
    bool helper_alive() const { return helper_ > 0 && ::kill(helper_, 0) == 0; }

    // Ends the holder at once, with no clean-up of its own, and waits until it is gone.
    void crash() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    pid_t helper_ = 0;
    bool held_ = false;
    int refused_kind_ = 0;
};

}  // namespace orvalin::testing
