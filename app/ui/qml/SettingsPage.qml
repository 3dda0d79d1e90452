import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The settings: provider and mode, the keys and the custom endpoint, the languages, the
// translation aids, the output and system options, and the update check. Choices apply at once; the texts
// only when saved. Its state lives as long as the page is shown.
Item {
    id: page
    objectName: "settingsPage"

    required property ShellState shell
    // The shell's error banner text; "" when there is none.
    required property string error
    // What the sessions listen to (the live page shows the same choice); none in views
    // shown without a session.
    property ListenToChoice listenTo: null
    readonly property SettingsPageState pageState: settingsState
    readonly property bool google: settingsState.provider === "google"
    readonly property bool custom: settingsState.provider === "custom"
    readonly property bool cloud: settingsState.googleMode === "cloud"

    SettingsPageState {
        id: settingsState
        objectName: "settingsPageState"
        shell: page.shell
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: column
            x: 16
            width: page.width - 32
            spacing: 16

            Item { Layout.preferredHeight: 8 }

            // Header
            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                Label {
                    objectName: "settingsTitle"
                    text: qsTranslate("Quorlin", "AI & app settings")
                    color: Theme.text
                    font.pixelSize: Theme.headingSize
                    font.bold: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }

                Label {
                    text: qsTranslate("Quorlin", "API keys are encrypted by the operating system and stay on this device.")
                    color: Theme.mutedText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }

            ErrorBanner {
                visible: page.error !== ""
                text: page.error
                Layout.fillWidth: true
            }

            SettingsSection {
                objectName: "providerSection"
                title: qsTranslate("Quorlin", "AI provider")
                description: qsTranslate("Quorlin", "Choose the Google AI Studio live translation model or the Google Cloud speech and dubbing services.")
                Layout.fillWidth: true

                ProviderCard {
                    objectName: "providerGoogle"
                    label: "Google Gemini"
                    iconName: "sparkle"
                    accentColor: "#4f8df7"
                    selected: page.google
                    onClicked: settingsState.setProvider("google")
                    Layout.fillWidth: true
                }

                ProviderCard {
                    objectName: "providerCustom"
                    label: qsTranslate("Quorlin", "Custom OpenAI-compatible model")
                    iconName: "code"
                    accentColor: "#2fbf8f"
                    selected: page.custom
                    onClicked: settingsState.setProvider("custom")
                    Layout.fillWidth: true
                }

                SettingsDropdown {
                    objectName: "googleModeList"
                    visible: page.google
                    label: qsTranslate("Quorlin", "Google API mode")
                    items: [
                        { value: "aiStudio", label: qsTranslate("Quorlin", "Google AI Studio · Live Translate") },
                        { value: "cloud", label: qsTranslate("Quorlin", "Google Cloud · Speech services") }
                    ]
                    value: settingsState.googleMode
                    onSelected: value => settingsState.setGoogleMode(value)
                    Layout.fillWidth: true
                }

                KeyField {
                    id: googleCloudField
                    objectName: "googleCloudKey"
                    visible: page.custom || page.cloud
                    label: qsTranslate("Quorlin", "Google Cloud API key")
                    help: qsTranslate("Quorlin", "Used for Cloud Speech-to-Text and dubbed speech.")
                    text: visible ? settingsState.googleCloudKeyText : ""
                    revealed: settingsState.showGoogleKeys
                    showText: qsTranslate("Quorlin", "Show the key")
                    hideText: qsTranslate("Quorlin", "Hide the key")
                    onEdited: text => settingsState.googleCloudKeyText = text
                    onEyePressed: settingsState.toggleGoogleKeys()
                    Layout.fillWidth: true
                }

                KeyField {
                    objectName: "googleAiStudioKey"
                    visible: page.google && settingsState.googleMode === "aiStudio"
                    label: qsTranslate("Quorlin", "Google AI Studio API key")
                    help: qsTranslate("Quorlin", "Uses gemini-3.5-live-translate-preview for live audio translation.")
                    text: visible ? settingsState.googleAiStudioKeyText : ""
                    revealed: settingsState.showGoogleKeys
                    showText: googleCloudField.showText
                    hideText: googleCloudField.hideText
                    onEdited: text => settingsState.googleAiStudioKeyText = text
                    onEyePressed: settingsState.toggleGoogleKeys()
                    Layout.fillWidth: true
                }

                KeyField {
                    objectName: "endpointField"
                    visible: page.custom
                    secret: false
                    label: qsTranslate("Quorlin", "API URL")
                    hint: "https://api.example.com/v1/chat/completions"
                    text: visible ? settingsState.endpointText : ""
                    onEdited: text => settingsState.endpointText = text
                    Layout.fillWidth: true
                }

                // The key takes the width the model field leaves.
                Item {
                    objectName: "customKeyRow"
                    visible: page.custom
                    implicitHeight: Math.max(customKeyField.implicitHeight, modelField.implicitHeight)
                    Layout.fillWidth: true

                    KeyField {
                        id: customKeyField
                        objectName: "customKey"
                        anchors.left: parent.left
                        anchors.right: modelField.left
                        anchors.rightMargin: 12
                        label: qsTranslate("Quorlin", "Provider API key")
                        text: visible ? settingsState.customKeyText : ""
                        revealed: settingsState.showCustomKey
                        showText: googleCloudField.showText
                        hideText: googleCloudField.hideText
                        onEdited: text => settingsState.customKeyText = text
                        onEyePressed: settingsState.toggleCustomKey()
                    }

                    KeyField {
                        id: modelField
                        objectName: "modelField"
                        anchors.right: parent.right
                        width: page.width >= Theme.modelFieldBreakpoint ? 220 : 130
                        secret: false
                        label: qsTranslate("Quorlin", "Model")
                        hint: "model-name"
                        text: visible ? settingsState.modelText : ""
                        onEdited: text => settingsState.modelText = text
                    }
                }

                Label {
                    objectName: "cloudNote"
                    visible: page.cloud
                    text: qsTranslate("Quorlin", "Google Speech-to-Text and Text-to-Speech services must be enabled for your Google Cloud project.")
                    color: Theme.mutedText
                    font.pixelSize: Theme.smallSize
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }

            SettingsSection {
                objectName: "languageSection"
                title: qsTranslate("Quorlin", "Languages")
                description: qsTranslate("Quorlin", "Choose the spoken input language and the language for dubbing and captions.")
                Layout.fillWidth: true

                Flow {
                    id: languageRow
                    spacing: 8
                    Layout.fillWidth: true
                    readonly property real listWidth: page.width >= Theme.languageColumnsBreakpoint ? (page.width - 64) / 2 : width

                    SettingsDropdown {
                        objectName: "sourceLanguageList"
                        width: languageRow.listWidth
                        label: qsTranslate("Quorlin", "Source audio")
                        items: settingsState.languageItems(value)
                        value: settingsState.sourceLanguage
                        onSelected: value => settingsState.setSourceLanguage(value)
                    }

                    SettingsDropdown {
                        objectName: "targetLanguageList"
                        width: languageRow.listWidth
                        label: qsTranslate("Quorlin", "Dub & captions")
                        items: settingsState.languageItems(value)
                        value: settingsState.targetLanguage
                        onSelected: value => settingsState.setTargetLanguage(value)
                    }

                    SettingsDropdown {
                        objectName: "appLanguageList"
                        width: languageRow.listWidth
                        label: qsTranslate("Quorlin", "App language")
                        items: settingsState.interfaceLanguageItems(value)
                        value: settingsState.interfaceLanguage
                        onSelected: value => settingsState.setInterfaceLanguage(value)
                    }
                }
            }

            SettingsSection {
                objectName: "translationAidsSection"
                title: qsTranslate("Quorlin", "Names and context")
                description: qsTranslate("Quorlin", "Help the cloud path with names, domain terms and the sentences before. The Live API takes no instructions in its translation mode, so neither applies to it.")
                Layout.fillWidth: true

                Label {
                    text: qsTranslate("Quorlin", "Glossary")
                    color: Theme.text
                    font.pixelSize: Theme.smallSize
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }

                TextArea {
                    id: glossaryField
                    objectName: "glossaryField"
                    // The user's own terms: with no alignment set, each line follows its own
                    // first strong character, whatever the interface language.
                    text: settingsState.glossaryText
                    placeholderText: "term = translation"
                    color: Theme.text
                    placeholderTextColor: Theme.mutedText
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    Layout.fillWidth: true
                    Layout.minimumHeight: 96
                    Accessible.name: qsTranslate("Quorlin", "Glossary")
                    onTextChanged: settingsState.glossaryText = text
                    background: Rectangle {
                        radius: Theme.smallRadius
                        color: Theme.surfaceRaised
                        border.color: glossaryField.activeFocus ? Theme.accent : Theme.border
                    }
                }

                Label {
                    objectName: "glossaryNote"
                    text: qsTranslate("Quorlin", "One entry a line: term = translation. The terms also help speech recognition. Stored when you save.")
                    color: Theme.mutedText
                    font.pixelSize: Theme.smallSize
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "contextSwitch"
                    title: qsTranslate("Quorlin", "Translate with the sentences before")
                    subtitle: qsTranslate("Quorlin", "Each translation request also carries the last three lines of this session, so it costs more.")
                    value: settingsState.translationContext
                    onSwitched: on => settingsState.setTranslationContext(on)
                    Layout.fillWidth: true
                }
            }

            SettingsSection {
                objectName: "costSection"
                title: qsTranslate("Quorlin", "Cost")
                description: qsTranslate("Quorlin", "The live page shows an estimate of what the services charge, from the prices below. It is not your bill: the services round, discount and charge by their own rules.")
                Layout.fillWidth: true

                KeyField {
                    objectName: "dailyLimitField"
                    secret: false
                    label: qsTranslate("Quorlin", "Daily limit in US dollars (empty: none)")
                    help: qsTranslate("Quorlin", "When today's estimate reaches it, the session stops before its next request.")
                    hint: "5.00"
                    text: settingsState.dailyLimitText
                    onEdited: text => settingsState.dailyLimitText = text
                    Layout.fillWidth: true
                }

                Repeater {
                    objectName: "priceFields"
                    model: settingsState.priceItems()

                    KeyField {
                        required property var modelData
                        objectName: "price_" + modelData.key
                        secret: false
                        label: modelData.label
                        hint: modelData.price
                        text: modelData.text
                        onEdited: text => settingsState.setPriceText(modelData.key, text)
                        Layout.fillWidth: true
                    }
                }
            }

            SettingsSection {
                objectName: "outputSection"
                title: qsTranslate("Quorlin", "Output & speakers")
                description: qsTranslate("Quorlin", "The speaker voice is selected from an approximate pitch estimate in each speech segment.")
                Layout.fillWidth: true

                Loader {
                    objectName: "settingsListenTo"
                    active: page.listenTo !== null
                    Layout.fillWidth: true
                    // The component's scope sees the page: ids from outside it are fine here.
                    // qmllint disable unqualified
                    sourceComponent: ListenToBox {
                        choice: page.listenTo
                    }
                    // qmllint enable unqualified
                }

                SettingsSwitch {
                    objectName: "dubbingSwitch"
                    title: qsTranslate("Quorlin", "Dub the translated voice")
                    subtitle: qsTranslate("Quorlin", "Turn captions on without voice dubbing if you prefer.")
                    value: settingsState.dubbingEnabled
                    onSwitched: on => settingsState.setDubbingEnabled(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "captionsSwitch"
                    title: qsTranslate("Quorlin", "Show live captions")
                    value: settingsState.subtitlesEnabled
                    onSwitched: on => settingsState.setSubtitlesEnabled(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "genderSwitch"
                    title: qsTranslate("Quorlin", "Choose male / female voice automatically")
                    value: settingsState.automaticGender
                    onSwitched: on => settingsState.setAutomaticGender(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "voicePerSpeakerSwitch"
                    title: qsTranslate("Quorlin", "A voice for each speaker")
                    subtitle: qsTranslate("Quorlin", "Low, middle and high speakers get different voices, chosen by the pitch of their speech.")
                    value: settingsState.voicePerSpeaker
                    onSwitched: on => settingsState.setVoicePerSpeaker(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "catchUpSwitch"
                    title: qsTranslate("Quorlin", "Catch up when the dub falls behind")
                    subtitle: qsTranslate("Quorlin", "More than 3 seconds behind, the dub plays up to 25% faster, at the same pitch, until it has caught up.")
                    value: settingsState.catchUp
                    onSwitched: on => settingsState.setCatchUp(on)
                    Layout.fillWidth: true
                }
            }

            SettingsSection {
                objectName: "backgroundSection"
                title: qsTranslate("Quorlin", "Windows background")
                description: qsTranslate("Quorlin", "Choose whether Quorlin starts with Windows and stays available in the system tray after its window is closed.")
                Layout.fillWidth: true

                SettingsSwitch {
                    objectName: "startupSwitch"
                    moveOnlyWhenAccepted: true
                    // Linux starts programs when the user logs in, not with the system.
                    title: Qt.platform.os === "windows" ? qsTranslate("Quorlin", "Run when Windows starts")
                                                        : qsTranslate("Quorlin", "Start Quorlin when I log in")
                    value: settingsState.launchAtStartup
                    onSwitched: on => settingsState.setLaunchAtStartup(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "traySwitch"
                    moveOnlyWhenAccepted: true
                    title: qsTranslate("Quorlin", "Keep running in the system tray when closed")
                    value: settingsState.closeToTray
                    onSwitched: on => settingsState.setCloseToTray(on)
                    Layout.fillWidth: true
                }
            }

            SettingsSection {
                objectName: "updateSection"
                title: qsTranslate("Quorlin", "App updates")
                description: qsTranslate("Quorlin", "Version information comes from Quorlin's update service when you ask for it.")
                Layout.fillWidth: true

                Label {
                    objectName: "currentVersion"
                    text: qsTranslate("Quorlin", "Current version: %1").arg(settingsState.appVersion)
                    color: Theme.text
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }

                Flow {
                    spacing: 10
                    Layout.fillWidth: true

                    ActionButton {
                        objectName: "checkUpdateButton"
                        text: qsTranslate("Quorlin", "Check for updates")
                        iconName: "refresh"
                        busy: settingsState.checkingUpdate
                        enabled: !settingsState.checkingUpdate
                        onClicked: settingsState.checkForUpdates()
                    }

                    ActionButton {
                        objectName: "openUpdateButton"
                        visible: settingsState.updateAvailable && settingsState.downloadLink !== ""
                        text: qsTranslate("Quorlin", "Open update")
                        iconName: "download"
                        look: "accent"
                        onClicked: settingsState.openUpdate()
                    }
                }

                Label {
                    objectName: "updateMessage"
                    // Text from outside the view: with no alignment set, it is aligned and ordered by
                    // its own first strong character, whatever the interface language.
                    visible: settingsState.hasUpdateResult
                    text: settingsState.updateMessage
                    color: settingsState.updateAvailable ? Theme.accent : Theme.mutedText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Label {
                    objectName: "updateChangelog"
                    // Text from outside the view: with no alignment set, it is aligned and ordered by
                    // its own first strong character, whatever the interface language.
                    visible: text !== ""
                    text: settingsState.changelog
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.smallSize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Label {
                    objectName: "noLinkNote"
                    visible: settingsState.updateAvailable && settingsState.downloadLink === ""
                    text: qsTranslate("Quorlin", "No download link is registered for this update yet.")
                    color: Theme.mutedText
                    font.pixelSize: Theme.smallSize
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }

            // Footer
            Flow {
                spacing: 12
                Layout.fillWidth: true

                ActionButton {
                    objectName: "saveButton"
                    text: settingsState.saved ? qsTranslate("Quorlin", "Saved") : qsTranslate("Quorlin", "Save settings")
                    iconName: settingsState.saved ? "check" : "save"
                    look: "accent"
                    onClicked: settingsState.save()
                }

                Label {
                    objectName: "secretsNote"
                    height: 40
                    text: qsTranslate("Quorlin", "Secrets are never written to settings.json.")
                    color: Theme.mutedText
                    font.pixelSize: Theme.smallSize
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Item { Layout.preferredHeight: 16 }
        }
    }
}
