/*
 * Lets the user choose files in GTK's native dialog and hands the outcome to a callback. pick
 * returns as soon as the dialog is shown; the response signal later leads to answer, which records
 * each local path in picked_ before the callback runs, so was_picked already knows those paths by
 * then. The GtkFileDialog must outlive an open dialog, because the pending record points back to
 * it.
 */
#include "shell/file_dialog.h"

#include <gtk/gtk.h>

#include "shell/glib_string.h"

namespace orvalin::shell {

namespace fs = std::filesystem;

void GtkFileDialog::pick(std::vector<FileFilter> filters, bool multiple, Done done) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, parent_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple ? TRUE : FALSE);
    for (const auto& filter : filters) {
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, filter.name.c_str());
        for (const auto& ext : filter.extensions) {
            // Match the extension in any letter case.
            std::string pattern = "*.";
            // Each ASCII letter becomes a class of its two cases, so "pdf" gives "*.[pP][dD][fF]";
            // other characters, such as the digit in "mp3", are added as they stand.
            for (char c : ext) {
                if (g_ascii_isalpha(c)) {
                    pattern += '[';
                    pattern += g_ascii_tolower(c);
                    pattern += g_ascii_toupper(c);
                    pattern += ']';
                } else {
                    pattern += c;
                }
            }
            gtk_file_filter_add_pattern(f, pattern.c_str());
        }
        // The chooser takes over the filter's floating reference, so the filter is not released
        // here.
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), f);
    }
    // The record carries the callback to the response handler, which moves the callback out, then
    // frees the record and drops the dialog's reference.
    auto* pending = new Pending{this, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                         auto* p = static_cast<Pending*>(data);
                         p->owner->answer(d, response, std::move(p->done));
                         delete p;
                         g_object_unref(d);
                     }),
                     pending);
    // Shown without a nested main loop: the answer comes through the response signal.
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkFileDialog::answer(GtkNativeDialog* dialog, int response, Done done) {
    // Cancelling or closing the dialog gives nullopt, which is distinct from a list whose entries
    // are errors.
    if (response != GTK_RESPONSE_ACCEPT) {
        done(std::nullopt);
        return;
    }
    std::vector<PickedEntry> entries;
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item != nullptr; item = item->next) {
        GFile* file = G_FILE(item->data);
        char* path = g_file_get_path(file);
        // A file without a local path becomes an error in its own place in the list, and the other
        // files are still delivered.
        if (path == nullptr) {
            GFreeString uri(g_file_get_uri(file));
            entries.emplace_back(std::unexpected(std::string("not a local file: ") + (uri.text ? uri.text : "")));
        } else {
            fs::path chosen(path);
            // The text must be recorded before the next line moves the path away.
            picked_.insert(chosen.native());
            entries.emplace_back(std::move(chosen));
            g_free(path);
        }
    }
    g_slist_free_full(files, g_object_unref);
    done(std::move(entries));
}

}  // namespace orvalin::shell
