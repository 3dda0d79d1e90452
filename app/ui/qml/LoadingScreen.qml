import QtQuick
import Quorlin
import QtQuick.Controls.Basic

// Shown until start-up has ended: a centred spinner and no text.
Item {
    id: screen
    objectName: "loadingScreen"

    BusyIndicator {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        running: true
        palette.dark: Theme.accent
        Accessible.name: qsTranslate("Quorlin", "Quorlin")
    }
}
