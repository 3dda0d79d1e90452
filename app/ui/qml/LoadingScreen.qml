import QtQuick
import Quorlin
import QtQuick.Controls.Basic

// Shown until start-up has ended: a centred spinner and no text.
Item {
    id: screen
    objectName: "loadingScreen"

    property bool fa: true

    BusyIndicator {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        running: true
        palette.dark: Theme.accent
        Accessible.name: qsTranslate("Quorlin", "Quorlin")
    }
}
