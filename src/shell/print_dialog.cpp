#include "shell/print_dialog.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace orvalin::shell {

namespace {

// One document on its way to a printer. The dialog lives as long as its job: the dialog owns the print
// backends, and a backend closed under a job it still sends breaks the job.
struct PrintRequest {
    std::string title;
    std::vector<std::uint8_t> pdf;
    std::function<void(PrintOutcome)> done;
    GtkWidget* dialog = nullptr;
    GtkPrintJob* job = nullptr;
    int fd = -1;

    ~PrintRequest() {
        if (job != nullptr) g_object_unref(job);
        if (fd >= 0) close(fd);
        if (dialog != nullptr) gtk_widget_destroy(dialog);
    }

    void fail(std::string reason) { done({PrintOutcome::Kind::Failed, std::move(reason)}); }
};

// The bytes in an anonymous file in memory, read from its start; -1 (and why) when the system gives none.
int memory_file(const std::vector<std::uint8_t>& bytes, std::string& reason) {
    const int fd = memfd_create("orvalin-print", MFD_CLOEXEC);
    if (fd < 0) {
        reason = std::string("no memory file: ") + std::strerror(errno);
        return -1;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = std::string("cannot fill the memory file: ") + std::strerror(errno);
            close(fd);
            return -1;
        }
        written += static_cast<std::size_t>(n);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        reason = std::string("cannot rewind the memory file: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// The job has gone to the printing system, or failed on its way. The job, the memory file and the dialog
// are let go from the event loop: the print system may still hold the job while it calls here.
void on_sent(GtkPrintJob*, gpointer data, const GError* error) {
    auto* request = static_cast<PrintRequest*>(data);
    if (error != nullptr) {
        request->fail(std::string("the printing system refused the job: ") + error->message);
    } else {
        request->done({PrintOutcome::Kind::Sent, {}});
    }
    g_idle_add(
        +[](gpointer finished) -> gboolean {
            delete static_cast<PrintRequest*>(finished);
            return G_SOURCE_REMOVE;
        },
        request);
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PrintRequest> request(static_cast<PrintRequest*>(data));
    g_signal_handlers_disconnect_by_data(dialog, data);
    gtk_widget_hide(GTK_WIDGET(dialog));
    GtkPrintUnixDialog* chosen = GTK_PRINT_UNIX_DIALOG(dialog);
    if (response != GTK_RESPONSE_OK) {
        request->done({PrintOutcome::Kind::Cancelled, {}});
        return;
    }
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(chosen);
    if (printer == nullptr) {
        request->fail("no printer was chosen");
        return;
    }
    if (!gtk_printer_accepts_pdf(printer)) {
        request->fail(std::string("the printer \"") + gtk_printer_get_name(printer) + "\" takes no PDF");
        return;
    }
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(chosen);
    request->job = gtk_print_job_new(request->title.c_str(), printer, settings, gtk_print_unix_dialog_get_page_setup(chosen));
    g_object_unref(settings);

    std::string reason;
    request->fd = memory_file(request->pdf, reason);
    request->pdf = {};
    if (request->fd < 0) {
        request->fail(reason);
        return;
    }
    GError* error = nullptr;
    if (!gtk_print_job_set_source_fd(request->job, request->fd, &error)) {
        request->fail(std::string("the printing system cannot read the document: ") + (error ? error->message : ""));
        if (error != nullptr) g_error_free(error);
        return;
    }
    GtkPrintJob* job = request->job;
    gtk_print_job_send(job, on_sent, request.release(), nullptr);
}

}  // namespace

void print_pdf(GtkWindow* parent, const std::string& title, std::vector<std::uint8_t> pdf,
               std::function<void(PrintOutcome)> done) {
    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent);
    // The document goes to the printer as the PDF it is: the dialog offers what the printing system
    // itself does with a PDF, and a file printer writes PDF.
    gtk_print_unix_dialog_set_manual_capabilities(GTK_PRINT_UNIX_DIALOG(dialog), GTK_PRINT_CAPABILITY_GENERATE_PDF);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    auto* request = new PrintRequest{title, std::move(pdf), std::move(done), dialog};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
    // Shown without a nested main loop: the answer comes through the response signal.
    gtk_widget_show(dialog);
}

}  // namespace orvalin::shell
