// Diagnostics of the start-up steps. The program installs no sink, so by default a record reaches
// nobody; tests install one to see what start-up reported.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvalin::app {

enum class LogLevel { Error, Warning, Info };

struct LogRecord {
    LogLevel level;
    std::string target;
    std::string text;
};

using LogSink = std::function<void(const LogRecord&)>;

// Installs a sink (or removes it with an empty function). Returns the previous one.
LogSink set_log_sink(LogSink sink);
bool log_enabled();
void log(LogLevel level, std::string text);

// "{}" placeholders filled in order.
std::string format_log(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace orvalin::app
