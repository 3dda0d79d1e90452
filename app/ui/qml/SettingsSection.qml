import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A settings card: a title, a one-line description and the section's controls below.
Rectangle {
    id: section

    property string title
    property string description
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 2 * padding
    readonly property int padding: 12
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border
    border.width: 1

    ColumnLayout {
        id: column
        x: section.padding
        y: section.padding
        width: section.width - 2 * section.padding
        spacing: 12

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true

            Label {
                objectName: "sectionTitle"
                text: section.title
                color: Theme.text
                font.pixelSize: Theme.largeSize
                font.bold: true
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }

            Label {
                text: section.description
                visible: text !== ""
                color: Theme.mutedText
                font.pixelSize: Theme.smallSize
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }

        ColumnLayout {
            id: body
            spacing: 12
            Layout.fillWidth: true
        }
    }
}
