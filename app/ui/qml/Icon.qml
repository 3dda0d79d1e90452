import QtQuick
import Quorlin

// A line icon in one colour, drawn on a 24 × 24 grid (app/ui/icons/<name>.svg):
// "equaliser", "captions", "sliders", "gear", "error", "chat", "sparkle" (outlined),
// "sparkleFilled", "code", "eye", "eyeOff", "refresh", "download", "save", "check",
// "translate", "speaker", "volumeDown", "globe", "pencil", "ear", "openInNew", "play" and
// "stop". Rendered at the item's pixel size, so it stays sharp at any scale.
Item {
    id: icon

    property string name
    property color color: Theme.text

    implicitWidth: 20
    implicitHeight: 20
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        // The colour travels without its "#", which would start the URL's fragment.
        source: icon.name === "" ? "" : "image://icons/" + icon.name + "?color=" + String(icon.color).substring(1)
        sourceSize.width: Math.ceil(icon.width)
        sourceSize.height: Math.ceil(icon.height)
    }
}
