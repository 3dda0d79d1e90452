import QtQuick
import Quorlin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The settings: provider and mode, the keys and the custom endpoint, the languages, the
// output and system options, and the update check. Choices apply at once; the texts
// only when saved. Its state lives as long as the page is shown.
Item {
    id: page
    objectName: "settingsPage"

    required property ShellState shell
    // The shell's error banner text; "" when there is none.
    required property string error
    readonly property SettingsPageState pageState: settingsState
    readonly property bool fa: settingsState.fa
    readonly property bool google: settingsState.provider === "google"
    readonly property bool custom: settingsState.provider === "custom"
    readonly property bool cloud: settingsState.googleMode === "cloud"

    function t(english, persian) { return page.fa ? persian : english }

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
                    text: page.t("AI & app settings", "تنظیمات هوش مصنوعی و برنامه")
                    color: Theme.text
                    font.pixelSize: Theme.headingSize
                    font.bold: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }

                Label {
                    text: page.t("API keys are encrypted by the operating system and stay on this device.",
                                 "کلیدهای API با ابزار امن سیستم‌عامل رمزگذاری می‌شوند و روی همین دستگاه می‌مانند.")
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
                title: page.t("AI provider", "ارائه‌دهنده هوش مصنوعی")
                description: page.t("Choose the Google AI Studio live translation model or the Google Cloud speech and dubbing services.",
                                    "مسیر ترجمهٔ زنده با AI Studio یا سرویس‌های گفتار و دوبلهٔ Google Cloud را انتخاب کنید.")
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
                    label: page.t("Custom OpenAI-compatible model", "مدل اختصاصی سازگار با OpenAI")
                    iconName: "code"
                    accentColor: "#2fbf8f"
                    selected: page.custom
                    onClicked: settingsState.setProvider("custom")
                    Layout.fillWidth: true
                }

                SettingsDropdown {
                    objectName: "googleModeList"
                    visible: page.google
                    label: page.t("Google API mode", "حالت API گوگل")
                    items: [
                        { value: "aiStudio", label: page.t("Google AI Studio · Live Translate", "Google AI Studio · ترجمه زنده") },
                        { value: "cloud", label: page.t("Google Cloud · Speech services", "Google Cloud · سرویس‌های گفتار") }
                    ]
                    value: settingsState.googleMode
                    onSelected: value => settingsState.setGoogleMode(value)
                    Layout.fillWidth: true
                }

                KeyField {
                    id: googleCloudField
                    objectName: "googleCloudKey"
                    visible: page.custom || page.cloud
                    label: page.t("Google Cloud API key", "کلید Google Cloud API")
                    help: page.t("Used for Cloud Speech-to-Text and dubbed speech.",
                                 "برای Cloud Speech-to-Text و تولید صدای دوبله استفاده می‌شود.")
                    text: visible ? settingsState.googleCloudKeyText : ""
                    revealed: settingsState.showGoogleKeys
                    showText: page.t("Show the key", "نمایش کلید")
                    hideText: page.t("Hide the key", "پنهان کردن کلید")
                    onEdited: text => settingsState.googleCloudKeyText = text
                    onEyePressed: settingsState.toggleGoogleKeys()
                    Layout.fillWidth: true
                }

                KeyField {
                    objectName: "googleAiStudioKey"
                    visible: page.google && settingsState.googleMode === "aiStudio"
                    label: page.t("Google AI Studio API key", "کلید Google AI Studio API")
                    help: page.t("Uses gemini-3.5-live-translate-preview for live audio translation.",
                                 "از مدل gemini-3.5-live-translate-preview برای ترجمه زنده صدا استفاده می‌کند.")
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
                    label: page.t("API URL", "آدرس API")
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
                        label: page.t("Provider API key", "کلید API اختصاصی")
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
                        label: page.t("Model", "مدل")
                        hint: "model-name"
                        text: visible ? settingsState.modelText : ""
                        onEdited: text => settingsState.modelText = text
                    }
                }

                Label {
                    objectName: "cloudNote"
                    visible: page.cloud
                    text: page.t("Google Speech-to-Text and Text-to-Speech services must be enabled for your Google Cloud project.",
                                 "سرویس‌های Speech-to-Text و Text-to-Speech باید برای پروژه Google Cloud شما فعال باشند.")
                    color: Theme.mutedText
                    font.pixelSize: Theme.smallSize
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }

            SettingsSection {
                objectName: "languageSection"
                title: page.t("Languages", "زبان‌ها")
                description: page.t("Choose the spoken input language and the language for dubbing and captions.",
                                    "زبان گفتار ورودی و زبان دوبله و زیرنویس را انتخاب کنید.")
                Layout.fillWidth: true

                Flow {
                    id: languageRow
                    spacing: 8
                    Layout.fillWidth: true
                    readonly property real listWidth: page.width >= Theme.languageColumnsBreakpoint ? (page.width - 64) / 2 : width

                    SettingsDropdown {
                        objectName: "sourceLanguageList"
                        width: languageRow.listWidth
                        label: page.t("Source audio", "زبان صدای اصلی")
                        items: settingsState.languageItems(value)
                        value: settingsState.sourceLanguage
                        onSelected: value => settingsState.setSourceLanguage(value)
                    }

                    SettingsDropdown {
                        objectName: "targetLanguageList"
                        width: languageRow.listWidth
                        label: page.t("Dub & captions", "زبان دوبله و زیرنویس")
                        items: settingsState.languageItems(value)
                        value: settingsState.targetLanguage
                        onSelected: value => settingsState.setTargetLanguage(value)
                    }

                    SettingsDropdown {
                        objectName: "appLanguageList"
                        width: languageRow.listWidth
                        label: page.t("App language", "زبان برنامه")
                        items: settingsState.interfaceLanguageItems(value, page.fa)
                        value: settingsState.interfaceLanguage
                        onSelected: value => settingsState.setInterfaceLanguage(value)
                    }
                }
            }

            SettingsSection {
                objectName: "outputSection"
                title: page.t("Output & speakers", "خروجی و گوینده‌ها")
                description: page.t("The speaker voice is selected from an approximate pitch estimate in each speech segment.",
                                    "سبک صدای گوینده بر اساس تخمین تقریبی زیر و بمی در هر بخش گفتار انتخاب می‌شود.")
                Layout.fillWidth: true

                SettingsSwitch {
                    objectName: "dubbingSwitch"
                    title: page.t("Dub the translated voice", "پخش صدای دوبله")
                    subtitle: page.t("Turn captions on without voice dubbing if you prefer.",
                                     "اگر بخواهید می‌توانید فقط زیرنویس را فعال کنید.")
                    value: settingsState.dubbingEnabled
                    onSwitched: on => settingsState.setDubbingEnabled(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "captionsSwitch"
                    title: page.t("Show live captions", "نمایش زیرنویس زنده")
                    value: settingsState.subtitlesEnabled
                    onSwitched: on => settingsState.setSubtitlesEnabled(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "genderSwitch"
                    title: page.t("Choose male / female voice automatically", "انتخاب خودکار صدای مردانه / زنانه")
                    value: settingsState.automaticGender
                    onSwitched: on => settingsState.setAutomaticGender(on)
                    Layout.fillWidth: true
                }
            }

            SettingsSection {
                objectName: "backgroundSection"
                title: page.t("Windows background", "فعالیت پس‌زمینه ویندوز")
                description: page.t("Choose whether Quorlin starts with Windows and stays available in the system tray after its window is closed.",
                                    "مشخص کنید برنامه همراه ویندوز اجرا شود و پس از بستن پنجره در کنار ساعت سیستم بماند یا نه.")
                Layout.fillWidth: true

                SettingsSwitch {
                    objectName: "startupSwitch"
                    moveOnlyWhenAccepted: true
                    title: page.t("Run when Windows starts", "اجرا هنگام شروع ویندوز")
                    value: settingsState.launchAtStartup
                    onSwitched: on => settingsState.setLaunchAtStartup(on)
                    Layout.fillWidth: true
                }

                SettingsSwitch {
                    objectName: "traySwitch"
                    moveOnlyWhenAccepted: true
                    title: page.t("Keep running in the system tray when closed", "با بستن پنجره در کنار ساعت فعال بماند")
                    value: settingsState.closeToTray
                    onSwitched: on => settingsState.setCloseToTray(on)
                    Layout.fillWidth: true
                }
            }

            SettingsSection {
                objectName: "updateSection"
                title: page.t("App updates", "به‌روزرسانی برنامه")
                description: page.t("Version information comes from Quorlin's update service when you ask for it.",
                                    "اطلاعات نسخه هنگام درخواست شما از سرویس به\u200cروزرسانی Quorlin دریافت می\u200cشود.")
                Layout.fillWidth: true

                Label {
                    objectName: "currentVersion"
                    text: page.t("Current version", "نسخه فعلی") + ": " + settingsState.appVersion
                    color: Theme.text
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }

                Flow {
                    spacing: 10
                    Layout.fillWidth: true

                    ActionButton {
                        objectName: "checkUpdateButton"
                        text: page.t("Check for updates", "بررسی به‌روزرسانی")
                        iconName: "refresh"
                        busy: settingsState.checkingUpdate
                        enabled: !settingsState.checkingUpdate
                        onClicked: settingsState.checkForUpdates()
                    }

                    ActionButton {
                        objectName: "openUpdateButton"
                        visible: settingsState.updateAvailable && settingsState.downloadLink !== ""
                        text: page.t("Open update", "دریافت نسخه جدید")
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
                    text: page.t("No download link is registered for this update yet.",
                                 "هنوز پیوند دریافتی برای این نسخه ثبت نشده است.")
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
                    text: settingsState.saved ? page.t("Saved", "ذخیره شد") : page.t("Save settings", "ذخیره تنظیمات")
                    iconName: settingsState.saved ? "check" : "save"
                    look: "accent"
                    onClicked: settingsState.save()
                }

                Label {
                    objectName: "secretsNote"
                    height: 40
                    text: page.t("Secrets are never written to settings.json.", "کلیدها داخل فایل تنظیمات ذخیره نمی‌شوند.")
                    color: Theme.mutedText
                    font.pixelSize: Theme.smallSize
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Item { Layout.preferredHeight: 16 }
        }
    }
}
