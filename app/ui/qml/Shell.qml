import QtQuick
import Quorlin
import QtQuick.Layouts

// The frame around the pages: the sidebar in wide windows, the compact strip in narrow
// ones, the top bar and the page area.
Item {
    id: view
    objectName: "shell"

    required property ShellState shell
    required property LiveSessionState session
    required property CaptionOverlayState overlay
    readonly property bool wide: width >= Theme.wideBreakpoint

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            visible: view.wide
            shell: view.shell
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.sidebarWidth
        }

        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            TopBar {
                shell: view.shell
                Layout.fillWidth: true
            }

            MobileNav {
                visible: !view.wide
                shell: view.shell
                Layout.fillWidth: true
            }

            PageArea {
                shell: view.shell
                session: view.session
                overlay: view.overlay
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }
}
