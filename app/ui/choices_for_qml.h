#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_preferences.h"

// The choices' enums (app/core keeps free of QtQml) under the name QML knows them by:
// Choices.Provider.Google, Choices.GoogleMode.AiStudio, ...
namespace quorlin::ui::choices_for_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(quorlin::choices)
QML_NAMED_ELEMENT(Choices)
} // namespace quorlin::ui::choices_for_qml
