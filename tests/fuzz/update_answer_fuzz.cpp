// Update service answers: the result, the version comparison and the change notes as
// shown.

#include <cstddef>
#include <cstdint>

#include "app/update/update_checker.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorlin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    const UpdateCheckResult result = UpdateChecker::interpretResponse(200, body);
    fuzz::check(!result.message.isEmpty(), "every answer gives a message");
    fuzz::check(!result.updateAvailable || !result.version.isEmpty(), "an update names its version");
    UpdateChecker::plainChangelog(result.changelog);

    // The comparison is an order: antisymmetric, and every version equals itself.
    const QString text = QString::fromUtf8(body);
    const int forward = UpdateChecker::compareVersions(text, result.version);
    fuzz::check(forward == -UpdateChecker::compareVersions(result.version, text), "comparison is antisymmetric");
    fuzz::check(UpdateChecker::compareVersions(text, text) == 0, "a version equals itself");

    fuzz::check(UpdateChecker::interpretResponse(503, body).message.size() > 0, "an error status gives a message");
    return 0;
}
