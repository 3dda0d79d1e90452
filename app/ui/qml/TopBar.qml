import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The current page's title and the settings button.
Rectangle {
    id: bar
    objectName: "topBar"

    required property ShellState shell

    implicitHeight: 64
    color: Theme.background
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
        anchors.leftMargin: 24
        anchors.rightMargin: 16
        spacing: 12

        Label {
            objectName: "topBarTitle"
            text: bar.shell.pageTitle
            color: Theme.text
            font.pixelSize: Theme.titleSize
            font.bold: true
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        AbstractButton {
            id: settingsButton
            objectName: "settingsButton"
            readonly property string label: qsTranslate("Quorlin", "Settings")

            implicitWidth: 40
            implicitHeight: 40
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            text: label
            display: AbstractButton.IconOnly
            onClicked: bar.shell.go(ShellState.Settings)

            ToolTip.visible: hovered || visualFocus
            ToolTip.delay: 500
            ToolTip.text: label

            Accessible.role: Accessible.Button
            Accessible.name: label
            Accessible.onPressAction: settingsButton.clicked()

            background: Rectangle {
                radius: Theme.smallRadius
                color: settingsButton.hovered ? Theme.hover : "transparent"
                border.width: settingsButton.visualFocus ? 2 : 1
                border.color: settingsButton.visualFocus ? Theme.accent : Theme.border
            }

            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "gear"
                    color: bar.shell.page === ShellState.Settings ? Theme.accent : Theme.text
                }
            }
        }
    }
}
