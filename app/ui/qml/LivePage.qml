import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The live dubbing page: the session card, the summaries, the two volumes, the
// languages with their switches and the newest captions. Holds no state of its own.
Item {
    id: page
    objectName: "livePage"

    required property ShellState shell
    required property LiveSessionState session
    required property CaptionOverlayState overlay
    // Measured on the page itself, not the window.
    readonly property bool narrow: page.width < Theme.livePageBreakpoint

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: flick.width - 48
            spacing: 18

            Item {
                objectName: "liveHeader"
                implicitHeight: Math.max(headerText.implicitHeight, pill.implicitHeight)
                Layout.fillWidth: true

                ColumnLayout {
                    id: headerText
                    anchors.left: parent.left
                    anchors.right: pill.visible ? pill.left : parent.right
                    anchors.rightMargin: pill.visible ? 12 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Label {
                        objectName: "liveOverline"
                        text: qsTranslate("Quorlin", "Your voice, translated in real time")
                        color: Theme.mutedText
                        font.pixelSize: Theme.smallSize
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }

                    Label {
                        objectName: "liveHeading"
                        text: qsTranslate("Quorlin", "Live audio dubbing")
                        color: Theme.text
                        font.pixelSize: Theme.headingSize
                        font.bold: true
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }

                // The "Gemini AI" tag, only on a wide page.
                Rectangle {
                    id: pill
                    objectName: "geminiPill"
                    visible: !page.narrow
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: pillRow.implicitWidth + 22
                    implicitHeight: pillRow.implicitHeight + 10
                    width: implicitWidth
                    height: implicitHeight
                    radius: height / 2
                    color: Theme.accentSoft
                    border.color: Theme.accentStrong
                    border.width: 1

                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 6

                        Icon {
                            name: "sparkleFilled"
                            color: Theme.accent
                            width: 14
                            height: 14
                            anchors.verticalCenter: parent.verticalCenter
                        }

                        Label {
                            text: "Gemini AI"
                            color: Theme.text
                            font.pixelSize: Theme.smallSize
                            font.bold: true
                        }
                    }
                }
            }

            LiveHero {
                shell: page.shell
                session: page.session
                Layout.fillWidth: true
            }

            ErrorBanner {
                visible: page.session.error !== ""
                text: page.session.error
                Layout.fillWidth: true
            }

            GridLayout {
                id: stats
                objectName: "statCards"
                columns: page.narrow ? 1 : 4
                columnSpacing: 14
                rowSpacing: 14
                Layout.fillWidth: true

                readonly property real cardWidth: page.narrow
                    ? stats.width : (stats.width - 3 * stats.columnSpacing) / 4

                StatCard {
                    objectName: "statLanguage"
                    iconName: "translate"
                    label: qsTranslate("Quorlin", "Dubbing language")
                    value: page.session.controls.targetLanguageLabel
                    accent: Theme.accent
                    Layout.preferredWidth: stats.cardWidth
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }

                StatCard {
                    objectName: "statVoices"
                    iconName: "speaker"
                    label: qsTranslate("Quorlin", "Speaker voices")
                    value: qsTranslate("Quorlin", "Auto male / female")
                    accent: Theme.voiceColour
                    Layout.preferredWidth: stats.cardWidth
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }

                StatCard {
                    objectName: "statCaptions"
                    iconName: "captions"
                    label: qsTranslate("Quorlin", "Live captions")
                    value: page.session.controls.subtitlesEnabled ? qsTranslate("Quorlin", "On") : qsTranslate("Quorlin", "Off")
                    accent: Theme.captionColour
                    Layout.preferredWidth: stats.cardWidth
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }

                // The median of the last ten dubs: end of speech to the dub handed to the player;
                // while the dubs play faster to catch up, it says so.
                StatCard {
                    objectName: "statDelay"
                    iconName: "timer"
                    label: page.session.catchingUp ? qsTranslate("Quorlin", "Delay, catching up")
                                                   : qsTranslate("Quorlin", "Delay")
                    value: page.session.delayMs < 0 ? "—"
                        : qsTranslate("Quorlin", "%1 s").arg((page.session.delayMs / 1000).toFixed(1))
                    accent: Theme.accent
                    Layout.preferredWidth: stats.cardWidth
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }

            GridLayout {
                id: cards
                objectName: "controlCards"
                columns: page.narrow ? 1 : 2
                columnSpacing: 14
                rowSpacing: 14
                Layout.fillWidth: true

                readonly property real share: (cards.width - cards.columnSpacing) / 9

                AudioCard {
                    shell: page.shell
                    session: page.session
                    Layout.fillWidth: true
                    Layout.fillHeight: !page.narrow
                    Layout.preferredWidth: page.narrow ? cards.width : 5 * cards.share
                }

                LanguageCard {
                    shell: page.shell
                    session: page.session
                    Layout.fillWidth: true
                    Layout.fillHeight: !page.narrow
                    Layout.preferredWidth: page.narrow ? cards.width : 4 * cards.share
                }
            }

            SubtitleCard {
                shell: page.shell
                session: page.session
                overlay: page.overlay
                Layout.fillWidth: true
            }

            // An estimate from the price table, never the services' bill.
            Label {
                objectName: "usageSummary"
                text: page.session.usage.summary
                color: Theme.mutedText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                objectName: "liveFooter"
                spacing: 12
                Layout.fillWidth: true

                Label {
                    objectName: "footerText"
                    text: qsTranslate("Quorlin", "Get Quorlin")
                    color: Theme.mutedText
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }

                ActionButton {
                    objectName: "websiteButton"
                    look: "flat"
                    text: qsTranslate("Quorlin", "Website")
                    iconName: "openInNew"
                    onClicked: page.shell.openWebsite(page.shell.websiteUrl)
                }
            }
        }
    }
}
