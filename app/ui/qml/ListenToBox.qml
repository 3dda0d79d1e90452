import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The "Listen to" choice: everything the computer plays, or one program playing now.
// The list of programs is asked for when it opens and refreshed while it stays open.
ColumnLayout {
    id: listenTo

    required property ListenToChoice choice

    spacing: 6

    Label {
        text: qsTranslate("Quorlin", "Listen to")
        color: Theme.text
        font.pixelSize: Theme.smallSize
        font.bold: true
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }

    ComboBox {
        id: box
        objectName: "listenToBox"
        model: listenTo.choice.items
        textRole: "name"
        valueRole: "id"
        currentIndex: listenTo.choice.currentIndex
        Layout.fillWidth: true
        Accessible.name: qsTranslate("Quorlin", "Listen to")
        Accessible.onPressAction: box.popup.open()
        onActivated: index => listenTo.choice.choose(listenTo.choice.items[index].id,
                                                       listenTo.choice.items[index].name)
        popup.onAboutToShow: listenTo.choice.refresh()

        // The delegate's scope sees this file's ids.
        // qmllint disable unqualified
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            width: box.width
            text: modelData.name
            icon.name: modelData.icon
            highlighted: box.highlightedIndex === index
            // Screen readers pick an entry as a click does.
            Accessible.onPressAction: {
                box.popup.close()
                listenTo.choice.choose(modelData.id, modelData.name)
            }
        }
        // qmllint enable unqualified

        Timer {
            interval: 2000
            repeat: true
            running: box.popup.visible
            onTriggered: listenTo.choice.refresh()
        }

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

    Label {
        objectName: "listenToNote"
        text: listenTo.choice.unavailable
              ? qsTranslate("Quorlin", "This system can listen only to everything it plays: listening to one program needs Windows 10 build 20348 or later.")
              : qsTranslate("Quorlin", "With one program chosen, only its sound is dubbed and turned down; the others keep their volume.")
        color: Theme.mutedText
        font.pixelSize: Theme.smallSize
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
}
