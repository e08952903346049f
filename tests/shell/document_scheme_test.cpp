// Which document the viewer's save and print act on: only the one the page asked about and then framed.
// Requests of any other frame (the engine's viewer fetching or framing another id) change nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/document_scheme.h"

namespace orvalin::shell {
namespace {

// Checks how document_id_of reads an id out of an address, and how ShownDocument settles on a
// document from a sequence of events. An address with another scheme, another host or no id gives
// an empty string; otherwise the id is percent-decoded and cut before the query and fragment, so
// doc%5F1?x=1#page=2 gives doc_1. In the second test, answers and navigations go into one object
// in order. The shown document changes once the page's question, a frame's navigation and the sent
// bytes have followed one another for the same readable id.
TEST(DocumentScheme, NamesTheDocumentOfAnAddressOnItsOrigin) {
    EXPECT_EQ(document_id_of("app-document://documents/doc_1"), "doc_1");
    EXPECT_EQ(document_id_of("app-document://documents/doc%5F1?x=1#page=2"), "doc_1");
    EXPECT_EQ(document_id_of("app-document://documents/"), "");
    EXPECT_EQ(document_id_of("app-document://elsewhere/doc_1"), "");
    EXPECT_EQ(document_id_of("app://localhost/doc_1"), "");
}

// One step of what the window sees: a request answered, or a frame's navigation decided.
struct Navigation {
    std::string id;
};
using Step = std::variant<DocumentAnswer, Navigation>;

// The three flags after the id tell whether the request only asks about the document, whether it
// comes from the page itself, and whether the document could be read.
DocumentAnswer page_asks(std::string id, bool readable = true) { return {std::move(id), true, true, readable}; }
DocumentAnswer sent(std::string id) { return {std::move(id), false, false, true}; }
DocumentAnswer sent_to_page(std::string id) { return {std::move(id), false, true, true}; }
DocumentAnswer unreadable(std::string id) { return {std::move(id), false, false, false}; }
DocumentAnswer other_frame_asks(std::string id) { return {std::move(id), true, false, true}; }

struct Case {
    const char* what;
    std::vector<Step> steps;
    // Empty means that no document has come to be shown by the end of the steps.
    std::optional<std::string> shown;
};

// In the row where the same document is framed again, a and then b go through all their steps. The
// later navigation to a and its bytes find no open question for a, so b stays.
TEST(ShownDocument, IsOnlyWhatThePageAskedAboutAndThenFramed) {
    const Case cases[] = {
        {"the page's viewer: a question, its frame, the bytes", {page_asks("a"), Navigation{"a"}, sent("a")}, "a"},
        {"a fetch of another document from inside the viewer",
         {page_asks("a"), Navigation{"a"}, sent("a"), sent("b")}, "a"},
        {"a frame the viewer points at another document",
         {page_asks("a"), Navigation{"a"}, sent("a"), Navigation{"b"}, sent("b")}, "a"},
        {"the same document framed again from inside the viewer (the question was answered once)",
         {page_asks("a"), Navigation{"a"}, sent("a"), page_asks("b"), Navigation{"b"}, sent("b"), Navigation{"a"},
          sent("a")},
         "b"},
        {"a request of the page that is no navigation", {page_asks("a"), sent_to_page("a")}, std::nullopt},
        {"bytes sent before any frame was navigated there", {page_asks("a"), sent("a"), Navigation{"a"}}, std::nullopt},
        {"a frame navigated to another document than the one asked about",
         {page_asks("a"), Navigation{"b"}, sent("b")}, std::nullopt},
        {"a question that does not come from the page", {other_frame_asks("b"), Navigation{"b"}, sent("b")}, std::nullopt},
        {"a document that cannot be read", {page_asks("a"), Navigation{"a"}, unreadable("a")}, std::nullopt},
        {"a later question of the page replaces the earlier one, even when it cannot be shown",
         {page_asks("a"), page_asks("b", false), Navigation{"a"}, sent("a")}, std::nullopt},
        {"the page turns to the next document",
         {page_asks("a"), Navigation{"a"}, sent("a"), page_asks("b"), Navigation{"b"}, sent("b")}, "b"},
        {"an unreadable next document leaves the last one shown",
         {page_asks("a"), Navigation{"a"}, sent("a"), page_asks("b", false), Navigation{"b"}, unreadable("b")}, "a"},
    };
    for (const auto& c : cases) {
        // A new object for each row, so no question or shown document carries over from the row
        // before.
        ShownDocument shown;
        for (const auto& step : c.steps) {
            if (const auto* answer = std::get_if<DocumentAnswer>(&step)) {
                shown.answered(*answer);
            } else {
                // Step has just two alternatives, so once get_if has returned null this get cannot
                // throw.
                shown.frame_navigating(std::get<Navigation>(step).id);
            }
        }
        // Looks only at the state after the last step.
        EXPECT_EQ(shown.shown(), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace orvalin::shell
