import QtQuick
import Quorlin

// The product's logo: a rounded square in the accent colour with an equaliser.
Rectangle {
    id: mark
    objectName: "brandMark"

    property real size: 40

    implicitWidth: size
    implicitHeight: size
    radius: size * 0.28
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.accent }
        GradientStop { position: 1; color: Theme.accentStrong }
    }

    Accessible.role: Accessible.Graphic
    Accessible.name: "Quorlin"

    Icon {
        anchors.centerIn: parent
        width: mark.size * 0.62
        height: mark.size * 0.62
        name: "equaliser"
        color: "#ffffff"
    }
}
