import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A panel with a label and a switch; `switched` reports the user's change.
Rectangle {
    id: toggle
    property string label
    property bool on
    signal switched(bool checked)

    implicitHeight: 48
    radius: Theme.smallRadius
    color: Theme.surfaceRaised
    border.color: toggleSwitch.checked ? Theme.accentStrong : Theme.border
    border.width: 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        spacing: 6

        Label {
            text: toggle.label
            color: Theme.text
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        Switch {
            id: toggleSwitch
            objectName: "toggleSwitch"
            checked: toggle.on
            focusPolicy: Qt.StrongFocus
            Accessible.name: toggle.label
            Accessible.onPressAction: toggleSwitch.toggle()
            // A screen reader's toggle changes `checked` without `toggled`.
            onCheckedChanged: if (checked !== toggle.on) toggle.switched(checked)

            indicator: Rectangle {
                x: toggleSwitch.leftPadding + (toggleSwitch.availableWidth - width) / 2
                y: toggleSwitch.topPadding + (toggleSwitch.availableHeight - height) / 2
                implicitWidth: 40
                implicitHeight: 22
                radius: 11
                color: toggleSwitch.checked ? Theme.accent : Theme.border
                border.width: toggleSwitch.visualFocus ? 2 : 0
                border.color: Theme.text

                Rectangle {
                    x: toggleSwitch.checked !== toggleSwitch.mirrored ? parent.width - width - 3 : 3
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    radius: 8
                    color: "white"
                    Behavior on x { NumberAnimation { duration: Theme.toggleAnimation } }
                }
            }
        }
    }
}
