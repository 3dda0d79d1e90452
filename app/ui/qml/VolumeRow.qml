import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One volume: icon, label and percentage, and a continuous slider from 0 to 1. A stored
// value outside 0..1 shows as its own percentage while the slider stands at the end.
ColumnLayout {
    id: row

    property string iconName
    property string label
    property real value
    property color accent: Theme.accent

    // Every position while the slider moves, in order.
    signal volumeMoved(real value)

    // value × 100 rounded half away from zero, then "%": 0.245 -> "25%".
    function percentText(value) {
        const percent = Math.round(Math.abs(value * 100))
        return (value < 0 && percent !== 0 ? "-" : "") + percent + "%"
    }

    spacing: 8

    RowLayout {
        spacing: 10
        Layout.fillWidth: true

        Icon {
            name: row.iconName
            color: Theme.mutedText
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }

        Label {
            text: row.label
            color: Theme.text
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        Label {
            objectName: "volumePercent"
            text: row.percentText(row.value)
            color: row.accent
            font.bold: true
        }
    }

    Slider {
        id: slider
        objectName: "volumeSlider"
        from: 0
        to: 1
        stepSize: 0
        value: Math.max(0, Math.min(1, row.value))
        focusPolicy: Qt.StrongFocus
        Layout.fillWidth: true

        Accessible.name: row.label

        onMoved: row.volumeMoved(slider.value)

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 6
            radius: 3
            color: Theme.border

            Rectangle {
                x: slider.mirrored ? slider.visualPosition * parent.width : 0
                width: (slider.mirrored ? 1 - slider.visualPosition : slider.visualPosition) * parent.width
                height: parent.height
                radius: 3
                color: row.accent
            }
        }

        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 18
            height: 18
            radius: 9
            color: Theme.text
            border.color: slider.visualFocus ? Theme.accent : row.accent
            border.width: slider.visualFocus ? 3 : 2
        }
    }
}
