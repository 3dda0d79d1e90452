import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The source and target languages, an edit button to the settings, and the two
// switches for voice dubbing and captions.
Rectangle {
    id: card
    objectName: "languageCard"

    required property ShellState shell
    required property LiveSessionState session

    implicitHeight: column.implicitHeight + 40
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border
    border.width: 1

    component LanguageRow: Rectangle {
        id: languageRow
        property string iconName
        property string label
        property string value

        implicitHeight: 44
        radius: Theme.smallRadius
        color: Theme.surfaceRaised
        Accessible.role: Accessible.StaticText
        Accessible.name: languageRow.label + ": " + languageRow.value

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 10

            Icon {
                name: languageRow.iconName
                color: Theme.mutedText
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }

            Label {
                text: languageRow.label
                color: Theme.mutedText
                font.pixelSize: Theme.smallSize
                font.bold: true
            }

            Label {
                objectName: "languageValue"
                text: languageRow.value
                color: Theme.text
                font.bold: true
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                Layout.fillWidth: true
            }
        }
    }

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
                name: "globe"
                color: Theme.accent
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }

            Label {
                text: qsTranslate("Quorlin", "Languages & output")
                color: Theme.text
                font.pixelSize: Theme.largeSize
                font.bold: true
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }

            AbstractButton {
                id: editButton
                objectName: "editLanguagesButton"
                implicitWidth: 32
                implicitHeight: 32
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: qsTranslate("Quorlin", "Settings")
                Accessible.onPressAction: editButton.clicked()
                onClicked: card.shell.go(ShellState.Settings)

                background: Rectangle {
                    radius: Theme.smallRadius
                    color: editButton.hovered ? Theme.hover : Theme.surfaceRaised
                    border.color: editButton.visualFocus ? Theme.accent : Theme.border
                    border.width: 1
                }

                contentItem: Item {
                    Icon {
                        anchors.centerIn: parent
                        name: "pencil"
                        color: Theme.text
                        width: 16
                        height: 16
                    }
                }
            }
        }

        LanguageRow {
            objectName: "sourceLanguageRow"
            iconName: "ear"
            label: qsTranslate("Quorlin", "SOURCE")
            value: card.session.controls.sourceLanguageLabel
            Layout.fillWidth: true
        }

        LanguageRow {
            objectName: "targetLanguageRow"
            iconName: "translate"
            label: qsTranslate("Quorlin", "DUB / CAPTION")
            value: card.session.controls.targetLanguageLabel
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            SmallToggle {
                objectName: "dubToggle"
                label: qsTranslate("Quorlin", "Voice dub")
                on: card.session.controls.dubbingEnabled
                onSwitched: checked => card.session.controls.setDubbingEnabled(checked)
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }

            SmallToggle {
                objectName: "captionsToggle"
                label: qsTranslate("Quorlin", "Captions")
                on: card.session.controls.subtitlesEnabled
                onSwitched: checked => card.session.controls.setSubtitlesEnabled(checked)
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
    }
}
