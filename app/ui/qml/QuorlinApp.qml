import QtQuick
import Quorlin

// The application's root: the text direction of the interface language on every
// screen, the loading screen until start-up has ended, then the shell.
Item {
    id: root
    objectName: "quorlinApp"

    required property QuorlinAppState appState

    LayoutMirroring.enabled: root.appState.fa
    LayoutMirroring.childrenInherit: true

    Component.onCompleted: root.appState.start()

    Loader {
        anchors.fill: parent
        sourceComponent: root.appState.initialized ? shellComponent : loadingComponent
    }

    Component {
        id: loadingComponent
        LoadingScreen {}
    }

    Component {
        id: shellComponent
        // The Loader above creates it in this file's context, where `root` is known.
        // qmllint disable unqualified
        Shell {
            shell: root.appState.shell
            session: root.appState.session
            overlay: root.appState.overlay
        }
        // qmllint enable unqualified
    }
}
