import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The navigation of wide windows: brand, the two sections with their entries, version.
Rectangle {
    id: sidebar
    objectName: "sidebar"

    required property HomeShellState shell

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
                    font.pixelSize: 18
                    font.bold: true
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                }
                Label {
                    text: "AI VOICE STUDIO"
                    color: Theme.mutedText
                    font.pixelSize: 10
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
            font.pixelSize: 11
            font.letterSpacing: 1
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.bottomMargin: 4
            horizontalAlignment: Text.AlignLeft
        }

        NavItem {
            objectName: "sidebarItem-home"
            iconName: "equaliser"
            text: qsTranslate("Quorlin", "Live dubbing")
            selected: sidebar.shell.page === HomeShellState.Home
            onClicked: sidebar.shell.go(HomeShellState.Home)
            Layout.fillWidth: true
        }

        NavItem {
            objectName: "sidebarItem-history"
            iconName: "captions"
            text: qsTranslate("Quorlin", "Transcript")
            selected: sidebar.shell.page === HomeShellState.History
            onClicked: sidebar.shell.go(HomeShellState.History)
            Layout.fillWidth: true
        }

        Label {
            objectName: "accountSection"
            text: qsTranslate("Quorlin", "ACCOUNT")
            color: Theme.mutedText
            font.pixelSize: 11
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
            selected: sidebar.shell.page === HomeShellState.Settings
            onClicked: sidebar.shell.go(HomeShellState.Settings)
            Layout.fillWidth: true
        }

        Item {
            Layout.fillHeight: true
        }

        Label {
            objectName: "versionLabel"
            text: "Version 1.1.4"
            color: Theme.mutedText
            font.pixelSize: Theme.smallSize
            Layout.fillWidth: true
            Layout.leftMargin: 10
            horizontalAlignment: Text.AlignLeft
        }
    }
}
