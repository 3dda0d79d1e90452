import QtQuick
import Quorlin

// The page for the shell's `page`; a change of page cross-fades the two.
Item {
    id: area
    objectName: "pageArea"

    required property ShellState shell
    required property LiveSessionState session
    required property CaptionOverlayState overlay

    component PageSlot: Item {
        required property string key
        objectName: "page-" + key
        anchors.fill: parent
        // The slots are made in this file, where `area` is known.
        // qmllint disable unqualified
        opacity: area.shell.pageKey === key ? 1 : 0
        // qmllint enable unqualified
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Theme.pageFade } }
    }

    PageSlot {
        key: "live"
        LivePage {
            anchors.fill: parent
            shell: area.shell
            session: area.session
            overlay: area.overlay
        }
    }

    PageSlot {
        key: "transcript"
        TranscriptPage {
            anchors.fill: parent
            lines: area.session.lines
            session: area.session
        }
    }

    PageSlot {
        key: "settings"
        // The page and its state exist only while it is shown: leaving it drops unsaved text.
        Loader {
            anchors.fill: parent
            active: area.shell.pageKey === "settings"
            // qmllint disable unqualified
            sourceComponent: SettingsPage {
                shell: area.shell
                error: area.session.error
                listenTo: area.session.listenTo
            }
            // qmllint enable unqualified
        }
    }
}
