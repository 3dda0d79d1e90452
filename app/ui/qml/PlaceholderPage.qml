import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A page that shows its title and, while there is one, the shell's error.
Item {
    id: page

    property string title
    property string error

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        ErrorBanner {
            visible: page.error !== ""
            text: page.error
            Layout.fillWidth: true
        }

        Label {
            objectName: "placeholderTitle"
            text: page.title
            color: Theme.text
            font.pixelSize: Theme.headingSize
            font.bold: true
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
