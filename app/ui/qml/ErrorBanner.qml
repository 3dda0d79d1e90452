import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A full-width box in red tones with the error text, wrapped over as many lines as needed.
Rectangle {
    id: banner
    objectName: "errorBanner"

    property string text

    implicitHeight: row.implicitHeight + 24
    radius: Theme.smallRadius
    color: Theme.errorBackground
    border.color: Theme.errorBorder
    border.width: 1

    Accessible.role: Accessible.AlertMessage
    Accessible.name: banner.text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Icon {
            name: "error"
            color: Theme.errorIcon
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }

        Label {
            objectName: "errorText"
            // Text from outside the view: with no alignment set, it is aligned and ordered by
            // its own first strong character, whatever the interface language.
            text: banner.text
            color: Theme.errorText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
