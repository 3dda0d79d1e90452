/*
 * Formats the controller's usage ledger as translated texts and signals when they should be read
 * again. Nothing is cached: both texts are computed from the ledger at each read, so a single
 * changed signal serves them both.
 */
#include "app/ui/session_usage.h"

#include <cmath>

#include <QCoreApplication>
#include <QTimer>
#include <QVariantMap>

namespace quorlin::ui {

namespace {

QString dollars(double usd)
{
    return QStringLiteral("$") + QString::number(usd, 'f', 2);
}

QString minutes(double value)
{
    // Rounds to whole minutes, halves upwards: 0.4 shows as 0 and 2.5 as 3.
    return QString::number(std::llround(value));
}

} // namespace

SessionUsage::SessionUsage(AppController& app, QObject* parent) : QObject(parent), app_(app)
{
    // The prices may have changed.
    connect(&app_, &AppController::preferencesChanged, this, &SessionUsage::changed);
    connect(&app_, &AppController::usageChanged, this, [this] {
        if (changePending_)
            return;
        // The first change starts the 500 ms wait and later ones join it. The texts read the
        // ledger after the signal, so the newest counts are shown even though their own
        // notifications were dropped.
        changePending_ = true;
        QTimer::singleShot(500, this, [this] {
            changePending_ = false;
            emit changed();
        });
    });
}

QString SessionUsage::summary() const
{
    const UsageLedger& usage = app_.usage();
    return QCoreApplication::translate("Quorlin", "This session: %1 min · about %2 · today about %3")
        .arg(minutes(usage.session().audioMinutesSent()), dollars(usage.sessionCost()),
             dollars(usage.dayCost(usage.today())));
}

QVariantList SessionUsage::days() const
{
    QVariantList days;
    const UsageLedger& usage = app_.usage();
    for (auto day = usage.days().crbegin(); day != usage.days().crend(); ++day) {
        const QString text = QCoreApplication::translate("Quorlin", "%1 min · about %2")
                                 .arg(minutes(day->second.audioMinutesSent()), dollars(usage.dayCost(day->first)));
        days.append(
            QVariantMap{{QStringLiteral("day"), day->first.toString(Qt::ISODate)}, {QStringLiteral("text"), text}});
    }
    return days;
}

} // namespace quorlin::ui
