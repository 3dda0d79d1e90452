import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A labelled text field with an optional help line. As a key field it hides its text
// behind "•" and carries an eye button at its end that asks to show or hide it.
ColumnLayout {
    id: field

    property string label
    property string help
    property string hint
    property bool secret: true
    property bool revealed
    property string showText
    property string hideText
    property alias text: input.text
    signal edited(string text)
    signal eyePressed()

    spacing: 6

    Label {
        text: field.label
        color: Theme.text
        font.pixelSize: Theme.smallSize
        font.bold: true
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }

    TextField {
        id: input
        objectName: "fieldInput"
        placeholderText: field.hint
        echoMode: field.secret && !field.revealed ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        color: Theme.text
        placeholderTextColor: Theme.mutedText
        selectByMouse: true
        horizontalAlignment: Text.AlignLeft
        rightPadding: field.secret && !field.mirrored ? eye.width + 8 : 10
        leftPadding: field.secret && field.mirrored ? eye.width + 8 : 10
        Layout.fillWidth: true
        Accessible.name: field.label
        Accessible.passwordEdit: field.secret && !field.revealed
        onTextEdited: field.edited(text)

        background: Rectangle {
            implicitHeight: 40
            radius: Theme.smallRadius
            color: Theme.surfaceRaised
            border.color: input.activeFocus ? Theme.accent : Theme.border
        }

        AbstractButton {
            id: eye
            objectName: "eyeButton"
            visible: field.secret
            width: 36
            height: parent.height
            anchors.right: parent.right
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: field.revealed ? field.hideText : field.showText
            Accessible.onPressAction: field.eyePressed()
            onClicked: field.eyePressed()
            contentItem: Icon {
                name: field.revealed ? "eyeOff" : "eye"
                color: eye.hovered || eye.activeFocus ? Theme.text : Theme.mutedText
            }
            background: Item {}
        }
    }

    Label {
        text: field.help
        visible: text !== ""
        color: Theme.mutedText
        font.pixelSize: Theme.smallSize
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }

    readonly property bool mirrored: LayoutMirroring.enabled
}
