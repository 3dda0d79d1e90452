#include "app/core/clock.h"

#include <QTimer>

namespace quorlin {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(bool singleShot, std::function<void()> onTimeout)
    {
        timer_.setSingleShot(singleShot);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [callback = std::move(onTimeout)] { callback(); });
    }
    void start(std::chrono::milliseconds interval) override { timer_.start(interval); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

std::chrono::milliseconds SystemClock::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

QDateTime SystemClock::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<Timer> SystemClock::createTimer(bool singleShot, std::function<void()> onTimeout)
{
    return std::make_unique<QtTimer>(singleShot, std::move(onTimeout));
}

} // namespace quorlin
