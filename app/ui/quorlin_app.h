#pragma once

class QQmlApplicationEngine;
class QQuickWindow;

namespace quorlin::ui {

class QuorlinAppState;

// Process-wide settings the views rely on: the application's version (read as
// Qt.application.version), the Basic controls style under our theme, English (United
// States) as the toolkit's locale, and a Persian-capable fallback for the "Segoe UI"
// font where it is missing. Call once, before the first view loads.
void prepareApplication();

// Loads the main window with `state`; the window starts hidden and follows the state's
// interface language. Returns nullptr (with the engine's warnings printed) when the
// window cannot be created.
QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, QuorlinAppState& state);

} // namespace quorlin::ui
