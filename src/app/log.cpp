/*
 * Passes each log record to one process-wide sink, which starts empty and can be swapped at run
 * time.
 */
#include "app/log.h"

namespace orvalin::app {

namespace {
// A function-local static is built at the first call, so logging works even during another file's
// static initialisation.
LogSink& sink() {
    static LogSink instance;
    return instance;
}
}  // namespace

LogSink set_log_sink(LogSink next) {
    LogSink previous = std::move(sink());
    sink() = std::move(next);
    return previous;
}

bool log_enabled() { return static_cast<bool>(sink()); }

void log(LogLevel level, std::string text) {
    if (auto& s = sink()) s(LogRecord{level, "app_lib", std::move(text)});
}

std::string format_log(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A placeholder with no value left stays as written, and surplus values are ignored: "{}
        // of {}" with only "3" gives "3 of {}".
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next != values.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace orvalin::app
