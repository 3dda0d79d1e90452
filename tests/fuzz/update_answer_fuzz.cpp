// Update service answers: the result or the failure, the version comparison and the
// change notes as shown.

#include <cstddef>
#include <cstdint>

#include "app/core/exception.h"
#include "app/update/update_wire.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorlin;

namespace {

// The answer's result; a failure (quorlin::Exception, nothing else) as the result showing
// its message.
UpdateCheckResult read(int status, const QByteArray& body)
{
    try {
        return readUpdateAnswer(status, body);
    } catch (const Exception& failure) {
        return updateMessage(failure.message());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    const UpdateCheckResult result = read(200, body);
    fuzz::check(!result.message.isEmpty(), "every answer gives a message");
    fuzz::check(!result.updateAvailable || !result.version.isEmpty(), "an update names its version");
    plainChangelog(result.changelog);

    // The comparison is an order: antisymmetric, and every version equals itself.
    const QString text = QString::fromUtf8(body);
    const int forward = compareVersionTexts(text, result.version);
    fuzz::check(forward == -compareVersionTexts(result.version, text), "comparison is antisymmetric");
    fuzz::check(compareVersionTexts(text, text) == 0, "a version equals itself");

    fuzz::check(read(503, body).message.size() > 0, "an error status gives a message");
    return 0;
}
