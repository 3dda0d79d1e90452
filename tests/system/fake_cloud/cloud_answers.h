#pragma once

// Google's HTTP services as the script says: recognize, generateContent (and
// chat-completions) for translation, interactions for speech; every request logged.

#include <cstddef>

#include "tests/support/fake_google_services.h"
#include "tests/system/fake_cloud/event_log.h"
#include "tests/system/fake_cloud/fake_cloud_script.h"

namespace quorlin::fakecloud {

class CloudAnswers {
public:
    // Installs the answers on services; script and log must outlive it.
    CloudAnswers(test::FakeGoogleServices& services, const Script& script, EventLog& log);

private:
    test::FakeResponse recognize(const test::RecordedRequest& request);
    test::FakeResponse translate(const test::RecordedRequest& request);
    test::FakeResponse synthesize(const test::RecordedRequest& request);
    test::FakeResponse unexpected(const test::RecordedRequest& request);
    bool keyAccepted(const test::RecordedRequest& request) const;

    const Script& script_;
    EventLog& log_;
    std::size_t recognized_ = 0;
    std::size_t translated_ = 0;
    std::size_t synthesized_ = 0;
};

} // namespace quorlin::fakecloud
