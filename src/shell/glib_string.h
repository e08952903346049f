// A string that GLib allocated, freed when it goes out of scope.
#pragma once

#include <glib.h>

namespace orvalin::shell {

struct GFreeString {
    char* text;
    explicit GFreeString(char* t) : text(t) {}
    ~GFreeString() { g_free(text); }
    GFreeString(const GFreeString&) = delete;
    GFreeString& operator=(const GFreeString&) = delete;
};

}  // namespace orvalin::shell
