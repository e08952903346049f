/*
 * Decides in one forward pass whether a text is a single JSON value, building no tree and copying
 * none of the text. A cursor shared by the helpers of the class moves over the bytes; a helper
 * that succeeds leaves it just past what it accepted, and after a failure its position no longer
 * matters because the whole check ends. The main loop handles nesting and separators and passes
 * strings, words and numbers to the helpers. Numbers are converted to a double just when they
 * could overflow one.
 */
#include "storage/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvalin::storage {
namespace {

// Holds bare pointers into the text, which must outlive it. The run moves the cursor, so one
// object checks one text once.
class Checker {
public:
    explicit Checker(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool run() {
        // Containers open on a stack of their own: no recursion however deep the text nests.
        std::vector<char> open;
        skip_space();
        // The outer loop reads a value, the inner one what may follow it. For `[1,{"a":2}]`: '['
        // is pushed, 1 is read, the comma breaks back out, '{' is pushed and its name taken, 2 is
        // read, then '}' and ']' each pop one level and the empty stack meets the end of the text.
        for (;;) {
            // A value is expected here.
            if (p_ == end_) return false;
            const char c = *p_;
            if (c == '{' || c == '[') {
                ++p_;
                skip_space();
                // An empty container is closed on the spot and never pushed. This is the one place
                // where a closing bracket may stand instead of a value, so `[1,]` fails when the
                // outer loop finds ']' and tries it as a number.
                if (p_ != end_ && *p_ == (c == '{' ? '}' : ']')) {
                    ++p_;
                } else {
                    open.push_back(c);
                    if (c == '{' && !member_name()) return false;
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // After a value: a separator, the end of containers, or the end of the text.
            for (;;) {
                skip_space();
                // With nothing open the outermost value is complete, and anything but the end of
                // the text refuses it, as in `1 2`.
                if (open.empty()) return p_ == end_;
                if (p_ == end_) return false;
                const char kind = open.back();
                if (*p_ == ',') {
                    ++p_;
                    skip_space();
                    // A comma in an object needs another name behind it, so `{"a":1,}` is refused
                    // here.
                    if (kind == '{' && !member_name()) return false;
                    break;
                }
                if (*p_ != (kind == '{' ? '}' : ']')) return false;
                ++p_;
                open.pop_back();
            }
        }
    }

private:
    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // A member's name and its colon; the value follows.
    bool member_name() {
        if (p_ == end_ || *p_ != '"' || !string()) return false;
        skip_space();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        skip_space();
        return true;
    }

    // Needs a byte under the cursor; run has checked that. A byte that starts no string or word
    // goes to number(), which refuses it unless it is '-' or a digit.
    bool scalar() {
        switch (*p_) {
            case '"': return string();
            case 't': return word("true");
            case 'f': return word("false");
            case 'n': return word("null");
            default: return number();
        }
    }

    bool word(std::string_view w) {
        // The length is compared first, so that the view cannot reach past the end of the text.
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u"; -1 when they are not.
    int code_unit() {
        if (end_ - p_ < 4) return -1;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex(p_[i]);
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        p_ += 4;
        return value;
    }

    bool string() {
        ++p_;  // the opening quote
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++p_ == end_) return false;
                const char e = *p_++;
                if (e == 'u') {
                    const int unit = code_unit();
                    if (unit < 0) return false;
                    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        const int low = code_unit();
                        // The -1 of a malformed escape is below 0xDC00 too, so this one test also
                        // covers it.
                        if (low < 0xDC00 || low > 0xDFFF) return false;
                    }
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
                           e != 't') {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                ++p_;
                continue;
            }
            if (!utf8_sequence(c)) return false;
        }
        return false;
    }

    // One multi-byte UTF-8 sequence: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool utf8_sequence(unsigned char lead) {
        int length = 0;
        // The bounds apply to the second byte alone; later bytes may be anything from 0x80 to
        // 0xBF. E0 80 fails because 0x80 is below 0xA0 (overlong), ED A0 because it would encode a
        // surrogate, F4 90 because it would pass U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end_ - p_ < length) return false;
        const auto second = static_cast<unsigned char>(p_[1]);
        if (second < low || second > high) return false;
        for (int i = 2; i < length; ++i) {
            const auto next = static_cast<unsigned char>(p_[i]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        p_ += length;
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    bool number() {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        // A leading zero stands alone: for `01` the cursor stops at the 1, which run then refuses
        // as no separator.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        bool exponent = false;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            exponent = true;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        // The reader refuses a number too large for a double: only a long one or one with an
        // exponent can be.
        if (exponent || p_ - start > 300) return !overflows(start, p_);
        return true;
    }

    // Read without regard to the locale. Out of range is an overflow when the number is large
    // (its decimal exponent positive) and an underflow to zero, which the reader takes, when small.
    static bool overflows(const char* start, const char* stop) {
        double value = 0;
        const auto result = std::from_chars(start, stop, value);
        // from_chars gives the same error for too large and too small, so the digits must be
        // examined to tell them apart.
        if (result.ec != std::errc::result_out_of_range) return !std::isfinite(value);
        // The decimal exponent of the first significant digit, saturated far beyond any double.
        const char* q = start;
        if (*q == '-') ++q;
        // Position of the first significant digit relative to the decimal point: 3 for 123, -2 for
        // 0.00123. Adding the written exponent gives the sign that decides: `12e400` yields 402,
        // an overflow; `0.001e-400` yields -402, an underflow.
        long magnitude = 0;
        bool significant = false;
        for (; q != stop && digit(*q); ++q) {
            significant = significant || *q != '0';
            if (significant) ++magnitude;
        }
        if (q != stop && *q == '.') {
            for (++q; q != stop && digit(*q); ++q) {
                if (significant) continue;
                if (*q != '0') {
                    significant = true;
                } else {
                    --magnitude;
                }
            }
        }
        // All digits are zero, so the value is zero whatever the exponent says.
        if (!significant) return false;
        long exponent = 0;
        bool negative = false;
        if (q != stop && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q != stop && (*q == '+' || *q == '-')) negative = *q++ == '-';
            for (; q != stop && digit(*q); ++q) {
                // Stops growing at seven digits, which keeps a long exponent from overflowing the
                // integer.
                if (exponent < 1'000'000) exponent = exponent * 10 + (*q - '0');
            }
        }
        return magnitude + (negative ? -exponent : exponent) > 0;
    }

    const char* p_;
    const char* end_;
};

}  // namespace

// Empty or blank text is refused. Running out of memory also answers false, since an exception
// leaving a noexcept function would end the program.
bool is_json_text(std::string_view text) noexcept {
    try {
        return Checker(text).run();
    } catch (...) {
        return false;  // only an allocation can fail
    }
}

}  // namespace orvalin::storage
