import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One choice of AI provider: its icon, its name and a radio mark; tinted with its
// accent colour while selected.
AbstractButton {
    id: card

    property string label
    property string iconName
    property color accentColor: Theme.accent
    property bool selected

    implicitHeight: 60
    checkable: false
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.RadioButton
    Accessible.name: card.label
    Accessible.checkable: true
    Accessible.checked: card.selected
    Accessible.onPressAction: card.clicked()

    background: Rectangle {
        radius: Theme.smallRadius
        color: card.selected ? Qt.rgba(card.accentColor.r, card.accentColor.g, card.accentColor.b, 0.16)
                             : (card.hovered ? Theme.hover : Theme.surfaceRaised)
        border.color: card.selected ? card.accentColor : (card.activeFocus ? Theme.accent : Theme.border)
        border.width: card.selected || card.activeFocus ? 2 : 1
    }

    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 10
            color: Qt.rgba(card.accentColor.r, card.accentColor.g, card.accentColor.b, 0.22)
            Icon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: card.iconName
                color: card.accentColor
            }
        }

        Label {
            text: card.label
            color: Theme.text
            font.bold: card.selected
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        Rectangle {
            objectName: "radioMark"
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            radius: 9
            color: "transparent"
            border.color: card.selected ? card.accentColor : Theme.mutedText
            border.width: 2
            Rectangle {
                anchors.centerIn: parent
                width: 8
                height: 8
                radius: 4
                visible: card.selected
                color: card.accentColor
            }
        }
    }
}
