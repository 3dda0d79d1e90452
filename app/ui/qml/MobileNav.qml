import QtQuick
import Quorlin
import QtQuick.Layouts

// The navigation of narrow windows: three items spread evenly under the top bar.
Rectangle {
    id: strip
    objectName: "mobileNav"

    required property ShellState shell

    implicitHeight: 60
    color: Theme.sidebar
    Behavior on color { ColorAnimation { duration: Theme.themeAnimation } }

    Rectangle {
        height: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: Theme.border
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 6

        MobileNavItem {
            objectName: "mobileItem-live"
            iconName: "equaliser"
            text: qsTranslate("Quorlin", "Live")
            selected: strip.shell.page === ShellState.Live
            onClicked: strip.shell.go(ShellState.Live)
            // Equal shares of the strip, whatever the labels' lengths.
            Layout.preferredWidth: 1
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        MobileNavItem {
            objectName: "mobileItem-transcript"
            iconName: "captions"
            text: qsTranslate("Quorlin", "Text")
            selected: strip.shell.page === ShellState.Transcript
            onClicked: strip.shell.go(ShellState.Transcript)
            // Equal shares of the strip, whatever the labels' lengths.
            Layout.preferredWidth: 1
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        MobileNavItem {
            objectName: "mobileItem-settings"
            iconName: "sliders"
            text: qsTranslate("Quorlin", "Settings")
            selected: strip.shell.page === ShellState.Settings
            onClicked: strip.shell.go(ShellState.Settings)
            // Equal shares of the strip, whatever the labels' lengths.
            Layout.preferredWidth: 1
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
