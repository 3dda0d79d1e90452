import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The session card: state dot and caption, heading, description, the wave with the
// status line, and the start / stop button (beside the text when the card is wide).
Rectangle {
    id: hero
    objectName: "liveHero"

    required property ShellState shell
    required property LiveSessionState session
    readonly property bool fa: hero.shell.fa
    readonly property bool live: hero.session.live
    readonly property bool starting: hero.session.starting
    // Measured on the card itself.
    readonly property bool narrow: hero.width < Theme.heroBreakpoint

    // The wave's fixed bar heights: ((13 i + 7) mod 21) mod 15 + 5 for i = 0..18.
    readonly property var waveHeights: {
        const heights = []
        for (let i = 0; i < 19; ++i)
            heights.push(((13 * i + 7) % 21) % 15 + 5)
        return heights
    }

    implicitHeight: layout.implicitHeight + 48
    radius: Theme.radius + 4
    color: Theme.surface
    border.color: hero.live ? Theme.accentStrong : Theme.border
    border.width: 1
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: hero.fa ? Theme.surface : Theme.heroGlow }
        GradientStop { position: 1; color: hero.fa ? Theme.heroGlow : Theme.surface }
    }

    GridLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        columns: hero.narrow ? 1 : 2
        columnSpacing: 24
        rowSpacing: 20

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true

            RowLayout {
                spacing: 8
                Layout.fillWidth: true

                Rectangle {
                    objectName: "liveDot"
                    implicitWidth: 10
                    implicitHeight: 10
                    radius: 5
                    color: hero.live ? Theme.accent : Theme.mutedDot

                    // The glow around the lit dot.
                    Rectangle {
                        visible: hero.live
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        radius: 10
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.28)
                        z: -1
                    }
                }

                Label {
                    objectName: "liveCaption"
                    text: hero.live ? qsTranslate("Quorlin", "CAPTURING SYSTEM AUDIO")
                                    : qsTranslate("Quorlin", "LIVE DUBBING MODE")
                    color: hero.live ? Theme.accent : Theme.mutedText
                    font.pixelSize: Theme.smallSize
                    font.bold: true
                    font.letterSpacing: hero.fa ? 0 : 1
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }

            Label {
                objectName: "heroHeading"
                text: qsTranslate("Quorlin", "Every voice, in your language")
                color: Theme.text
                font.pixelSize: Theme.displaySize
                font.bold: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }

            Label {
                objectName: "heroDescription"
                text: qsTranslate("Quorlin", "Listen to playback, translate speech, then speak the translation with a natural voice.")
                color: Theme.mutedText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }

            RowLayout {
                spacing: 12
                Layout.topMargin: 4
                Layout.fillWidth: true

                // A fixed ornament, not a level meter.
                Row {
                    objectName: "wave"
                    spacing: 3
                    height: 20
                    Layout.alignment: Qt.AlignVCenter

                    Repeater {
                        model: hero.waveHeights
                        delegate: Rectangle {
                            required property int modelData
                            objectName: "waveBar"
                            width: 3
                            height: modelData
                            radius: 1.5
                            anchors.verticalCenter: parent.verticalCenter
                            color: Theme.accent
                            opacity: modelData / 45 + 0.45
                        }
                    }
                }

                Label {
                    objectName: "heroStatus"
                    // Text from outside the view: with no alignment set, it is aligned and ordered by
                    // its own first strong character, whatever the interface language.
                    text: hero.session.status
                    color: Theme.text
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }

                Icon {
                    objectName: "liveEqualiser"
                    visible: hero.live
                    name: "equaliser"
                    color: Theme.accent
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                }
            }
        }

        ActionButton {
            id: startButton
            objectName: "startButton"

            readonly property string mode: hero.starting ? "starting" : (hero.live ? "live" : "idle")

            look: hero.live ? "stop" : "accent"
            busy: hero.starting
            iconName: hero.live ? "stop" : "play"
            iconSize: 16
            contentColor: "white"
            spinner.objectName: "startSpinner"
            // Keeps its colour under the mouse; only a press darkens it.
            hoverEnabled: false
            enabled: !hero.starting
            text: hero.starting ? qsTranslate("Quorlin", "Connecting")
                                : (hero.live ? qsTranslate("Quorlin", "Stop session") : qsTranslate("Quorlin", "Start dubbing"))
            implicitHeight: 48
            Layout.preferredWidth: hero.narrow ? -1 : 154
            Layout.fillWidth: hero.narrow
            Layout.alignment: hero.narrow ? Qt.AlignTop : Qt.AlignVCenter

            onClicked: hero.session.toggleLive()
        }
    }
}
