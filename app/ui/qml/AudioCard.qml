import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// What is listened to, and the two volumes: the original sound and the dubbed voice.
Rectangle {
    id: card
    objectName: "audioCard"

    required property ShellState shell
    required property LiveSessionState session

    implicitHeight: column.implicitHeight + 40
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border
    border.width: 1

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 16

        RowLayout {
            spacing: 10
            Icon {
                name: "equaliser"
                color: Theme.accent
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            Label {
                text: qsTranslate("Quorlin", "Audio balance")
                color: Theme.text
                font.pixelSize: Theme.largeSize
                font.bold: true
            }
        }

        ListenToBox {
            objectName: "liveListenTo"
            choice: card.session.listenTo
            Layout.fillWidth: true
        }

        VolumeRow {
            objectName: "originalVolumeRow"
            iconName: "volumeDown"
            label: qsTranslate("Quorlin", "Original audio")
            value: card.session.controls.originalVolume
            accent: Theme.captionColour
            Layout.fillWidth: true
            onVolumeMoved: value => card.session.controls.changeOriginalVolume(value)
        }

        VolumeRow {
            objectName: "dubbedVolumeRow"
            iconName: "speaker"
            label: qsTranslate("Quorlin", "Dubbed voice")
            value: card.session.controls.dubbedVolume
            accent: Theme.accent
            Layout.fillWidth: true
            onVolumeMoved: value => card.session.controls.changeDubbedVolume(value)
        }

        Label {
            objectName: "audioNote"
            text: qsTranslate("Quorlin", "Original stays underneath the translation.")
            color: Theme.mutedText
            font.pixelSize: Theme.smallSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
    }
}
