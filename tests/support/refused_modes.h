// A data folder on a file system that keeps no Unix modes of its own (vfat, exFAT) or on a server that
// will not change them (NFS with root squashed): every mode the storage sets is refused with one error
// while the object lives. Tests run as root, where the system's own calls never refuse.
#pragma once

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "storage/private_files.h"

namespace orvalin::testing {

class RefusedModes {
public:
    explicit RefusedModes(int error)
        : previous_(storage::use_mode_setter([this, error](const std::filesystem::path&, int, mode_t) {
              ++asked_;
              return std::error_code(error, std::generic_category());
          })) {}
    RefusedModes(const RefusedModes&) = delete;
    RefusedModes& operator=(const RefusedModes&) = delete;
    ~RefusedModes() { storage::use_mode_setter(std::move(previous_)); }

    // How many modes the storage asked for so far.
    int asked() const { return asked_; }

private:
    int asked_ = 0;
    storage::ModeSetter previous_;
};

// The refusals the storage reports while the object lives, each with its entry.
class ModeReports {
public:
    struct Refusal {
        std::filesystem::path path;
        std::error_code error;
    };

    ModeReports()
        : previous_(storage::report_mode_failures_to([this](const std::filesystem::path& path, std::error_code error) {
              refusals.push_back({path, error});
          })) {}
    ModeReports(const ModeReports&) = delete;
    ModeReports& operator=(const ModeReports&) = delete;
    ~ModeReports() { storage::report_mode_failures_to(std::move(previous_)); }

    bool reported(const std::filesystem::path& path) const {
        for (const auto& refusal : refusals) {
            if (refusal.path == path) return true;
        }
        return false;
    }

    std::vector<Refusal> refusals;

private:
    storage::ModeFailureReport previous_;
};

}  // namespace orvalin::testing
