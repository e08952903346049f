/*
 * Fetches the master key, held in the credential store as hexadecimal text, or makes a random one
 * when there is none. The entry is opened and read first; a found text is decoded, a failed read
 * ends in an error, and creation is reached just when the store reports no entry and no database
 * exists. A new key is returned after its text has been written. The other functions convert that
 * text to and from the UTF-16 form of a credential blob and build the messages shown when a step
 * fails.
 */
#include "storage/key_store.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvalin::storage {
namespace {

// Warns that a new key would hide the existing data without deleting it, and points to an
// encrypted backup or to support. It is passed on as it stands, with no description from the
// client added.
constexpr std::string_view kKeyMissingWindows =
    "קיים קובץ מסד נתונים על הדיסק, אך מפתח ההצפנה שלו לא נמצא ב-Windows Credential Manager. לא ניתן ליצור "
    "מפתח חדש - הדבר יסתיר את הנתונים הקיימים ולא ימחק אותם. אם יש לך גיבוי מוצפן, שחזר ממנו למכשיר/פרופיל "
    "חדש. אם אין גיבוי, יש לפנות לתמיכה טכנית לפני שממשיכים - אין לפעול נוסף כדי לא לסכן את הקובץ הקיים.";

constexpr std::string_view kKeyMissingSecretService =
    "קיים קובץ מסד נתונים על הדיסק, אך מפתח ההצפנה שלו לא נמצא במאגר הסודות של המערכת (Secret Service). לא "
    "ניתן ליצור מפתח חדש - הדבר יסתיר את הנתונים הקיימים ולא ימחק אותם. אם יש לך גיבוי מוצפן, שחזר ממנו "
    "למכשיר/פרופיל חדש. אם אין גיבוי, יש לפנות לתמיכה טכנית לפני שממשיכים - אין לפעול נוסף כדי לא לסכן את "
    "הקובץ הקיים.";

// Returns -1 for anything but a hex digit; decode_stored_key tests for that before it combines
// digits.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A byte shown as the character with that code: bytes above 127 become the Latin-1 character.
std::string byte_as_character(unsigned char c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else {
        // Two-byte UTF-8, which keeps the message valid text: 0xE9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

AppError corrupt_key(std::string_view detail) {
    return AppError::key_store("מפתח ההצפנה השמור פגום (לא בפורמט תקין): " + std::string(detail));
}

}  // namespace

// The values follow the field order of KeyStoreTexts. The first three end in a colon because the
// client's description is appended to them; the empty last one means that no advice line is added.
KeyStoreTexts windows_key_store_texts() {
    return {
        "שגיאה בגישה למאגר האישורים של Windows: ",
        "שגיאה בקריאת מפתח ההצפנה ממאגר האישורים של Windows: ",
        "נוצר מפתח הצפנה חדש אך שמירתו ב-Windows Credential Manager נכשלה: ",
        std::string(kKeyMissingWindows),
        {},
    };
}

KeyStoreTexts secret_service_key_store_texts() {
    return {
        "שגיאה בגישה למאגר הסודות של המערכת (Secret Service): ",
        "שגיאה בקריאת מפתח ההצפנה ממאגר הסודות של המערכת (Secret Service): ",
        "נוצר מפתח הצפנה חדש אך שמירתו במאגר הסודות של המערכת (Secret Service) נכשלה: ",
        std::string(kKeyMissingSecretService),
        "מה אפשר לעשות: לשחרר את נעילת מחזיק המפתחות של שולחן העבודה (למשל GNOME Keyring או KWallet), או "
        "להתקין אחד אם אין (בדביאן: החבילה " + isolated_ltr("gnome-keyring") + ").",
    };
}

// The checks run in a fixed order that decides which message appears: odd length, then the first
// bad character with its position, then the total length. Empty text passes the first two and is
// refused by the third.
Result<MasterKey> decode_stored_key(std::string_view text) {
    if (text.size() % 2 != 0) return std::unexpected(corrupt_key("Odd number of digits"));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (hex_value(c) < 0) {
            return std::unexpected(
                corrupt_key("Invalid character '" + byte_as_character(c) + "' at position " + std::to_string(i)));
        }
    }
    if (text.size() != MasterKey::kSize * 2) {
        return std::unexpected(AppError::key_store("מפתח ההצפנה השמור באורך לא צפוי - לא ניתן להשתמש בו."));
    }
    std::array<std::uint8_t, MasterKey::kSize> bytes{};
    for (std::size_t i = 0; i < MasterKey::kSize; ++i) {
        // Each digit was checked above, so neither half can be -1 here. The first digit is the
        // high half: "3f" gives 0x3F.
        bytes[i] = static_cast<std::uint8_t>(hex_value(static_cast<unsigned char>(text[2 * i])) << 4 |
                                             hex_value(static_cast<unsigned char>(text[2 * i + 1])));
    }
    MasterKey key(bytes);
    // The plain array is wiped as soon as the key object has been made from it, so the bytes do
    // not linger on the stack.
    secure_wipe(bytes.data(), bytes.size());
    return key;
}

std::vector<std::uint8_t> text_to_credential_blob(std::string_view utf8) {
    std::vector<std::uint8_t> blob;
    // Two bytes of blob per byte of text is the upper bound, reached by ASCII; longer sequences
    // need less, and four bytes become four.
    blob.reserve(utf8.size() * 2);
    auto push_unit = [&blob](std::uint32_t unit) {
        blob.push_back(static_cast<std::uint8_t>(unit & 0xff));
        blob.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Stands for a byte that starts no sequence or whose sequence is cut off by the end of the
        // text; one byte is then skipped. Continuation bytes are masked without being tested, so
        // the text must be valid UTF-8 to come back unchanged.
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
            cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
            cp = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < utf8.size()) {
            cp = (c & 0x07u) << 18 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12 |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed. U+1F600 leaves 0xF600, whose upper bits
            // 0x3D and lower bits 0x200 give D83D and DE00, stored as 3D D8 00 DE.
            cp -= 0x10000;
            push_unit(0xD800 | (cp >> 10));
            push_unit(0xDC00 | (cp & 0x3FF));
        } else {
            push_unit(cp);
        }
    }
    return blob;
}

std::expected<std::string, std::string> credential_blob_to_text(std::span<const std::uint8_t> blob) {
    const std::string bad = "Data is not UTF-8 encoded";
    if (blob.size() % 2 != 0) return std::unexpected(bad);
    std::string out;
    out.reserve(blob.size() / 2);
    const std::size_t units = blob.size() / 2;
    auto unit_at = [&blob](std::size_t i) -> std::uint32_t { return blob[2 * i] | (blob[2 * i + 1] << 8); };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t cp = unit_at(i);
        // A high surrogate takes its partner along below, so a low one met here has none.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return std::unexpected(bad);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= units) return std::unexpected(bad);
            const std::uint32_t low = unit_at(i + 1);
            if (low < 0xDC00 || low > 0xDFFF) return std::unexpected(bad);
            // Reverses the split: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // step of the index skips the second unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        // Surrogates were refused or combined above, so the three-byte form cannot encode one.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Code 1312 is worded as a store that could not be reached, the others as a failure of the store.
// A code without a name here keeps its number: 5 ends in "Windows error code 5".
std::string windows_failure_description(unsigned long code) {
    constexpr unsigned long kNoSuchLogonSession = 1312;
    if (code == kNoSuchLogonSession) {
        return "Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION";
    }
    std::string text;
    switch (code) {
        case 1168: text = "Windows ERROR_NOT_FOUND"; break;
        case 2202: text = "Windows ERROR_BAD_USERNAME"; break;
        case 1004: text = "Windows ERROR_INVALID_FLAGS"; break;
        case 87: text = "Windows ERROR_INVALID_PARAMETER"; break;
        default: text = "Windows error code " + std::to_string(code); break;
    }
    return "Platform secure storage failure: " + text;
}

namespace {

// A failure of the store: the text, the store's own description, and what the user can do about it.
AppError store_failure(const KeyStoreTexts& texts, const std::string& text, const std::string& description) {
    return AppError::key_store(text + description + (texts.advice.empty() ? "" : "\n" + texts.advice));
}

}  // namespace

Result<MasterKey> get_or_create_master_key(KeyStore& store, std::string_view service, std::string_view account,
                                           bool db_exists) {
    const KeyStoreTexts& texts = store.texts();
    auto entry = store.open_entry(service, account);
    if (!entry) return std::unexpected(store_failure(texts, texts.access_failed, entry.error()));

    KeyStoreRead read = (*entry)->read();
    switch (read.status) {
        case KeyStoreRead::Status::Found:
            // A damaged text is reported as an error and not replaced by a new key, because the
            // entry may belong to existing data.
            return decode_stored_key(read.text);
        case KeyStoreRead::Status::Failed:
            return std::unexpected(store_failure(texts, texts.read_failed, read.failure));
        case KeyStoreRead::Status::NoEntry:
            break;
    }

    // No entry. Creating a key while a database exists would hide its data behind a key nobody has.
    if (db_exists) return std::unexpected(AppError::key_missing_but_database_exists(texts.key_missing));

    std::array<std::uint8_t, MasterKey::kSize> bytes{};
    if (!fill_random(bytes)) {
        return std::unexpected(
            AppError::key_store("יצירת מפתח הצפנה חדש נכשלה: מקור המספרים האקראיים של המערכת אינו זמין."));
    }
    MasterKey key(bytes);
    secure_wipe(bytes.data(), bytes.size());
    // The text form is as secret as the key, so it is wiped before the result of the write is
    // examined; success and failure both pass through the wipe.
    std::string hex = key.to_hex();
    auto written = (*entry)->write(hex);
    secure_wipe(hex);
    // The key is withheld when it could not be stored: data encrypted under it would be unreadable
    // once the program ended.
    if (!written) return std::unexpected(store_failure(texts, texts.write_failed, written.error()));
    return key;
}

Result<MasterKey> get_or_create_master_key(std::string_view service, std::string_view account, bool db_exists) {
    return get_or_create_master_key(platform_key_store(), service, account, db_exists);
}

}  // namespace orvalin::storage
