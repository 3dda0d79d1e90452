#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"

namespace quorlin::ui {

class LiveSessionState;

// The live page's controls: its two switches, the two volumes and the languages it
// names. Each change is stored through the controller; a volume also reaches a running
// session. Part of the session's state. Main thread only.
class LiveControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the session's state")

    // They follow every change of the record.
    Q_PROPERTY(QString sourceLanguageLabel READ sourceLanguageLabel NOTIFY preferencesChanged)
    Q_PROPERTY(QString targetLanguageLabel READ targetLanguageLabel NOTIFY preferencesChanged)
    Q_PROPERTY(bool subtitlesEnabled READ subtitlesEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool dubbingEnabled READ dubbingEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(double originalVolume READ originalVolume NOTIFY preferencesChanged)
    Q_PROPERTY(double dubbedVolume READ dubbedVolume NOTIFY preferencesChanged)

public:
    LiveControls(AppController& app, LiveSessionState& session);

    QString sourceLanguageLabel() const;
    QString targetLanguageLabel() const;
    bool subtitlesEnabled() const { return app_.preferences().subtitlesEnabled; }
    bool dubbingEnabled() const { return app_.preferences().dubbingEnabled; }
    double originalVolume() const { return app_.preferences().originalVolume; }
    double dubbedVolume() const { return app_.preferences().dubbedVolume; }

    // Stores the volume and, once stored, sends both volumes to a present engine.
    Q_INVOKABLE void changeOriginalVolume(double value) { changeVolumes(value, std::nullopt); }
    Q_INVOKABLE void changeDubbedVolume(double value) { changeVolumes(std::nullopt, value); }
    // The two switches: store the record with the new value.
    Q_INVOKABLE void setDubbingEnabled(bool enabled);
    Q_INVOKABLE void setSubtitlesEnabled(bool enabled);

signals:
    void preferencesChanged();

private:
    static QCoro::Task<> storeVolumes(QPointer<LiveControls> controls, std::optional<double> original,
                                      std::optional<double> dubbed);
    static QCoro::Task<> storeRecord(QPointer<LiveControls> controls, AppPreferences record);

    void changeVolumes(std::optional<double> original, std::optional<double> dubbed);
    // Stores the record with the switch changed, unless it already has that value.
    void storeSwitch(bool AppPreferences::*field, bool enabled);
    // False once the session's state has ended.
    static bool shown(const QPointer<LiveControls>& controls);

    AppController& app_;
    LiveSessionState& session_;
};

} // namespace quorlin::ui
