import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One sidebar entry: icon and label; the selected one in the accent colour with a dot.
AbstractButton {
    id: item

    property string iconName
    property bool selected: false

    implicitHeight: 44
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

    contentItem: RowLayout {
        spacing: 12

        Icon {
            name: item.iconName
            color: item.selected ? Theme.accent : Theme.mutedText
            Layout.leftMargin: 10
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }

        Label {
            text: item.text
            color: item.selected ? Theme.text : Theme.mutedText
            font.bold: item.selected
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        Rectangle {
            objectName: "selectedDot"
            visible: item.selected
            width: 6
            height: 6
            radius: 3
            color: Theme.accent
            Layout.rightMargin: 10
        }
    }
}
