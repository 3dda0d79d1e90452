/*
 * Times the phases of network requests for one program-wide observer. A PhaseRecorder connects to
 * a reply's signals when created, and report() adds the end time and passes the result on. The
 * observer must be set at both moments.
 */
#include "app/net/exchange_phases.h"

#include <memory>
#include <utility>

#include <QNetworkReply>

namespace quorlin::net {

namespace {

ExchangePhaseObserver& currentObserver()
{
    static ExchangePhaseObserver observer;
    return observer;
}

} // namespace

void observeExchangePhases(ExchangePhaseObserver observer)
{
    currentObserver() = std::move(observer);
}

namespace detail {

PhaseRecorder::PhaseRecorder(QNetworkReply* reply, const QUrl& url)
{
    if (!currentObserver())
        return;
    phases_ = std::make_shared<ExchangePhases>();
    phases_->url = url;
    phases_->issued = std::chrono::steady_clock::now();
    // Handlers share ownership of the record, so it survives the recorder. Each keeps only the
    // first time, since signals such as metaDataChanged can come more than once.
    const auto mark = [phases = phases_](std::optional<ExchangePhases::TimePoint> ExchangePhases::*phase) {
        return [phases, phase] {
            if (!((*phases).*phase))
                (*phases).*phase = std::chrono::steady_clock::now();
        };
    };
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, mark(&ExchangePhases::connecting));
    QObject::connect(reply, &QNetworkReply::encrypted, reply, mark(&ExchangePhases::encrypted));
    QObject::connect(reply, &QNetworkReply::requestSent, reply, mark(&ExchangePhases::sent));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, mark(&ExchangePhases::firstByte));
}

void PhaseRecorder::report()
{
    if (!phases_ || !currentObserver())
        return;
    phases_->ended = std::chrono::steady_clock::now();
    currentObserver()(*phases_);
}

} // namespace detail

} // namespace quorlin::net
