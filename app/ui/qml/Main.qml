import QtQuick
import Quorlin
import QtQuick.Controls.Basic

// The main window. It starts hidden: the program shows it once it is ready.
ApplicationWindow {
    id: window
    objectName: "mainWindow"

    required property QuorlinAppState appState

    visible: false
    width: 1280
    height: 720
    minimumWidth: 360
    minimumHeight: 420
    title: window.appState.windowTitle
    color: Theme.background
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize
    palette.window: Theme.background
    palette.windowText: Theme.text
    palette.text: Theme.text
    palette.buttonText: Theme.text
    palette.toolTipBase: Theme.surfaceRaised
    palette.toolTipText: Theme.text
    palette.dark: Theme.accent

    Behavior on color { ColorAnimation { duration: Theme.themeAnimation } }

    QuorlinApp {
        anchors.fill: parent
        appState: window.appState
    }

    CaptionOverlay {
        overlay: window.appState.overlay
    }
}
