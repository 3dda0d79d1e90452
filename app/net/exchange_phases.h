#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QUrl>

class QNetworkReply;

namespace quorlin::net {

// When the phases of one exchange ended, as Qt reports them, for benchmarks that split a
// request's time. A request on a kept connection has no connecting or TLS phase.
struct ExchangePhases {
    using TimePoint = std::chrono::steady_clock::time_point;
    QUrl url;
    TimePoint issued;
    std::optional<TimePoint> connecting; // a new connection's TCP connect began
    std::optional<TimePoint> encrypted;  // its TLS handshake ended
    std::optional<TimePoint> sent;       // the request was written
    std::optional<TimePoint> firstByte;  // the status line and headers arrived
    TimePoint ended;
};

using ExchangePhaseObserver = std::function<void(const ExchangePhases&)>;

// Every exchange that ends afterwards is passed to `observer`; an empty one stops that.
// Main thread only; nothing is recorded while no observer is set.
void observeExchangePhases(ExchangePhaseObserver observer);

namespace detail {
// Follows `reply` when an observer is set; report() passes the phases on once it ended.
class PhaseRecorder {
public:
    PhaseRecorder(QNetworkReply* reply, const QUrl& url);
    void report();

private:
    std::shared_ptr<ExchangePhases> phases_;
};
} // namespace detail

} // namespace quorlin::net
