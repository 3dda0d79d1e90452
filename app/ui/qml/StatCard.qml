import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A summary: icon, label and, below them, the value on one line.
Rectangle {
    id: card

    property string iconName
    property string label
    property string value
    property color accent: Theme.accent

    implicitHeight: column.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border
    border.width: 1

    Accessible.role: Accessible.StaticText
    Accessible.name: card.label + ": " + card.value

    RowLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Rectangle {
            implicitWidth: 38
            implicitHeight: 38
            radius: Theme.smallRadius
            color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.16)

            Icon {
                anchors.centerIn: parent
                name: card.iconName
                color: card.accent
                width: 20
                height: 20
            }
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            Label {
                objectName: "statLabel"
                text: card.label
                color: Theme.mutedText
                font.pixelSize: Theme.smallSize
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }

            Label {
                objectName: "statValue"
                text: card.value
                color: Theme.text
                font.pixelSize: Theme.largeSize
                font.bold: true
                maximumLineCount: 1
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
    }
}
