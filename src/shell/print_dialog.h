// The system's print dialog for a stored PDF. The user picks a printer and its settings; the document's
// own bytes then go to the printing system as they are (it takes PDF), from memory, never through a
// file on disk. Shown without a nested main loop: the outcome comes through `done`, on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace orvalin::shell {

struct PrintOutcome {
    enum class Kind { Sent, Cancelled, Failed };
    Kind kind;
    std::string reason;  // Failed only: what went wrong, for the log
};

void print_pdf(GtkWindow* parent, const std::string& title, std::vector<std::uint8_t> pdf,
               std::function<void(PrintOutcome)> done);

}  // namespace orvalin::shell
