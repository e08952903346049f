/*
 * Checks how a master key is found, created or refused, using an in-memory store whose open, read
 * and write can each be made to fail. A table of cases plants an entry, takes a snapshot of the
 * store, makes one get_or_create_master_key call and compares the key or exact error, the number
 * of writes and the entries left behind. Separate tests cover repeated calls, the wording for each
 * platform, the UTF-16 blob form of an entry and the printed form of a key. The expected texts are
 * spelled out here, so a change of wording in the storage code shows up as a failure.
 */
#include "storage/key_store.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <sstream>

#include "storage/key_store_memory.h"

namespace {

using namespace orvalin::storage;

// 64 digits, so 32 bytes. The letters are lowercase because to_hex() is compared with this text
// directly, and there must be some letters, or upper() would change nothing.
constexpr std::string_view kHex = "00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210";
// A prefix: the decoder's detail is appended to it, as with the other texts here that end in a
// colon. kBadLength and kKeyMissing are whole messages.
const std::string kCorrupt = "מפתח ההצפנה השמור פגום (לא בפורמט תקין): ";
const std::string kBadLength = "מפתח ההצפנה השמור באורך לא צפוי - לא ניתן להשתמש בו.";
const std::string kAccessFailed = "שגיאה בגישה למאגר האישורים של Windows: ";
const std::string kReadFailed = "שגיאה בקריאת מפתח ההצפנה ממאגר האישורים של Windows: ";
const std::string kWriteFailed = "נוצר מפתח הצפנה חדש אך שמירתו ב-Windows Credential Manager נכשלה: ";
const std::string kKeyMissing =
    "קיים קובץ מסד נתונים על הדיסק, אך מפתח ההצפנה שלו לא נמצא ב-Windows Credential Manager. לא ניתן ליצור מפתח "
    "חדש - הדבר יסתיר את הנתונים הקיימים ולא ימחק אותם. אם יש לך גיבוי מוצפן, שחזר ממנו למכשיר/פרופיל חדש. אם "
    "אין גיבוי, יש לפנות לתמיכה טכנית לפני שממשיכים - אין לפעול נוסף כדי לא לסכן את הקובץ הקיים.";

std::string upper(std::string_view text) {
    std::string out(text);
    // toupper is undefined for negative values, which a plain char can hold, hence the cast.
    // Digits pass through unchanged.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Decodes kHex with std::stoi instead of the storage code's own decoder, so a decoding mistake
// there cannot hide in the expected value. Each pair of digits gives one byte: "00", "11", "22"
// become 0, 17, 34.
std::vector<std::uint8_t> expected_bytes() {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < kHex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(kHex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// Every branch of the decision order against the in-memory store. "stored" is the entry's text,
// "blob" a raw credential blob (for malformed ones); neither means no entry.
struct DecisionCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest allows there.
    const char* name;
    // An empty string is not the same as no value: it plants an entry with no text, which must be
    // reported as a bad length and not treated as a first start.
    std::optional<std::string> stored;
    std::optional<std::vector<std::uint8_t>> blob;
    bool db_exists;
    // The description the store gives when that step fails; no value lets the step succeed. The
    // table fills the fields by position, so reordering them would change what its rows mean.
    std::optional<std::string> open_failure, read_failure, write_failure;
    // Expected outcome: a key equal to kHex, a newly created key, or an error.
    enum class Outcome { StoredKey, NewKey, Error } outcome;
    // Compared only when the outcome is Error; rows that expect a key leave both at their
    // defaults.
    ErrorKind kind = ErrorKind::KeyStoreError;
    std::string message = {};
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its output
// instead of a dump of the struct's bytes.
void PrintTo(const DecisionCase& c, std::ostream* out) { *out << c.name; }

class DecisionOrder : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(DecisionOrder, Table) {
    const DecisionCase& c = GetParam();
    MemoryKeyStore store;
    if (c.stored) store.put_text(kKeyService, kKeyAccount, *c.stored);
    // Puts the bytes in directly, since text encoded through put_text could not give an odd byte
    // count or a lone surrogate.
    if (c.blob) store.blobs[{std::string(kKeyService), std::string(kKeyAccount)}] = *c.blob;
    // Taken after planting and before the call, so the comparison in the Error branch sees only
    // what the call itself changed.
    const auto before = store.blobs;
    store.open_failure = c.open_failure;
    store.read_failure = c.read_failure;
    store.write_failure = c.write_failure;

    const auto result = get_or_create_master_key(store, kKeyService, kKeyAccount, c.db_exists);

    switch (c.outcome) {
        case DecisionCase::Outcome::StoredKey: {
            ASSERT_TRUE(result.has_value()) << result.error().message();
            const auto bytes = expected_bytes();
            // Compares bytes rather than text, so the uppercase row must give the same key as the
            // lowercase ones.
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), result->bytes().begin()));
            // An entry that was read must not be written back, not even to normalise its case. The
            // planting above does not count as a write.
            EXPECT_EQ(store.writes, 0);
            break;
        }
        case DecisionCase::Outcome::NewKey: {
            ASSERT_TRUE(result.has_value()) << result.error().message();
            EXPECT_EQ(store.writes, 1);
            // at() throws if nothing was stored under this service and account, which fails the
            // test.
            const auto& blob = store.blobs.at({std::string(kKeyService), std::string(kKeyAccount)});
            // 64 hex digits at two bytes per UTF-16 unit make 128 bytes.
            EXPECT_EQ(blob.size(), 128u);
            const auto text = credential_blob_to_text(blob);
            ASSERT_TRUE(text.has_value());
            // The stored text must be the key that was returned; otherwise the next start would
            // read a different key from the one already in use.
            EXPECT_EQ(*text, result->to_hex());
            for (char ch : *text) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch)) || (ch >= 'a' && ch <= 'f'));
            break;
        }
        case DecisionCase::Outcome::Error:
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind(), c.kind);
            EXPECT_EQ(result.error().message(), c.message);
            // A refused or failed call never replaces or adds an entry, except the attempted write
            // of a brand-new key whose failure is reported.
            if (!c.write_failure) {
                EXPECT_EQ(store.writes, 0);
            }
            // Holds for a failed write too: no partial entry may remain.
            EXPECT_EQ(store.blobs, before);
            break;
    }
}

std::vector<std::uint8_t> blob_of(std::string_view text) { return text_to_credential_blob(text); }

using O = DecisionCase::Outcome;
// Several rows fix which check comes first. OddLengthBeforeCharacters has 60 + 3 = 63 digits as
// well as bad characters, and the odd length is what gets reported. In NonAsciiShownAsItsCode the
// byte 0xC3 at position 2 is shown as the character U+00C3, whose UTF-8 form is C3 83. ShortKey
// and LongKey are valid hex of 31 and 33 bytes, so only the length check can refuse them.
// ReadFailureWithDatabase holds a good key, yet the read failure must still be the answer.
INSTANTIATE_TEST_SUITE_P(
    KeyStore, DecisionOrder,
    ::testing::Values(
        DecisionCase{"FirstStartCreates", {}, {}, false, {}, {}, {}, O::NewKey},
        DecisionCase{"NoEntryButDatabase", {}, {}, true, {}, {}, {}, O::Error, ErrorKind::KeyMissingButDatabaseExists,
                     kKeyMissing},
        DecisionCase{"StoredLowercase", std::string(kHex), {}, false, {}, {}, {}, O::StoredKey},
        DecisionCase{"StoredWithDatabase", std::string(kHex), {}, true, {}, {}, {}, O::StoredKey},
        DecisionCase{"StoredUppercase", upper(kHex), {}, true, {}, {}, {}, O::StoredKey},
        DecisionCase{"OddLengthBeforeCharacters", std::string(kHex.substr(0, 60)) + "zz!", {}, false, {}, {}, {},
                     O::Error, ErrorKind::KeyStoreError, kCorrupt + "Odd number of digits"},
        DecisionCase{"InvalidCharacter", std::string(kHex.substr(0, 5)) + "g" + std::string(kHex.substr(6)), {},
                     false, {}, {}, {}, O::Error, ErrorKind::KeyStoreError,
                     kCorrupt + "Invalid character 'g' at position 5"},
        DecisionCase{"NonAsciiShownAsItsCode", "ab\xc3\xa9" + std::string(kHex.substr(4)), {}, false, {}, {}, {},
                     O::Error, ErrorKind::KeyStoreError, kCorrupt + "Invalid character '\xc3\x83' at position 2"},
        DecisionCase{"ShortKey", std::string(kHex.substr(0, 62)), {}, false, {}, {}, {}, O::Error,
                     ErrorKind::KeyStoreError, kBadLength},
        DecisionCase{"LongKey", std::string(kHex) + "00", {}, false, {}, {}, {}, O::Error, ErrorKind::KeyStoreError,
                     kBadLength},
        DecisionCase{"EmptyText", std::string(), {}, false, {}, {}, {}, O::Error, ErrorKind::KeyStoreError,
                     kBadLength},
        DecisionCase{"BlobOfOddLength",
                     {},
                     [] {
                         auto b = blob_of(kHex);
                         // Leaves 127 bytes, which cannot be split into two-byte units, so the
                         // failure is a read error and not a corrupt key.
                         b.pop_back();
                         return b;
                     }(),
                     false, {}, {}, {}, O::Error, ErrorKind::KeyStoreError, kReadFailed + "Data is not UTF-8 encoded"},
        DecisionCase{"BlobWithLoneSurrogate", {}, std::vector<std::uint8_t>{0x00, 0xD8, 0x41, 0x00}, false, {}, {}, {},
                     O::Error, ErrorKind::KeyStoreError, kReadFailed + "Data is not UTF-8 encoded"},
        DecisionCase{"LockedStoreIsNotNoEntry", {}, {}, false, {}, "Couldn't access platform secure storage: locked",
                     {}, O::Error, ErrorKind::KeyStoreError,
                     kReadFailed + "Couldn't access platform secure storage: locked"},
        DecisionCase{"ReadFailureWithDatabase", std::string(kHex), {}, true, {}, "Platform secure storage failure: x",
                     {}, O::Error, ErrorKind::KeyStoreError, kReadFailed + "Platform secure storage failure: x"},
        DecisionCase{"OpenFailure", {}, {}, false, "Platform secure storage failure: Windows ERROR_INVALID_PARAMETER",
                     {}, {}, O::Error, ErrorKind::KeyStoreError,
                     kAccessFailed + "Platform secure storage failure: Windows ERROR_INVALID_PARAMETER"},
        DecisionCase{"WriteFailureReturnsNoKey", {}, {}, false, {}, {}, "Platform secure storage failure: Windows error code 5",
                     O::Error, ErrorKind::KeyStoreError,
                     kWriteFailed + "Platform secure storage failure: Windows error code 5"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(KeyStore, SecondCallReturnsTheSameKeyWithoutWriting) {
    MemoryKeyStore store;
    const auto first = get_or_create_master_key(store, kKeyService, kKeyAccount, false);
    ASSERT_TRUE(first.has_value());
    // The second call of a start (the vault's) sees the database that the first call's open made.
    const auto second = get_or_create_master_key(store, kKeyService, kKeyAccount, true);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(store.writes, 1);
    // Another account is another entry.
    EXPECT_FALSE(get_or_create_master_key(store, kKeyService, "other", true).has_value());
}

TEST(KeyStore, NewKeysAreRandom) {
    // Two stores are needed, because a second call on the same store would return the key already
    // saved there.
    MemoryKeyStore a, b;
    const auto ka = get_or_create_master_key(a, kKeyService, kKeyAccount, false);
    const auto kb = get_or_create_master_key(b, kKeyService, kKeyAccount, false);
    ASSERT_TRUE(ka && kb);
    EXPECT_FALSE(*ka == *kb);
}

TEST(KeyStore, PlatformTextsNameTheirStore) {
    const auto linux_texts = secret_service_key_store_texts();
    // The advice text is checked separately, in the test of Secret Service failures.
    for (const std::string* text : {&linux_texts.access_failed, &linux_texts.read_failed, &linux_texts.write_failed,
                                    &linux_texts.key_missing}) {
        EXPECT_EQ(text->find("Windows"), std::string::npos) << *text;
        EXPECT_NE(text->find("Secret Service"), std::string::npos) << *text;
    }
    const auto windows_texts = windows_key_store_texts();
    EXPECT_EQ(windows_texts.key_missing, kKeyMissing);
}

// A Secret Service that cannot be reached, is locked or refuses the write: the message says what the user
// can do (unlock or install a keyring) after the store's own description. The Windows texts stay as they are.
TEST(KeyStore, SecretServiceFailuresSayWhatTheUserCanDo) {
    const auto texts = secret_service_key_store_texts();
    struct Case {
        std::optional<std::string> open, read, write;
        std::string expected;
    };
    // One failing step per row. The write row gets as far as writing because the store opens,
    // reads without error and holds no entry.
    const Case cases[] = {
        {"no store", {}, {}, texts.access_failed + "no store"},
        {{}, "Couldn't access platform secure storage: locked", {}, texts.read_failed + "Couldn't access platform secure storage: locked"},
        {{}, {}, "prompt dismissed", texts.write_failed + "prompt dismissed"},
    };
    for (const auto& c : cases) {
        // The store carries the platform's texts, so the Linux messages can be tested on any
        // system. A store built without texts uses the Windows ones, as the last check here relies
        // on.
        MemoryKeyStore store(texts);
        store.open_failure = c.open;
        store.read_failure = c.read;
        store.write_failure = c.write;
        const auto key = get_or_create_master_key(store, kKeyService, kKeyAccount, false);
        ASSERT_FALSE(key.has_value());
        EXPECT_EQ(key.error().kind(), ErrorKind::KeyStoreError);
        // The advice goes on a line of its own after the store's description, and the whole
        // message must match.
        EXPECT_EQ(key.error().message(), c.expected + "\n" + texts.advice);
        EXPECT_NE(texts.advice.find("gnome-keyring"), std::string::npos);
    }
    MemoryKeyStore windows;
    windows.read_failure = "x";
    EXPECT_EQ(get_or_create_master_key(windows, kKeyService, kKeyAccount, false).error().message(), kReadFailed + "x");
}

TEST(CredentialBlob, RoundTripsAndUsesUtf16LittleEndian) {
    const auto blob = text_to_credential_blob("aB");
    // The low byte comes first: 'a' is 61 00 and 'B' is 42 00.
    EXPECT_EQ(blob, (std::vector<std::uint8_t>{'a', 0, 'B', 0}));
    // The second text holds U+1F511, which lies outside the 16-bit range and needs the surrogate
    // pair D83D DD11, so both directions must handle pairs. The empty text must come back as an
    // empty string, not as a failure.
    for (std::string text : {std::string("מפתח"), std::string("x\xf0\x9f\x94\x91y"), std::string()}) {
        const auto back = credential_blob_to_text(text_to_credential_blob(text));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, text);
    }
}

TEST(CredentialBlob, WindowsFailureDescriptions) {
    // Code 1312 is described as no access to the store, unlike the other named codes, and a code
    // without a name, such as 5, is given by its number.
    const std::pair<unsigned long, const char*> cases[] = {
        {1168, "Platform secure storage failure: Windows ERROR_NOT_FOUND"},
        {2202, "Platform secure storage failure: Windows ERROR_BAD_USERNAME"},
        {1004, "Platform secure storage failure: Windows ERROR_INVALID_FLAGS"},
        {87, "Platform secure storage failure: Windows ERROR_INVALID_PARAMETER"},
        {1312, "Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION"},
        {5, "Platform secure storage failure: Windows error code 5"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(windows_failure_description(code), text);
}

TEST(MasterKeyType, HexFormAndHiddenPrintedForm) {
    const auto key = decode_stored_key(kHex);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->to_hex(), kHex);
    // GoogleTest prints the operands of a failed comparison, such as the two keys compared in
    // SecondCallReturnsTheSameKeyWithoutWriting, so the printed form must not reveal the key's
    // bytes.
    EXPECT_EQ(::testing::PrintToString(*key), "MasterKey(<hidden>)");
}

}  // namespace
