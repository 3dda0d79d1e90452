#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"
#include "channel/qt/method_channel.h"

namespace quorlin::ui {

// The "Listen to" choice of the live page and the settings: everything the computer
// plays, or one program from those that play sound now. The choice is stored by the
// program's identity as the host gives it, with its name for the status line. Main
// thread only.
class ListenToChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the session state")

    // The id of the chosen program; "" for everything.
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
    // The entries to choose from, each {id, name, icon}: everything first, then the programs
    // playing now as the last refresh found them, then the chosen one when it plays nothing.
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    // The place of the chosen entry in items.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY itemsChanged)
    // The host said this system cannot capture one program: only everything is offered.
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY itemsChanged)

public:
    ListenToChoice(AppController& app, channel::Messenger& messenger, QObject* parent = nullptr);

    QString current() const { return app_.preferences().listenTo; }
    QVariantList items() const;
    int currentIndex() const;
    bool unavailable() const { return unavailable_; }

    // Asks the host which programs play sound now; the list follows when it answers.
    Q_INVOKABLE void refresh();
    // Stores the choice: "" for everything, else a program's id and its name.
    Q_INVOKABLE void choose(const QString& id, const QString& name);

    struct Program {
        QString id;
        QString name;
        QString icon;
    };

signals:
    void currentChanged();
    void itemsChanged();

private:
    static QCoro::Task<> askHost(QPointer<ListenToChoice> choice, channel::MethodChannel platform);
    static QCoro::Task<> store(QPointer<ListenToChoice> choice, AppPreferences record);

    AppController& app_;
    channel::MethodChannel platform_;
    std::vector<Program> playing_;
    bool unavailable_ = false;
};

} // namespace quorlin::ui
