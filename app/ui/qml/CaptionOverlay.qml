pragma ComponentBehavior: Bound

import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The two newest captions in a frameless window over every other one: the translation
// large, the original small, each laid out in its own direction. Dragged anywhere to
// move, resized at its lower corner; the text size and hide buttons show while the mouse
// is over it. Letting clicks through makes it ignore the mouse altogether: the live page
// and the tray menu turn that off again.
Window {
    id: overlayWindow
    objectName: "captionOverlay"

    required property CaptionOverlayState overlay
    readonly property bool ready: overlayWindow.overlay !== null
    readonly property bool hovered: dragArea.containsMouse || smaller.hovered || larger.hovered || hide.hovered

    title: qsTranslate("Quorlin", "Quorlin captions")
    // Its own window, not one that follows the main window: that one may be hidden in the tray.
    transientParent: null
    visible: overlayWindow.ready && overlayWindow.overlay.shown
    color: "transparent"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
           | (overlayWindow.ready && overlayWindow.overlay.clickThrough ? Qt.WindowTransparentForInput : 0)
    minimumWidth: 320
    minimumHeight: 90

    // Where the user left it, else at the bottom middle of the screen.
    function place() {
        if (!overlayWindow.ready)
            return
        overlayWindow.width = overlayWindow.overlay.windowWidth
        overlayWindow.height = overlayWindow.overlay.windowHeight
        if (overlayWindow.overlay.placed) {
            overlayWindow.x = overlayWindow.overlay.windowX
            overlayWindow.y = overlayWindow.overlay.windowY
        } else {
            overlayWindow.x = Screen.virtualX + (Screen.width - overlayWindow.width) / 2
            overlayWindow.y = Screen.virtualY + Screen.height - overlayWindow.height - 80
        }
    }

    Component.onCompleted: overlayWindow.place()
    onReadyChanged: overlayWindow.place()
    onXChanged: geometryStore.restart()
    onYChanged: geometryStore.restart()
    onWidthChanged: geometryStore.restart()
    onHeightChanged: geometryStore.restart()

    // Stored once the window has stood still for a moment, not at every step of a drag.
    Timer {
        id: geometryStore
        interval: 400
        onTriggered: {
            if (overlayWindow.visible)
                overlayWindow.overlay.storeGeometry(overlayWindow.x, overlayWindow.y, overlayWindow.width,
                                                    overlayWindow.height)
        }
    }

    Rectangle {
        objectName: "overlayBackground"
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(0.05, 0.06, 0.08, 0.82)
        border.color: overlayWindow.hovered ? Theme.accent : "transparent"
        border.width: 1
    }

    // Moves the window: by the window manager where it can, else by hand.
    MouseArea {
        id: dragArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.SizeAllCursor
        property point pressedAt
        property bool systemMove
        onPressed: mouse => {
            dragArea.systemMove = overlayWindow.startSystemMove()
            dragArea.pressedAt = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: mouse => {
            if (!dragArea.pressed || dragArea.systemMove)
                return
            overlayWindow.x += mouse.x - dragArea.pressedAt.x
            overlayWindow.y += mouse.y - dragArea.pressedAt.y
        }
    }

    ColumnLayout {
        id: captionColumn
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Item {
            Layout.fillHeight: true
        }

        Label {
            objectName: "overlayNote"
            visible: !overlayWindow.ready || !overlayWindow.overlay.subtitlesEnabled
                     || overlayWindow.overlay.captions.length === 0
            text: overlayWindow.ready && !overlayWindow.overlay.subtitlesEnabled
                  ? qsTranslate("Quorlin", "Captions are off. Turn them on independently from the settings.")
                  : qsTranslate("Quorlin", "Spoken audio and its translation will appear here after you start.")
            color: "#d0d6e0"
            font.pixelSize: overlayWindow.ready ? overlayWindow.overlay.fontSize * 0.6 : 18
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }

        Repeater {
            model: overlayWindow.ready && overlayWindow.overlay.subtitlesEnabled ? overlayWindow.overlay.captions : []

            ColumnLayout {
                id: caption
                objectName: "overlayCaption"
                required property var modelData
                spacing: 2
                Layout.fillWidth: true

                Label {
                    objectName: "overlayTranslated"
                    // No alignment set: each text is aligned and ordered by its own first strong character.
                    text: caption.modelData.translatedText
                    color: "white"
                    style: Text.Outline
                    styleColor: "black"
                    font.pixelSize: overlayWindow.overlay.fontSize
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }

                Label {
                    objectName: "overlaySource"
                    text: caption.modelData.sourceText
                    color: "#c8ced8"
                    font.pixelSize: Math.round(overlayWindow.overlay.fontSize * 0.55)
                    wrapMode: Text.Wrap
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }

    component OverlayButton: AbstractButton {
        id: overlayButton
        property string name
        implicitWidth: 30
        implicitHeight: 30
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: overlayButton.name
        Accessible.onPressAction: overlayButton.clicked()
        ToolTip.visible: overlayButton.hovered
        ToolTip.text: overlayButton.name
        background: Rectangle {
            radius: 6
            color: overlayButton.hovered ? Theme.hover : Theme.surfaceRaised
            border.color: Theme.border
        }
        contentItem: Label {
            text: overlayButton.text
            color: Theme.text
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Row {
        objectName: "overlayButtons"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        spacing: 4
        opacity: overlayWindow.hovered ? 1 : 0

        OverlayButton {
            id: smaller
            objectName: "overlaySmaller"
            text: "A−"
            name: qsTranslate("Quorlin", "Smaller captions")
            onClicked: overlayWindow.overlay.changeFontSize(-2)
        }

        OverlayButton {
            id: larger
            objectName: "overlayLarger"
            text: "A+"
            name: qsTranslate("Quorlin", "Larger captions")
            onClicked: overlayWindow.overlay.changeFontSize(2)
        }

        OverlayButton {
            id: hide
            objectName: "overlayHide"
            text: "×"
            name: qsTranslate("Quorlin", "Hide the caption overlay")
            onClicked: overlayWindow.overlay.setShown(false)
        }
    }

    // Resizes the window from its lower right corner.
    MouseArea {
        objectName: "overlayResizeGrip"
        width: 18
        height: 18
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        cursorShape: Qt.SizeFDiagCursor
        property point pressedAt
        property bool systemResize
        onPressed: mouse => {
            systemResize = overlayWindow.startSystemResize(Qt.RightEdge | Qt.BottomEdge)
            pressedAt = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: mouse => {
            if (!pressed || systemResize)
                return
            overlayWindow.width = Math.max(overlayWindow.minimumWidth, overlayWindow.width + mouse.x - pressedAt.x)
            overlayWindow.height = Math.max(overlayWindow.minimumHeight, overlayWindow.height + mouse.y - pressedAt.y)
        }
    }
}
