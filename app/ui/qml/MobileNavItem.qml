import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One item of the narrow navigation strip: an icon above a small label.
AbstractButton {
    id: item

    property string iconName
    property bool selected: false

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: item.text
    Accessible.onPressAction: item.clicked()

    background: Rectangle {
        radius: Theme.smallRadius
        color: item.selected ? Theme.accentSoft : (item.hovered ? Theme.hover : "transparent")
        border.width: item.visualFocus ? 2 : 0
        border.color: Theme.accent
        Behavior on color { ColorAnimation { duration: Theme.themeAnimation } }
    }

    contentItem: ColumnLayout {
        spacing: 2

        Icon {
            name: item.iconName
            color: item.selected ? Theme.accent : Theme.mutedText
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }

        Label {
            text: item.text
            color: item.selected ? Theme.accent : Theme.mutedText
            font.pixelSize: Theme.tinySize
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
