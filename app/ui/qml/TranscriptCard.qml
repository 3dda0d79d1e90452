import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One transcript line: speaker, voice and time; the translation; the source text.
Rectangle {
    id: card
    objectName: "transcriptCard"

    required property string speaker
    required property string gender
    // The voice chosen for this speaker's pitch; empty when the gender's standard voice spoke.
    required property string voice
    required property string time
    required property string translatedText
    required property string sourceText
    // The dub's delay in milliseconds; -1 until it is known.
    required property int delayMs
    readonly property string delay: card.delayMs < 0 ? ""
        : qsTranslate("Quorlin", "%1 s").arg((card.delayMs / 1000).toFixed(1))

    readonly property string genderLabel: card.gender === "MALE"
        ? qsTranslate("Quorlin", "Male voice", "TranscriptCard")
        : qsTranslate("Quorlin", "Female voice", "TranscriptCard")
    readonly property string voiceLabel: card.voice === "" ? card.genderLabel : card.genderLabel + " · " + card.voice

    implicitHeight: column.implicitHeight + 28
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border
    border.width: 1
    Behavior on color { ColorAnimation { duration: Theme.themeAnimation } }

    Accessible.role: Accessible.ListItem
    Accessible.name: card.speaker + ", " + card.voiceLabel + ", " + card.time + ": " + card.translatedText
    // The delay after the original, so that the name keeps its form once the delay is known.
    Accessible.description: card.delay === "" ? card.sourceText
        : card.sourceText + "\n" + qsTranslate("Quorlin", "Delay %1").arg(card.delay)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 8

        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            Label {
                objectName: "cardSpeaker"
                text: card.speaker
                color: Theme.text
                font.bold: true
            }

            Rectangle {
                implicitWidth: genderText.implicitWidth + 16
                implicitHeight: genderText.implicitHeight + 6
                radius: height / 2
                color: Theme.accentSoft

                Label {
                    id: genderText
                    objectName: "cardGender"
                    anchors.centerIn: parent
                    text: card.voiceLabel
                    color: Theme.accent
                    font.pixelSize: Theme.smallSize
                }
            }

            Item {
                Layout.fillWidth: true
            }

            Label {
                objectName: "cardDelay"
                visible: card.delay !== ""
                text: qsTranslate("Quorlin", "Delay %1").arg(card.delay)
                color: Theme.mutedText
                font.pixelSize: Theme.smallSize
            }

            Label {
                objectName: "cardTime"
                text: card.time
                color: Theme.mutedText
                font.pixelSize: Theme.smallSize
            }
        }

        Label {
            objectName: "cardTranslated"
            // Text from outside the view: with no alignment set, it is aligned and ordered by
            // its own first strong character, whatever the interface language.
            text: card.translatedText
            color: Theme.text
            font.pixelSize: Theme.largeSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Label {
            objectName: "cardSource"
            // Text from outside the view: with no alignment set, it is aligned and ordered by
            // its own first strong character, whatever the interface language.
            text: card.sourceText
            color: Theme.mutedText
            font.pixelSize: Theme.smallSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
