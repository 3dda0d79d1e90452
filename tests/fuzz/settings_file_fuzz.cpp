// settings.json: the preferences read from the file, written back, and read again; what
// is written reads back the same.

#include <cstddef>
#include <cstdint>

#include "app/core/app_preferences.h"
#include "app/core/local_app_store.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorlin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<nlohmann::json> stored = settingsObject(fuzz::bytes(data, size));
    if (!stored)
        return 0;
    const AppPreferences preferences = AppPreferences::fromJson(*stored);
    const QByteArray written = settingsContent(preferences.toJson());
    const std::optional<nlohmann::json> reread = settingsObject(written);
    fuzz::check(reread.has_value(), "what is written is a JSON object");
    fuzz::check(AppPreferences::fromJson(*reread) == preferences, "what is written reads back the same");
    fuzz::check(settingsContent(AppPreferences::fromJson(*reread).toJson()) == written,
                "writing again changes nothing");
    return 0;
}
