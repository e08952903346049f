#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/dispatcher.h"
#include "app/document_viewer.h"
#include "app/startup.h"
#include "shell/embedded.h"
#include "shell/host_config.h"
#include "shell/window_shell.h"

namespace orvalin::app {

namespace {

struct ConfigJob {
    std::optional<shell::HostConfig> config;
    std::string failure;
};

void* build_config(void* data) {
    auto* job = static_cast<ConfigJob*>(data);
    std::vector<std::string> hashes;
    for (auto hash : shell::embedded::script_hashes()) hashes.emplace_back(hash);
    auto built = shell::build_host_config(shell::embedded::config_json(),
                                          shell::AssetMap(shell::embedded::entries(), std::move(hashes)));
    if (built) {
        job->config = std::move(*built);
    } else {
        job->failure = built.error();
    }
    return nullptr;
}

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace

int run(int argc, char** argv) {
    shell::Builder builder;
    builder.with_file_dialog()
        .setup(setup)
        .hold_data(hold_data_folder)
        .invoke_handler(invoke_handler)
        .document_source(read_document_for_viewer);
    report_mode_failures_to_log();

    // The configuration is built on a short-lived thread with a large stack, joined at once.
    ConfigJob job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    pthread_t thread;
    if (int rc = pthread_create(&thread, &attributes, build_config, &job); rc != 0) {
        pthread_attr_destroy(&attributes);
        fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    }
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    if (!job.config) {
        std::fprintf(stderr, "failed to build the host configuration: %s\n", job.failure.c_str());
        return 101;
    }

    // A shell that cannot start (no display to open the window on, most often) is the user's
    // environment, not a fault of the program: one line saying why, and status 1.
    auto ran = builder.run(std::move(*job.config), argc, argv);
    if (!ran) {
        std::fprintf(stderr, "orvalin: %s\n", ran.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace orvalin::app
