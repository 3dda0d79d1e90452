#pragma once

#include <chrono>
#include <deque>

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include "app/engine/transcript_line.h"

namespace quorlin::ui {

// The session's transcript: newest line first, at most `capacity` lines. The pages
// only read it; lines come from the dubbing sessions through LiveSessionState.
class TranscriptModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The transcript belongs to the live session state")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    static constexpr int capacity = 60;

    enum Role {
        SourceTextRole = Qt::UserRole + 1,
        TranslatedTextRole,
        SpeakerRole,
        GenderRole,
        // The prebuilt voice chosen for the speaker; empty for the gender's standard voice.
        VoiceRole,
        // The local time of creation as "HH:mm", 24-hour.
        TimeRole,
        // The dub's delay in milliseconds; -1 until it is known and for a line not dubbed.
        DelayRole,
    };

    explicit TranscriptModel(QObject* parent = nullptr);

    // Puts the line first; the oldest line goes when the list is full.
    void prepend(TranscriptLine line);
    // Records the dub's delay on the line with this id, when the list holds it.
    void setDelay(quint64 id, std::chrono::milliseconds delay);
    const std::deque<TranscriptLine>& lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::deque<TranscriptLine> lines_;
};

} // namespace quorlin::ui
