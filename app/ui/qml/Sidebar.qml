import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The navigation of wide windows: brand, the two sections with their entries, version.
Rectangle {
    id: sidebar
    objectName: "sidebar"

    required property ShellState shell

    color: Theme.sidebar
    Behavior on color { ColorAnimation { duration: Theme.themeAnimation } }

    // The edge toward the content.
    Rectangle {
        width: 1
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        color: Theme.border
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 4

        RowLayout {
            objectName: "brandRow"
            spacing: 12
            Layout.bottomMargin: 22

            BrandMark {
                size: 40
            }

            ColumnLayout {
                spacing: 0
                Label {
                    text: sidebar.shell.programName
                    color: Theme.text
                    font.pixelSize: Theme.brandSize
                    font.bold: true
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                }
                Label {
                    text: "AI VOICE STUDIO"
                    color: Theme.mutedText
                    font.pixelSize: Theme.microSize
                    font.letterSpacing: 1.4
                    font.capitalization: Font.SmallCaps
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }

        Label {
            objectName: "workspaceSection"
            text: qsTranslate("Quorlin", "WORKSPACE")
            color: Theme.mutedText
            font.pixelSize: Theme.tinySize
            font.letterSpacing: 1
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.bottomMargin: 4
            horizontalAlignment: Text.AlignLeft
        }

        NavItem {
            objectName: "sidebarItem-live"
            iconName: "equaliser"
            text: qsTranslate("Quorlin", "Live dubbing")
            selected: sidebar.shell.page === ShellState.Live
            onClicked: sidebar.shell.go(ShellState.Live)
            Layout.fillWidth: true
        }

        NavItem {
            objectName: "sidebarItem-transcript"
            iconName: "captions"
            text: qsTranslate("Quorlin", "Transcript")
            selected: sidebar.shell.page === ShellState.Transcript
            onClicked: sidebar.shell.go(ShellState.Transcript)
            Layout.fillWidth: true
        }

        Label {
            objectName: "accountSection"
            text: qsTranslate("Quorlin", "ACCOUNT")
            color: Theme.mutedText
            font.pixelSize: Theme.tinySize
            font.letterSpacing: 1
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.topMargin: 18
            Layout.bottomMargin: 4
            horizontalAlignment: Text.AlignLeft
        }

        NavItem {
            objectName: "sidebarItem-settings"
            iconName: "sliders"
            text: qsTranslate("Quorlin", "Settings")
            selected: sidebar.shell.page === ShellState.Settings
            onClicked: sidebar.shell.go(ShellState.Settings)
            Layout.fillWidth: true
        }

        Item {
            Layout.fillHeight: true
        }

        Label {
            objectName: "versionLabel"
            text: "Version " + Qt.application.version
            color: Theme.mutedText
            font.pixelSize: Theme.smallSize
            Layout.fillWidth: true
            Layout.leftMargin: 10
            horizontalAlignment: Text.AlignLeft
        }
    }
}
