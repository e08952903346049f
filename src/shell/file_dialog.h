// The system's file-open dialog over GTK, shown without a nested main loop, and the stand-in of a
// window built without the dialog.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shell/platform.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkNativeDialog GtkNativeDialog;

namespace orvalin::shell {

class GtkFileDialog final : public FileDialog {
public:
    void set_parent(GtkWindow* parent) { parent_ = parent; }

    void pick(std::vector<FileFilter> filters, bool multiple, Done done) override;

    // The very text the dialog returned, not a normalised form of it: "<picked folder>/<link>/../x.pdf"
    // normalises to a picked path but opens a file elsewhere.
    bool was_picked(const std::filesystem::path& path) const override { return picked_.contains(path.native()); }

private:
    struct Pending {
        GtkFileDialog* owner;
        Done done;
    };

    void answer(GtkNativeDialog* dialog, int response, Done done);

    GtkWindow* parent_ = nullptr;
    std::set<std::string> picked_;
};

class NoFileDialog final : public FileDialog {
public:
    void pick(std::vector<FileFilter>, bool, Done done) override { done(std::nullopt); }
    bool was_picked(const std::filesystem::path&) const override { return false; }
};

}  // namespace orvalin::shell
