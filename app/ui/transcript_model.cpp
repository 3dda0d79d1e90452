#include "app/ui/transcript_model.h"

namespace quorlin::ui {

TranscriptModel::TranscriptModel(QObject* parent) : QAbstractListModel(parent) {}

void TranscriptModel::prepend(TranscriptLine line)
{
    if (static_cast<int>(lines_.size()) >= capacity) {
        const int last = static_cast<int>(lines_.size()) - 1;
        beginRemoveRows({}, last, last);
        lines_.pop_back();
        endRemoveRows();
    }
    beginInsertRows({}, 0, 0);
    lines_.push_front(std::move(line));
    endInsertRows();
    emit countChanged();
}

void TranscriptModel::setDelay(quint64 id, std::chrono::milliseconds delay)
{
    for (std::size_t row = 0; row < lines_.size(); ++row) {
        if (lines_[row].id != id)
            continue;
        lines_[row].delay = delay;
        const QModelIndex changed = index(static_cast<int>(row));
        emit dataChanged(changed, changed, {DelayRole});
        return;
    }
}

int TranscriptModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TranscriptModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TranscriptLine& line = lines_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case SourceTextRole:
        return line.sourceText;
    case TranslatedTextRole:
        return line.translatedText;
    case SpeakerRole:
        return line.speaker;
    case GenderRole:
        return line.gender;
    case VoiceRole:
        return line.voice;
    case TimeRole:
        // "HH" and "mm" are two-digit 24-hour fields whatever the locale is.
        return line.createdAt.toLocalTime().toString(QStringLiteral("HH:mm"));
    case DelayRole:
        return line.delay ? static_cast<int>(line.delay->count()) : -1;
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    return {
        {SourceTextRole, "sourceText"}, {TranslatedTextRole, "translatedText"},
        {SpeakerRole, "speaker"},       {GenderRole, "gender"},
        {VoiceRole, "voice"},           {TimeRole, "time"},
        {DelayRole, "delayMs"},
    };
}

} // namespace quorlin::ui
