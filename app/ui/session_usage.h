#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"

namespace quorlin::ui {

// What the sessions cost, as the pages show it: the current (or last) session and today
// on the live page, each day with usage on the transcript page. Counts change with every
// chunk streamed, so the pages hear of them twice a second at most. Part of the session's
// state. Main thread only.
class SessionUsage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the session's state")

    // The estimate of what the current (or last) session and today cost.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // Each day with usage, newest first: {day, text}.
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)

public:
    SessionUsage(AppController& app, QObject* parent = nullptr);

    QString summary() const;
    QVariantList days() const;
    // Tells the pages at once (a new session's counts start from nothing).
    void refresh() { emit changed(); }

signals:
    void changed();

private:
    AppController& app_;
    bool changePending_ = false;
};

} // namespace quorlin::ui
