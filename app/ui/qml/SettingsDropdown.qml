import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A labelled drop-down list of {value, label} items showing `value` (a text or an enum's
// value); a choice is passed on through `selected`.
ColumnLayout {
    id: dropdown

    property string label
    property var items: []
    property var value
    signal selected(var value)

    readonly property int currentIndex: {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].value === value)
                return i
        }
        return -1
    }

    spacing: 6

    Label {
        text: dropdown.label
        color: Theme.text
        font.pixelSize: Theme.smallSize
        font.bold: true
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }

    ComboBox {
        id: box
        objectName: "dropdownBox"
        model: dropdown.items
        textRole: "label"
        valueRole: "value"
        currentIndex: dropdown.currentIndex
        Layout.fillWidth: true
        Accessible.name: dropdown.label
        Accessible.onPressAction: box.popup.open()
        onActivated: index => dropdown.selected(dropdown.items[index].value)

        background: Rectangle {
            implicitHeight: 40
            radius: Theme.smallRadius
            color: Theme.surfaceRaised
            border.color: box.activeFocus ? Theme.accent : Theme.border
        }
        contentItem: Label {
            leftPadding: 12
            rightPadding: box.indicator.width + 8
            text: box.displayText
            color: Theme.text
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignLeft
        }
    }
}
