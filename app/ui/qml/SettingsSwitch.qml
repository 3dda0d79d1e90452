import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A switch with its title and an optional sub-line. It shows `value`; a change by the
// user (mouse, keyboard or assistive technology) is passed on through `switched`.
RowLayout {
    id: row

    property string title
    property string subtitle
    property bool value
    // The switch stays where `value` puts it until the change has been accepted.
    property bool moveOnlyWhenAccepted
    signal switched(bool on)

    spacing: 12

    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true

        Label {
            text: row.title
            color: Theme.text
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        Label {
            text: row.subtitle
            visible: text !== ""
            color: Theme.mutedText
            font.pixelSize: Theme.smallSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
    }

    Switch {
        id: control
        objectName: "switchControl"
        checked: row.value
        Accessible.name: row.title
        Accessible.onPressAction: control.toggle()
        onCheckedChanged: {
            if (checked === row.value)
                return
            const on = checked
            if (row.moveOnlyWhenAccepted)
                checked = Qt.binding(() => row.value)
            row.switched(on)
        }
    }
}
