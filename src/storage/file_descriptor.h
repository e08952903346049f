// A POSIX file descriptor that closes itself, the errno of the last failed call as an error code, an
// open that is not cut short by a signal, and the read of a descriptor's content.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace orvalin::storage {

inline std::error_code last_error() { return {errno, std::generic_category()}; }

// open(2), always close-on-exec (no program the process starts inherits the descriptor), tried again
// when a signal interrupts it. -1 with errno set on failure.
inline int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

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

// Reads from the descriptor until the end of the file, or until `limit` bytes are read. The buffer
// starts at one byte more than `expected_size`, so that the end of a file of that size is seen
// without growing it; a file that turns out longer is read on.
inline std::expected<std::vector<std::uint8_t>, std::error_code> read_at_most(int fd, std::size_t expected_size,
                                                                              std::size_t limit) {
    std::vector<std::uint8_t> bytes(std::min(expected_size + 1, limit));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() >= limit) break;
            bytes.resize(std::min(limit, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace orvalin::storage
