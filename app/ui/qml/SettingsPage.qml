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
    // The parts of the page's state, one concern each.
    readonly property SettingsChoices choices: settingsState.choices
    readonly property SettingsEditors editors: settingsState.editors
    readonly property SystemOptions systemOptions: settingsState.systemOptions
    readonly property UpdateCheckState updateCheck: settingsState.updateCheck
    readonly property bool google: page.choices.provider === Choices.Provider.Google
    readonly property bool custom: page.choices.provider === Choices.Provider.Custom
    readonly property bool cloud: page.choices.googleMode === Choices.GoogleMode.Cloud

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
                    onClicked: page.choices.setProvider(Choices.Provider.Google)
                    Layout.fillWidth: true
                }

                ProviderCard {
                    objectName: "providerCustom"
                    label: qsTranslate("Quorlin", "Custom OpenAI-compatible model")
                    iconName: "code"
                    accentColor: "#2fbf8f"
                    selected: page.custom
                    onClicked: page.choices.setProvider(Choices.Provider.Custom)
                    Layout.fillWidth: true
                }

                SettingsDropdown {
                    objectName: "googleModeList"
                    visible: page.google
                    label: qsTranslate("Quorlin", "Google API mode")
                    items: [
                        { value: Choices.GoogleMode.AiStudio, label: qsTranslate("Quorlin", "Google AI Studio · Live Translate") },
                        { value: Choices.GoogleMode.Cloud, label: qsTranslate("Quorlin", "Google Cloud · Speech services") }
                    ]
                    value: page.choices.googleMode
                    onSelected: value => page.choices.setGoogleMode(value)
                    Layout.fillWidth: true
                }

                KeyField {
                    id: googleCloudField
                    objectName: "googleCloudKey"
                    visible: page.custom || page.cloud
                    label: qsTranslate("Quorlin", "Google Cloud API key")
                    help: qsTranslate("Quorlin", "Used for Cloud Speech-to-Text and dubbed speech.")
                    text: visible ? page.editors.googleCloudKeyText : ""
                    revealed: page.editors.showGoogleKeys
                    showText: qsTranslate("Quorlin", "Show the key")
                    hideText: qsTranslate("Quorlin", "Hide the key")
                    onEdited: text => page.editors.googleCloudKeyText = text
                    onEyePressed: page.editors.toggleGoogleKeys()
                    Layout.fillWidth: true
                }

                KeyField {
                    objectName: "googleAiStudioKey"
                    visible: page.google && page.choices.googleMode === Choices.GoogleMode.AiStudio
                    label: qsTranslate("Quorlin", "Google AI Studio API key")
                    help: qsTranslate("Quorlin", "Uses %1 for live audio translation.").arg(page.choices.studioModel)
                    text: visible ? page.editors.googleAiStudioKeyText : ""
                    revealed: page.editors.showGoogleKeys
                    showText: googleCloudField.showText
                    hideText: googleCloudField.hideText
                    onEdited: text => page.editors.googleAiStudioKeyText = text
                    onEyePressed: page.editors.toggleGoogleKeys()
                    Layout.fillWidth: true
                }

                KeyField {
                    objectName: "endpointField"
                    visible: page.custom
                    secret: false
                    label: qsTranslate("Quorlin", "API URL")
                    hint: "https://api.example.com/v1/chat/completions"
                    text: visible ? page.editors.endpointText : ""
                    onEdited: text => page.editors.endpointText = text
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
                        text: visible ? page.editors.customKeyText : ""
                        revealed: page.editors.showCustomKey
                        showText: googleCloudField.showText
                        hideText: googleCloudField.hideText
                        onEdited: text => page.editors.customKeyText = text
                        onEyePressed: page.editors.toggleCustomKey()
                    }

                    KeyField {
                        id: modelField
                        objectName: "modelField"
                        anchors.right: parent.right
                        width: page.width >= Theme.modelFieldBreakpoint ? 220 : 130
                        secret: false
                        label: qsTranslate("Quorlin", "Model")
                        hint: "model-name"
                        text: visible ? page.editors.modelText : ""
                        onEdited: text => page.editors.modelText = text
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
                        items: page.choices.languageItems(value)
                        value: page.choices.sourceLanguage
                        onSelected: value => page.choices.setSourceLanguage(value)
                    }

                    SettingsDropdown {
                        objectName: "targetLanguageList"
                        width: languageRow.listWidth
                        label: qsTranslate("Quorlin", "Dub & captions")
                        items: page.choices.languageItems(value)
                        value: page.choices.targetLanguage
                        onSelected: value => page.choices.setTargetLanguage(value)
                    }

                    SettingsDropdown {
                        objectName: "appLanguageList"
                        width: languageRow.listWidth
                        label: qsTranslate("Quorlin", "App language")
                        items: page.choices.interfaceLanguageItems(value)
                        value: page.choices.interfaceLanguage
                        onSelected: value => page.choices.setInterfaceLanguage(value)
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
                    text: page.editors.glossaryText
                    placeholderText: "term = translation"
                    color: Theme.text
                    placeholderTextColor: Theme.mutedText
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    Layout.fillWidth: true
                    Layout.minimumHeight: 96
                    Accessible.name: qsTranslate("Quorlin", "Glossary")
                    onTextChanged: page.editors.glossaryText = text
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
                    value: page.choices.translationContext
                    onSwitched: on => page.choices.setTranslationContext(on)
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
                    text: page.editors.dailyLimitText
                    onEdited: text => page.editors.dailyLimitText = text
                    Layout.fillWidth: true
                }

                Repeater {
                    objectName: "priceFields"
                    model: page.editors.priceItems()

                    KeyField {
                        required property var modelData
                        objectName: "price_" + modelData.key
                        secret: false
                        label: modelData.label
                        hint: modelData.price
                        text: modelData.text
                        onEdited: text => page.editors.setPriceText(modelData.key, text)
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
                    value: page.choices.dubbingEnabled
                    onSwitched: on => page.choices.setDubbingEnabled(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "captionsSwitch"
                    title: qsTranslate("Quorlin", "Show live captions")
                    value: page.choices.subtitlesEnabled
                    onSwitched: on => page.choices.setSubtitlesEnabled(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "genderSwitch"
                    title: qsTranslate("Quorlin", "Choose male / female voice automatically")
                    value: page.choices.automaticGender
                    onSwitched: on => page.choices.setAutomaticGender(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "voicePerSpeakerSwitch"
                    title: qsTranslate("Quorlin", "A voice for each speaker")
                    subtitle: qsTranslate("Quorlin", "Low, middle and high speakers get different voices, chosen by the pitch of their speech.")
                    value: page.choices.voicePerSpeaker
                    onSwitched: on => page.choices.setVoicePerSpeaker(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "catchUpSwitch"
                    title: qsTranslate("Quorlin", "Catch up when the dub falls behind")
                    subtitle: qsTranslate("Quorlin", "More than 3 seconds behind, the dub plays up to 25% faster, at the same pitch, until it has caught up.")
                    value: page.choices.catchUp
                    onSwitched: on => page.choices.setCatchUp(on)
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
                    value: page.systemOptions.launchAtStartup
                    onSwitched: on => page.systemOptions.setLaunchAtStartup(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "traySwitch"
                    moveOnlyWhenAccepted: true
                    title: qsTranslate("Quorlin", "Keep running in the system tray when closed")
                    value: page.systemOptions.closeToTray
                    onSwitched: on => page.systemOptions.setCloseToTray(on)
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
                    text: qsTranslate("Quorlin", "Current version: %1").arg(page.updateCheck.appVersion)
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
                        busy: page.updateCheck.checkingUpdate
                        enabled: !page.updateCheck.checkingUpdate
                        onClicked: page.updateCheck.checkForUpdates()
                    }

                    ActionButton {
                        objectName: "openUpdateButton"
                        visible: page.updateCheck.updateAvailable && page.updateCheck.downloadLink !== ""
                        text: qsTranslate("Quorlin", "Open update")
                        iconName: "download"
                        look: "accent"
                        onClicked: page.updateCheck.openUpdate()
                    }
                }

                Label {
                    objectName: "updateMessage"
                    // Text from outside the view: with no alignment set, it is aligned and ordered by
                    // its own first strong character, whatever the interface language.
                    visible: page.updateCheck.hasUpdateResult
                    text: page.updateCheck.updateMessage
                    color: page.updateCheck.updateAvailable ? Theme.accent : Theme.mutedText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Label {
                    objectName: "updateChangelog"
                    // Text from outside the view: with no alignment set, it is aligned and ordered by
                    // its own first strong character, whatever the interface language.
                    visible: text !== ""
                    text: page.updateCheck.changelog
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.smallSize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Label {
                    objectName: "noLinkNote"
                    visible: page.updateCheck.updateAvailable && page.updateCheck.downloadLink === ""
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
                    text: page.editors.saved ? qsTranslate("Quorlin", "Saved") : qsTranslate("Quorlin", "Save settings")
                    iconName: page.editors.saved ? "check" : "save"
                    look: "accent"
                    onClicked: page.editors.save()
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
