import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A button with a text and an icon, in one of four looks:
//   "raised" (the default): on a raised surface, the icon before the text;
//   "accent": filled with the accent colour, the text in bold;
//   "stop": filled with the stop colour, for ending what runs;
//   "flat": the text in the accent colour and bold, the icon after it, no surface until hovered.
// While `busy`, a small progress indicator stands in for the icon.
AbstractButton {
    id: button

    property string look: "raised"
    property string iconName
    property bool busy
    property int iconSize: button.look === "flat" ? 16 : 18
    // The colour of the text and the icon.
    property color contentColor: button.look === "flat" ? Theme.accent : Theme.text
    // The progress indicator, to be named where the button is used.
    readonly property alias spinner: spinner
    readonly property bool filled: button.look === "accent" || button.look === "stop"

    implicitWidth: row.implicitWidth + (button.look === "flat" ? 20 : 28)
    implicitHeight: button.look === "flat" ? Math.max(34, row.implicitHeight + 12) : 40
    spacing: button.look === "flat" ? 6 : 8
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.onPressAction: if (button.enabled) button.clicked()

    background: Rectangle {
        radius: Theme.smallRadius
        // A filled button shows that it is disabled by its colours instead.
        opacity: button.enabled || button.filled ? 1 : 0.55
        color: {
            if (button.look === "flat")
                return button.down ? Theme.accentSoft : (button.hovered ? Theme.hover : "transparent")
            if (button.look === "raised")
                return button.hovered ? Theme.hover : Theme.surfaceRaised
            if (!button.enabled)
                return Theme.accentSoft
            if (button.look === "stop")
                return Theme.stopColour
            return button.hovered || button.down ? Theme.accentStrong : Theme.accent
        }
        border.width: button.visualFocus ? 2 : (button.look === "raised" ? 1 : 0)
        border.color: button.look === "flat" ? Theme.accent : (button.visualFocus ? Theme.text : Theme.border)
    }

    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: button.spacing

            BusyIndicator {
                id: spinner
                objectName: "busyIndicator"
                visible: button.busy
                running: button.busy
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }

            Icon {
                visible: !button.busy && button.look !== "flat" && button.iconName !== ""
                name: button.iconName
                color: button.contentColor
                Layout.preferredWidth: button.iconSize
                Layout.preferredHeight: button.iconSize
            }

            Label {
                text: button.text
                color: button.filled && !button.enabled ? Theme.mutedText : button.contentColor
                font.bold: button.look !== "raised"
            }

            Icon {
                visible: !button.busy && button.look === "flat" && button.iconName !== ""
                name: button.iconName
                color: button.contentColor
                Layout.preferredWidth: button.iconSize
                Layout.preferredHeight: button.iconSize
            }
        }
    }
}
