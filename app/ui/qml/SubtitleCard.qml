pragma ComponentBehavior: Bound

import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The two newest caption lines, newest first; a note while captions are off or before
// the first line.
Rectangle {
    id: card
    objectName: "subtitleCard"

    required property ShellState shell
    required property LiveSessionState session
    required property CaptionOverlayState overlay
    readonly property bool captionsOn: card.session.controls.subtitlesEnabled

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
        spacing: 12

        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            Icon {
                name: "captions"
                color: Theme.accent
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }

            Label {
                text: qsTranslate("Quorlin", "Live captions")
                color: Theme.text
                font.pixelSize: Theme.largeSize
                font.bold: true
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }

            ActionButton {
                objectName: "fullTranscriptButton"
                look: "flat"
                text: qsTranslate("Quorlin", "Full transcript")
                onClicked: card.shell.go(ShellState.Transcript)
            }
        }

        // The captions in a window of their own over every other one, e.g. over a video
        // in full screen; letting clicks through it keeps what is below usable.
        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            SmallToggle {
                objectName: "overlayToggle"
                label: qsTranslate("Quorlin", "Captions over other windows")
                on: card.overlay.shown
                onSwitched: checked => card.overlay.setShown(checked)
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }

            SmallToggle {
                objectName: "clickThroughToggle"
                label: qsTranslate("Quorlin", "Let clicks through them")
                on: card.overlay.clickThrough
                onSwitched: checked => card.overlay.setClickThrough(checked)
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }

        Label {
            objectName: "captionsOffNote"
            visible: !card.captionsOn
            text: qsTranslate("Quorlin", "Captions are off. Turn them on independently from the settings.")
            color: Theme.mutedText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        Rectangle {
            objectName: "captionsPlaceholder"
            visible: card.captionsOn && card.session.lines.count === 0
            implicitHeight: placeholderText.implicitHeight + 36
            radius: Theme.smallRadius
            color: Theme.surfaceRaised
            border.color: Theme.border
            border.width: 1
            Layout.fillWidth: true

            Label {
                id: placeholderText
                objectName: "captionsPlaceholderText"
                anchors.fill: parent
                anchors.margins: 18
                text: qsTranslate("Quorlin", "Spoken audio and its translation will appear here after you start.")
                color: Theme.mutedText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        Repeater {
            // The transcript lists the newest line first; only the first two show.
            model: card.session.lines

            delegate: Rectangle {
                id: caption
                required property int index
                required property string speaker
                required property string gender
                required property string translatedText
                required property string sourceText
                readonly property string genderLabel: caption.gender === "MALE"
                    ? qsTranslate("Quorlin", "Male voice") : qsTranslate("Quorlin", "Female voice")

                objectName: "captionLine"
                visible: card.captionsOn && caption.index < 2
                implicitHeight: lineColumn.implicitHeight + 24
                radius: Theme.smallRadius
                color: Theme.surfaceRaised
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: caption.speaker + ", " + caption.genderLabel + ": " + caption.translatedText
                Accessible.description: caption.sourceText

                ColumnLayout {
                    id: lineColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 6

                    RowLayout {
                        spacing: 8
                        Label {
                            objectName: "captionSpeaker"
                            text: caption.speaker
                            color: Theme.text
                            font.bold: true
                        }
                        Label {
                            objectName: "captionGender"
                            text: caption.genderLabel
                            color: Theme.accent
                            font.pixelSize: Theme.smallSize
                        }
                    }

                    Label {
                        objectName: "captionTranslated"
                        // Text from outside the view: with no alignment set, it is aligned and ordered by
                        // its own first strong character, whatever the interface language.
                        text: caption.translatedText
                        color: Theme.text
                        font.pixelSize: Theme.largeSize
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    Label {
                        objectName: "captionSource"
                        // Text from outside the view: with no alignment set, it is aligned and ordered by
                        // its own first strong character, whatever the interface language.
                        text: caption.sourceText
                        color: Theme.mutedText
                        font.pixelSize: Theme.smallSize
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
