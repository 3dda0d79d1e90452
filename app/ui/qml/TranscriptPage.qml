pragma ComponentBehavior: Bound

import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Dialogs

// The transcript: every line of the sessions since the shell opened, newest first.
Item {
    id: page
    objectName: "transcriptPage"

    required property TranscriptModel lines
    required property LiveSessionState session

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 6

        Label {
            objectName: "transcriptHeading"
            text: qsTranslate("Quorlin", "Source speech and translation")
            color: Theme.text
            font.pixelSize: Theme.headingSize
            font.bold: true
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        Label {
            objectName: "transcriptSubheading"
            text: qsTranslate("Quorlin", "Speakers and translated output from this session")
            color: Theme.mutedText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        // What each day's sessions asked of the services, as estimated from the price table.
        Flow {
            objectName: "usageDays"
            visible: page.session.usage.days.length > 0
            spacing: 14
            Layout.fillWidth: true
            Layout.topMargin: 8

            Label {
                text: qsTranslate("Quorlin", "Estimated cost by day:")
                color: Theme.mutedText
                font.pixelSize: Theme.smallSize
            }

            Repeater {
                model: page.session.usage.days

                Label {
                    required property var modelData
                    objectName: "usageDay"
                    text: modelData.day + "  " + modelData.text
                    color: Theme.text
                    font.pixelSize: Theme.smallSize
                }
            }
        }

        // Export of the current session's lines: a file, or the clipboard.
        RowLayout {
            objectName: "transcriptExport"
            spacing: 10
            Layout.fillWidth: true
            Layout.topMargin: 8

            ActionButton {
                objectName: "saveTranscriptButton"
                text: qsTranslate("Quorlin", "Save transcript…")
                iconName: "save"
                enabled: page.session.transcriptExport.canExport
                onClicked: saveDialog.open()
            }

            ActionButton {
                objectName: "copyTranscriptButton"
                text: qsTranslate("Quorlin", "Copy")
                iconName: "copy"
                enabled: page.session.transcriptExport.canExport
                onClicked: page.session.transcriptExport.copyTranscript()
            }

            Label {
                objectName: "exportNotice"
                text: page.session.transcriptExport.exportNotice
                color: page.session.transcriptExport.exportFailed ? Theme.errorText : Theme.mutedText
                font.pixelSize: Theme.smallSize
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: page.session.transcriptExport.exportNotice
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 14

            ColumnLayout {
                objectName: "transcriptEmpty"
                anchors.centerIn: parent
                visible: page.lines.count === 0
                spacing: 12

                Icon {
                    name: "chat"
                    color: Theme.mutedText
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                }

                Label {
                    objectName: "transcriptEmptyText"
                    text: qsTranslate("Quorlin", "No speech captured yet")
                    color: Theme.mutedText
                    Layout.alignment: Qt.AlignHCenter
                }
            }

            ListView {
                id: list
                objectName: "transcriptList"
                anchors.fill: parent
                visible: count > 0
                model: page.lines
                spacing: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                Accessible.role: Accessible.List
                Accessible.name: qsTranslate("Quorlin", "Source speech and translation")

                ScrollBar.vertical: ScrollBar {
                    id: scrollBar
                }

                delegate: TranscriptCard {
                    width: list.width - scrollBar.width - 4
                }
            }
        }
    }

    FileDialog {
        id: saveDialog
        objectName: "saveTranscriptDialog"
        title: qsTranslate("Quorlin", "Save transcript")
        fileMode: FileDialog.SaveFile
        // The order is the format index that saveTranscript takes.
        nameFilters: [qsTranslate("Quorlin", "Plain text (*.txt)"), qsTranslate("Quorlin", "SubRip subtitles (*.srt)"),
            qsTranslate("Quorlin", "WebVTT subtitles (*.vtt)")]
        onAccepted: page.session.transcriptExport.saveTranscript(saveDialog.selectedFile, saveDialog.selectedNameFilter.index)
    }
}
