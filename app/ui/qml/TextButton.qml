import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A flat button with its text in the accent colour and an optional icon after it.
AbstractButton {
    id: button

    property string iconName

    implicitWidth: row.implicitWidth + 20
    implicitHeight: Math.max(34, row.implicitHeight + 12)
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.onPressAction: button.clicked()

    background: Rectangle {
        radius: Theme.smallRadius
        color: button.down ? Theme.accentSoft : (button.hovered ? Theme.hover : "transparent")
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 6

            Label {
                text: button.text
                color: Theme.accent
                font.bold: true
            }

            Icon {
                visible: button.iconName !== ""
                name: button.iconName
                color: Theme.accent
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
        }
    }
}
