// A POSIX file descriptor that closes itself, and the errno of the last failed call as an error code.
#pragma once

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace orvalin::storage {

inline std::error_code last_error() { return {errno, std::generic_category()}; }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports a failure of the close itself (a deferred write error can surface here).
    std::error_code close() {
        const int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0) return last_error();
        return {};
    }

private:
    int fd_;
};

}  // namespace orvalin::storage
