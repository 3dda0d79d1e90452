// The settings page with its real state over a fake host and a local update service,
// on the offscreen platform.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

#include "app/core/language_catalogue.h"
#include "app/ui/settings_page_state.h"
#include "tests/app/ui/view_harness.h"
#include "tests/support/fake_update_service.h"
#include "tests/support/manual_clock.h"

namespace quorlin::test {
namespace {

using namespace std::chrono_literals;
using ui::SettingsPageState;
using ui::ShellState;

// Reports what the user could see: isVisible() is the effective visibility, so an item inside a
// hidden parent counts as hidden. A name that finds no item gives false too, so a false result
// says nothing about whether the item exists.
bool shown(ViewHarness& harness, const char* name)
{
    QQuickItem* item = harness.find(QString::fromLatin1(name));
    return item && item->isVisible();
}

// The settings page of a started shell, in English unless told otherwise.
class SettingsPageView {
public:
    // Leaves its outcome in `ready`, because a constructor cannot use the ASSERT macros, which
    // return from the function. A test must assert `ready` before it touches `state`, which stays
    // null when the shell or the page did not come up.
    explicit SettingsPageView(const char* language = "en")
    {
        ready = harness.waitForShell();
        if (!ready)
            return;
        harness.setLanguage(language);
        // The page is looked up only after this switch and the settling, since it has to be the
        // shell's current page with its bindings evaluated before its state can be read.
        harness.shell().go(ShellState::Settings);
        harness.settle();
        QQuickItem* page = harness.find(QStringLiteral("settingsPage"));
        // The page hands out its state as a plain QObject property. The cast gives null for a
        // missing or differently typed state, and `ready` turns false with it.
        state = page ? qobject_cast<SettingsPageState*>(page->property("pageState").value<QObject*>()) : nullptr;
        ready = state != nullptr;
        // With the manual clock in place, the save confirmation runs out only when a test calls
        // clock.advance(), so its length can be checked to the millisecond without real waiting.
        if (ready)
            state->editors()->setClock(&clock);
    }

    // Stores provider and mode through the controller instead of the page's controls, so a test
    // can also store a word for which there is no card. It starts from the current preferences,
    // which leaves the other fields as they are, and settles so that the page has followed by the
    // time it returns.
    void set(const char* provider, const char* mode)
    {
        AppPreferences preferences = harness.state->controller().preferences();
        preferences.setProviderWord(QString::fromLatin1(provider));
        preferences.setGoogleModeWord(QString::fromLatin1(mode));
        runTask(harness.state->controller().updatePreferences(preferences));
        harness.settle();
    }

    // Finds the text box inside a field by its object name. The lookup is repeated on every call,
    // so it also works after the page was left and opened again.
    QQuickItem* input(const char* field)
    {
        return ViewHarness::findIn(harness.find(QString::fromLatin1(field)), QStringLiteral("fieldInput"));
    }

    // Types into a field as a user would.
    void type(const char* field, const QString& typed)
    {
        // A fatal assertion in a void helper such as this one or press() ends the helper, not the
        // test that called it; the test runs on with the failure recorded.
        QQuickItem* box = input(field);
        ASSERT_NE(box, nullptr);
        // The key clicks go to the window, which passes them to the item with the active focus, so
        // without this line the text would not reach the field. Typing adds to what the field
        // already holds. Characters are sent as Latin-1, so Persian text cannot be typed this way.
        box->forceActiveFocus();
        for (QChar character : typed)
            QTest::keyClick(harness.window, character.toLatin1());
    }

    // Presses a control the way a screen reader does.
    void press(QQuickItem* item)
    {
        // Going through the accessibility interface needs no coordinates, so a control that is
        // scrolled out of the window can be pressed as well. It also makes the test fail when a
        // control offers no action interface.
        ASSERT_NE(item, nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        harness.settle();
    }

    void press(const char* name) { press(harness.find(QString::fromLatin1(name))); }

    // Runs `change`, then waits until the controller has stored the record it made and
    // the page has heard so (the file is written by then).
    template <typename Change>
    void storing(Change change)
    {
        // The spy has to exist before the change runs; a signal sent while `change` is still
        // running would otherwise be missed and the wait below would time out.
        QSignalSpy stored(state, &SettingsPageState::preferencesChanged);
        change();
        ASSERT_TRUE(processEventsUntil([&] { return !stored.isEmpty(); }));
        harness.settle();
    }

    // Reads the file from disk on each call, so the result is what was really stored and not what
    // the controller holds in memory. A missing or unreadable file gives an empty object, in which
    // every value() is undefined and its toString() is empty.
    QJsonObject settingsFile() const
    {
        QFile file(harness.folder() + QStringLiteral("/settings.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    ViewHarness harness;
    ManualClock clock;
    // Not owned, and fetched once by the constructor. It is not looked up again when a test leaves
    // the page and opens it anew.
    SettingsPageState* state = nullptr;
    bool ready = false;
};

// Walks through the four combinations of provider and mode and compares the visible fields with a
// table, then checks what pressing the provider cards stores.
TEST(SettingsPage, ProviderAndModeDecideWhichFieldsAndNotesShow)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    struct Case {
        const char* provider;
        const char* mode;
        bool modeList, cloudKey, aiStudioKey, custom, cloudNote;
        const char* modeShown;
    };
    const char* const cloudMode = "Google Cloud · Speech services";
    const char* const studioMode = "Google AI Studio · Live Translate";
    // The Cloud key belongs to Google's cloud mode and to the custom provider in both modes, while
    // the cloud note follows the mode alone: custom with aiStudio shows the key without the note.
    // Each row changes the stored record left by the row before it.
    const Case cases[] = {
        {"google", "cloud", true, true, false, false, true, cloudMode},
        {"google", "aiStudio", true, false, true, false, false, studioMode},
        {"custom", "aiStudio", false, true, false, true, false, studioMode},
        {"custom", "cloud", false, true, false, true, true, cloudMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " " + c.mode);
        view.set(c.provider, c.mode);
        EXPECT_EQ(shown(view.harness, "googleModeList"), c.modeList);
        EXPECT_EQ(shown(view.harness, "googleCloudKey"), c.cloudKey);
        EXPECT_EQ(shown(view.harness, "googleAiStudioKey"), c.aiStudioKey);
        EXPECT_EQ(shown(view.harness, "endpointField"), c.custom);
        EXPECT_EQ(shown(view.harness, "customKeyRow"), c.custom);
        EXPECT_EQ(shown(view.harness, "cloudNote"), c.cloudNote);
        const bool google = std::string_view(c.provider) == "google";
        EXPECT_EQ(view.harness.find(QStringLiteral("providerGoogle"))->property("selected").toBool(), google);
        EXPECT_EQ(view.harness.find(QStringLiteral("providerCustom"))->property("selected").toBool(), !google);
        // The box is compared in all four rows, also in the custom ones where the list is hidden:
        // a hidden list still has to follow the stored mode.
        QQuickItem* modeBox =
            ViewHarness::findIn(view.harness.find(QStringLiteral("googleModeList")), QStringLiteral("dropdownBox"));
        EXPECT_EQ(modeBox->property("displayText").toString(), QString::fromUtf8(c.modeShown));
    }

    // A card press writes its provider's word, also when the card is already selected or
    // the stored word is one this version does not know (no card is selected then).
    view.set("gemini", "cloud");
    EXPECT_FALSE(view.harness.find(QStringLiteral("providerGoogle"))->property("selected").toBool());
    EXPECT_FALSE(view.harness.find(QStringLiteral("providerCustom"))->property("selected").toBool());
    // The third press repeats the second on purpose: storing() waits for preferencesChanged, so
    // the row passes only if pressing an already selected card still stores the record and reports
    // it.
    const struct {
        const char* card;
        Provider chosen;
        const char* stored;
    } presses[] = {{"providerCustom", Provider::Custom, "custom"},
                   {"providerGoogle", Provider::Google, "google"},
                   {"providerGoogle", Provider::Google, "google"}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.card);
        view.storing([&] { view.press(press.card); });
        EXPECT_EQ(view.state->choices()->provider(), press.chosen);
        EXPECT_TRUE(view.harness.find(QString::fromLatin1(press.card))->property("selected").toBool());
        EXPECT_EQ(view.settingsFile().value(QStringLiteral("provider")).toString(), QString::fromLatin1(press.stored));
    }
}

// Checks both sides of the two width limits of the layout, one pixel apart, so that a shifted
// limit or a swapped comparison shows up.
TEST(SettingsPage, ModelFieldAndLanguageListsFollowThePageWidth)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    view.set("custom", "cloud");
    struct Case {
        int width; // narrow windows: the page is the window's width
        double model;
        double list; // 0: the full width of the row
    };
    // The model field changes between 639 (130 wide) and 640 (220). The language lists change
    // between 649, where they fill their row, and 650, where they are 293 wide. The two limits are
    // independent: at 640 the model field is already wide while the lists still fill the row.
    const Case cases[] = {{640, 220, 0}, {639, 130, 0}, {650, 220, 293}, {649, 220, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        view.harness.resize(c.width);
        // The limits concern the page's width, and the cases set the window's. If the two
        // differed, the numbers in the table would test other widths than they name.
        ASSERT_EQ(view.harness.find(QStringLiteral("settingsPage"))->width(), c.width);
        EXPECT_EQ(view.harness.find(QStringLiteral("modelField"))->width(), c.model);
        QQuickItem* source = view.harness.find(QStringLiteral("sourceLanguageList"));
        // A full-width list is compared with its parent's actual width, so this check does not
        // depend on the margins around the row.
        const double expected = c.list > 0 ? c.list : source->parentItem()->width();
        EXPECT_EQ(source->width(), expected);
        EXPECT_EQ(view.harness.find(QStringLiteral("appLanguageList"))->width(), expected);
    }
}

// Covers three rules of a save: fields hidden by the current provider are saved too, texts are
// stored trimmed, and keys go to the host's secrets instead of the settings file.
TEST(SettingsPage, SavingStoresTextsOfHiddenFieldsAndConfirmsForTwoSeconds)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    view.set("google", "aiStudio");
    // The blanks around the key are part of the test: the secret is expected as "studio-key".
    // Switching the provider afterwards hides the field before the save, and the typed text has to
    // survive that.
    view.type("googleAiStudioKey", QStringLiteral("  studio-key "));
    view.set("custom", "cloud");
    EXPECT_FALSE(shown(view.harness, "googleAiStudioKey"));
    view.type("endpointField", QStringLiteral("/x"));
    // Adds a blank to the default model, making "gpt-4o-mini ", which has to be stored without it.
    // The endpoint above is extended in the same way, so its stored value is the default address
    // followed by "/x".
    view.type("modelField", QStringLiteral(" "));

    view.press("saveButton");
    ASSERT_TRUE(processEventsUntil([&] { return view.state->editors()->saved(); }));
    view.harness.settle();
    const auto& secrets = view.harness.host->secrets;
    EXPECT_EQ(secrets.at("google_ai_studio_api_key"), "studio-key");
    // The two keys nobody typed are expected as empty entries, not as absent ones: the save writes
    // all three keys.
    EXPECT_EQ(secrets.at("google_cloud_api_key"), "");
    EXPECT_EQ(secrets.at("custom_api_key"), "");
    const QJsonObject file = view.settingsFile();
    EXPECT_EQ(file.value(QStringLiteral("customEndpoint")).toString(),
              QStringLiteral("https://api.openai.com/v1/chat/completions/x"));
    EXPECT_EQ(file.value(QStringLiteral("customModel")).toString(), QStringLiteral("gpt-4o-mini"));
    // A key must not end up in settings.json, which is a plain readable file.
    EXPECT_FALSE(file.contains(QStringLiteral("google_ai_studio_api_key")));
    EXPECT_EQ(text(view.harness.find(QStringLiteral("saveButton"))), QStringLiteral("Saved"));

    // The confirmation holds at 1999 ms and is gone at exactly 2000 ms. The button's text is read
    // after settling, because it follows the state through a binding.
    view.clock.advance(1999ms);
    EXPECT_TRUE(view.state->editors()->saved());
    view.clock.advance(1ms);
    view.harness.settle();
    EXPECT_EQ(text(view.harness.find(QStringLiteral("saveButton"))), QStringLiteral("Save settings"));
}

// The glossary is a text like the others: typed lines are stored by save, in either
// interface language, and the section says that the studio path ignores it.
TEST(SettingsPage, GlossaryIsStoredWhenSavedInBothLanguages)
{
    // The zero-width non-joiner cannot be seen in an editor, so it is written as an escape and
    // joined into the Persian texts. Without it the expected texts would look the same and still
    // not match.
    const QString zwnj = QStringLiteral("\u200C");
    struct Case {
        const char* language;
        QString title;
        QString liveApiNote;
    };
    const Case cases[] = {
        {"en", QStringLiteral("Names and context"), QStringLiteral("The Live API takes no instructions")},
        {"fa", QStringLiteral("نام") + zwnj + QStringLiteral("ها و زمینه"),
         QStringLiteral("Live API در حالت ترجمه دستورالعمل نمی") + zwnj + QStringLiteral("پذیرد")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Each language gets a view of its own. The check below that nothing is stored before
        // saving needs a glossary that the previous round has not filled.
        SettingsPageView view(c.language);
        ASSERT_TRUE(view.ready);
        QQuickItem* section = view.harness.find(QStringLiteral("translationAidsSection"));
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->property("title").toString(), c.title);
        // Only a fragment of the description is looked for, so the rest of the sentence can change
        // without touching this test.
        EXPECT_TRUE(section->property("description").toString().contains(c.liveApiNote));

        QQuickItem* glossary = view.harness.find(QStringLiteral("glossaryField"));
        ASSERT_NE(glossary, nullptr);
        glossary->forceActiveFocus();
        // Going through std::string drops the terminating zero, which a loop over the bare literal
        // would type as one more key. The line break is sent as the Return key, the way a user
        // starts a new line in the field.
        for (const char character : std::string("Ada = X\nBo = Y")) {
            if (character == '\n')
                QTest::keyClick(view.harness.window, Qt::Key_Return);
            else
                QTest::keyClick(view.harness.window, character);
        }
        EXPECT_EQ(view.settingsFile().value(QStringLiteral("glossary")).toString(), QString())
            << "not stored before saving";

        view.press("saveButton");
        ASSERT_TRUE(processEventsUntil([&] { return view.state->editors()->saved(); }));
        EXPECT_EQ(view.settingsFile().value(QStringLiteral("glossary")).toString(), QStringLiteral("Ada = X\nBo = Y"));
    }
}

// The daily limit and the user's prices are texts stored by save; a text that is not a
// number leaves the stored value as it was, and an emptied price returns to the table's.
TEST(SettingsPage, CostSettingsAreStoredWhenSaved)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    QQuickItem* recognition = view.harness.find(QStringLiteral("price_recognitionPerMinute"));
    ASSERT_NE(recognition, nullptr);
    EXPECT_EQ(recognition->property("label").toString(), QStringLiteral("Speech recognition, per minute"));
    // A comma is accepted as the decimal separator: "2,5" is stored as the number 2.5.
    view.type("dailyLimitField", QStringLiteral("2,5"));
    view.type("price_recognitionPerMinute", QStringLiteral("0.016"));
    view.type("price_liveInputPerMinute", QStringLiteral("x"));
    view.press("saveButton");
    ASSERT_TRUE(processEventsUntil([&] { return view.state->editors()->saved(); }));
    QJsonObject file = view.settingsFile();
    EXPECT_EQ(file.value(QStringLiteral("dailyLimit")).toDouble(), 2.5);
    // The whole object is compared, not one entry, which also proves that the "x" typed as the
    // live input price left no entry behind.
    EXPECT_EQ(file.value(QStringLiteral("priceOverrides")).toObject(),
              QJsonObject({{QStringLiteral("recognitionPerMinute"), 0.016}}));

    // The second save is awaited through its confirmation, not by reading the file over and
    // over: on Windows a reader holding settings.json open keeps the program from replacing it.
    view.clock.advance(2s);
    // The first confirmation has to be gone before the second save; otherwise the wait below would
    // see the old flag and return before anything was stored.
    ASSERT_FALSE(view.state->editors()->saved());
    // Typing adds to a field's text and cannot empty it, so the second round sets the texts on the
    // state directly. The emptied price has to take its entry out of priceOverrides, and "lots"
    // has to leave the limit at 2.5.
    view.state->editors()->setPriceText(QStringLiteral("recognitionPerMinute"), QString());
    view.state->editors()->setDailyLimitText(QStringLiteral("lots"));
    view.press("saveButton");
    ASSERT_TRUE(processEventsUntil([&] { return view.state->editors()->saved(); }));
    file = view.settingsFile();
    EXPECT_EQ(file.value(QStringLiteral("priceOverrides")).toObject(), QJsonObject());
    EXPECT_EQ(file.value(QStringLiteral("dailyLimit")).toDouble(), 2.5);
}

// A settings file that cannot be written (a folder in its place here; on Windows, a file
// another program keeps open) fails the save: the page's banner says why, no confirmation
// shows, and the typed text stays, so that a save after the cause is gone stores it.
TEST(SettingsPage, ASaveThatCannotWriteTheSettingsFileSaysWhy)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    const QString path = view.harness.folder() + QStringLiteral("/settings.json");
    // The started shell has already written the file, so removing it must succeed. The folder made
    // under the same name then blocks every attempt to write the settings there.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    view.type("dailyLimitField", QStringLiteral("3"));
    view.press("saveButton");
    // A failed save gives no confirmation to wait for, so the session's error is the sign that it
    // has ended.
    ASSERT_TRUE(processEventsUntil([&] { return !view.harness.session().error().isEmpty(); }));
    view.harness.settle();
    QQuickItem* banner =
        ViewHarness::findIn(view.harness.find(QStringLiteral("settingsPage")), QStringLiteral("errorText"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    // Only the start of the message is compared, since the harness folder in the path is not a
    // fixed text.
    EXPECT_THAT(banner->property("text").toString().toStdString(),
                testing::StartsWith("Could not save the settings to"));
    EXPECT_FALSE(view.state->editors()->saved());
    EXPECT_EQ(text(view.input("dailyLimitField")), QStringLiteral("3"));

    // rmdir() removes only an empty folder, so this also shows that the failed save left nothing
    // inside it.
    ASSERT_TRUE(QDir().rmdir(path));
    view.press("saveButton");
    ASSERT_TRUE(processEventsUntil([&] { return view.state->editors()->saved(); }));
    EXPECT_EQ(view.settingsFile().value(QStringLiteral("dailyLimit")).toDouble(), 3.0);
    // The successful save takes the failure off the banner.
    EXPECT_EQ(view.harness.session().error(), QString());
}

// The secrets are written before the preferences, so a refusal by the host must leave the stored
// endpoint and model untouched. Both are changed here to make a record stored too early visible.
TEST(SettingsPage, RefusedSecretStopsTheSaveWithoutConfirmation)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    view.set("custom", "cloud");
    view.harness.host->on("writeSecret", [](const channel::Value&) {
        return channel::error("SECRET_WRITE_FAILED", "The keyring is locked.");
    });
    view.type("endpointField", QStringLiteral("/other"));
    view.type("modelField", QStringLiteral("-large"));
    view.press("saveButton");
    // The host has received the call at this point, but its answer may still be on the way. The
    // settling after it lets the refusal reach the save before the results are checked.
    ASSERT_TRUE(processEventsUntil([&] { return view.harness.host->methodNames().back() == "writeSecret"; }));
    view.harness.settle();
    EXPECT_FALSE(view.state->editors()->saved());
    EXPECT_EQ(view.harness.state->controller().preferences().customEndpoint,
              QStringLiteral("https://api.openai.com/v1/chat/completions"));
    EXPECT_EQ(view.harness.state->controller().preferences().customModel, QStringLiteral("gpt-4o-mini"));
    // A refused secret leaves the session's error empty, unlike a settings file that cannot be
    // written, which is reported there.
    EXPECT_EQ(view.harness.session().error(), QString());
    // The typed text stays for another try.
    EXPECT_EQ(text(view.input("modelField")), QStringLiteral("gpt-4o-mini-large"));
}

// A save waits for the host's keyring before it reads the record again. The program may
// end in between, taking the page, the shell and the controller with it: the save ends
// quietly then, without touching any of them.
TEST(SettingsPage, ASaveWaitingForTheKeyringWhenTheProgramEndsEndsQuietly)
{
    // The objects are built by hand instead of through the harness, because the test has to
    // destroy the controller, the shell and the page one by one while the host and its messenger
    // live on to deliver the late answer.
    QTemporaryDir folder;
    channel::Messenger messenger{channel::qtMainThreadExecutor(QCoreApplication::instance())};
    FakePlatformHost host{messenger, folder.path().toStdString()};
    auto controller = std::make_unique<AppController>(messenger);
    runTask(controller->initialize());
    auto shell = std::make_unique<ShellState>(*controller, messenger);
    auto page = std::make_unique<SettingsPageState>();
    page->setShell(shell.get());
    page->editors()->setEndpointText(QStringLiteral("https://example.com/v1"));

    // The host now keeps its answers to writeSecret in `held` until the test sends them, which
    // stops the save at a known point: the call has been made and the answer is outstanding.
    host.holding.insert("writeSecret");
    page->editors()->save();
    ASSERT_TRUE(processEventsUntil([&] { return !host.held.empty(); }));
    // Taken down in the reverse order of construction, as the page refers to the shell and the
    // shell to the controller.
    page.reset();
    shell.reset();
    controller.reset();
    // Counted after the teardown and before the answer. The answer is a success, the case in which
    // a save would normally go on to its next step, so an unchanged count shows that it stopped
    // instead.
    const size_t calls = host.calls.size();
    host.held.front().send(channel::success());
    // The answer is a posted event: one pass delivers it and runs the save to its end.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.calls.size(), calls) << "nothing more is asked of the host";
}

// The two Google keys share one revealed state, whichever of their eyes is pressed; the custom key
// has its own. The custom provider with cloud mode is the starting point because it shows a Google
// key and the custom key side by side.
TEST(SettingsPage, OneEyeRevealsBothGoogleKeysButNotTheCustomKey)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    view.set("custom", "cloud");
    auto echo = [&](const char* field) { return view.input(field)->property("echoMode").toInt(); };
    const int hidden = 2; // TextInput.Password
    EXPECT_EQ(echo("googleCloudKey"), hidden);
    EXPECT_EQ(echo("customKey"), hidden);

    view.press(ViewHarness::findIn(view.harness.find(QStringLiteral("googleCloudKey")), QStringLiteral("eyeButton")));
    EXPECT_NE(echo("googleCloudKey"), hidden);
    EXPECT_EQ(echo("customKey"), hidden);
    // The AI Studio field's own eye has not been pressed yet. Its key is readable because the
    // Cloud field's eye set the shared state, and the change of provider did not reset it.
    view.set("google", "aiStudio");
    EXPECT_NE(echo("googleAiStudioKey"), hidden);

    // Pressing the other field's eye turns the shared state off again, which is then read back on
    // the Cloud field.
    view.press(
        ViewHarness::findIn(view.harness.find(QStringLiteral("googleAiStudioKey")), QStringLiteral("eyeButton")));
    view.set("custom", "cloud");
    EXPECT_EQ(echo("googleCloudKey"), hidden);

    // Opening the page anew hides the keys again.
    view.press(ViewHarness::findIn(view.harness.find(QStringLiteral("googleCloudKey")), QStringLiteral("eyeButton")));
    view.harness.shell().go(ShellState::Live);
    view.harness.settle();
    view.harness.shell().go(ShellState::Settings);
    view.harness.settle();
    EXPECT_EQ(echo("googleCloudKey"), hidden);
}

// Choosing a language has to change texts inside the page, in the top bar and in the list itself
// without a restart, and to be stored without the save button.
TEST(SettingsPage, AppLanguageSwitchesTheWholeInterfaceAtOnce)
{
    SettingsPageView view("fa");
    ASSERT_TRUE(view.ready);
    EXPECT_EQ(text(view.harness.find(QStringLiteral("settingsTitle"))), QStringLiteral("تنظیمات هوش مصنوعی و برنامه"));
    QQuickItem* box =
        ViewHarness::findIn(view.harness.find(QStringLiteral("appLanguageList")), QStringLiteral("dropdownBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("displayText").toString(), QStringLiteral("فارسی"));
    // Linux starts programs when the user logs in, Windows when it starts.
    const auto startupTitle = [&] {
        return view.harness.find(QStringLiteral("startupSwitch"))->property("title").toString();
    };
#ifdef Q_OS_WIN
    const QString startupFa = QStringLiteral("اجرا هنگام شروع ویندوز");
    const QString startupEn = QStringLiteral("Run when Windows starts");
#else
    const QString startupFa = QStringLiteral("اجرای کورلین هنگام ورود به سیستم");
    const QString startupEn = QStringLiteral("Start Quorlin when I log in");
#endif
    EXPECT_EQ(startupTitle(), startupFa);
    // Emits the signal a drop-down sends when the user picks an item, here the second one,
    // English. Emitting it does not move the box's own selection, so the text it shows afterwards
    // has to come from the stored language.
    view.storing([&] { QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 1)); });
    EXPECT_EQ(text(view.harness.find(QStringLiteral("settingsTitle"))), QStringLiteral("AI & app settings"));
    EXPECT_EQ(startupTitle(), startupEn);
    EXPECT_EQ(text(view.harness.find(QStringLiteral("topBarTitle"))), QStringLiteral("Settings"));
    EXPECT_EQ(box->property("displayText").toString(), QStringLiteral("English"));
    EXPECT_EQ(view.settingsFile().value(QStringLiteral("interfaceLanguage")).toString(), QStringLiteral("en"));
    // Choices are stored at once and apart from the text fields, so they must not set off the
    // "Saved" confirmation of the save button.
    EXPECT_FALSE(view.state->editors()->saved());
}

// A stored language code that the catalogue does not know must stay visible instead of leaving the
// list blank or being replaced silently.
TEST(SettingsPage, LanguageListsShowAStoredCodeTheCatalogueLacks)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    AppPreferences preferences = view.harness.state->controller().preferences();
    preferences.sourceLanguage = QStringLiteral("xx-YY");
    runTask(view.harness.state->controller().updatePreferences(preferences));
    view.harness.settle();
    QQuickItem* box =
        ViewHarness::findIn(view.harness.find(QStringLiteral("sourceLanguageList")), QStringLiteral("dropdownBox"));
    EXPECT_EQ(box->property("displayText").toString(), QStringLiteral("xx-YY"));
    // The 13 catalogue languages and one extra item for the unknown code. Item 0 is still the
    // catalogue's first language below, so the extra item does not stand at the front, and it
    // disappears (back to 13) as soon as a known language is chosen.
    EXPECT_EQ(box->property("count").toInt(), 14);
    view.storing([&] { QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 0)); });
    EXPECT_EQ(view.state->choices()->sourceLanguage(), QString::fromLatin1(languageCatalogue()[0].code));
    EXPECT_EQ(box->property("count").toInt(), 13);
}

// Works each choice on the page once and compares the complete settings file with the previous one
// plus a single changed field, so a control wired to a second field fails as well.
TEST(SettingsPage, EachChoiceStoresItsOwnFieldAndNoOther)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    struct Case {
        const char* control;
        int item; // a list's item to choose; -1 for a switch, which is pressed
        const char* field;
        QJsonValue stored;
    };
    // The rows run on one view and build on each other, so their order matters: the mode goes to
    // aiStudio first and back to cloud in the second row. The reverse order would begin with the
    // value already stored.
    const Case cases[] = {
        {"googleModeList", 0, "googleMode", QStringLiteral("aiStudio")},
        {"googleModeList", 1, "googleMode", QStringLiteral("cloud")},
        {"sourceLanguageList", 2, "sourceLanguage", QStringLiteral("ar-XA")},
        {"targetLanguageList", 2, "targetLanguage", QStringLiteral("ar-XA")},
        {"dubbingSwitch", -1, "dubbingEnabled", false},
        {"captionsSwitch", -1, "subtitlesEnabled", false},
        {"genderSwitch", -1, "automaticGender", false},
        {"voicePerSpeakerSwitch", -1, "voicePerSpeaker", true},
        {"catchUpSwitch", -1, "catchUp", false},
        {"contextSwitch", -1, "translationContext", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QJsonObject expected = view.settingsFile();
        // Guards the row itself: if the field already held the new value, the comparison below
        // would succeed without the control doing anything.
        ASSERT_NE(expected.value(QString::fromLatin1(c.field)), c.stored);
        expected.insert(QString::fromLatin1(c.field), c.stored);
        QQuickItem* control = view.harness.find(QString::fromLatin1(c.control));
        if (c.item >= 0)
            QMetaObject::invokeMethod(ViewHarness::findIn(control, QStringLiteral("dropdownBox")), "activated",
                                      Q_ARG(int, c.item));
        else
            view.press(ViewHarness::findIn(control, QStringLiteral("switchControl")));
        // On a timeout the file as it really is gets printed, which shows which field went wrong.
        ASSERT_TRUE(processEventsUntil([&] { return view.settingsFile() == expected; }))
            << QJsonDocument(view.settingsFile()).toJson().toStdString();
    }
}

// These two settings belong to the system, so the host is asked first. One request is refused and
// the other accepted, to compare the switch, the stored preference and the host's calls in both
// outcomes.
TEST(SettingsPage, SystemSwitchesMoveOnlyWhenTheHostAccepts)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    view.harness.host->on("setRunAtStartup", [](const channel::Value&) {
        return channel::error("RUN_AT_STARTUP_FAILED", "Access denied.");
    });
    struct Case {
        const char* control;
        const char* method;
        bool before;
        bool after;
    };
    // The refused startup switch goes from off to off, and the accepted tray switch from on to
    // off. Both end as false, so the `before` column is what tells the two apart.
    const Case cases[] = {{"startupSwitch", "setRunAtStartup", false, false},
                          {"traySwitch", "setCloseToTray", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QQuickItem* control =
            ViewHarness::findIn(view.harness.find(QString::fromLatin1(c.control)), QStringLiteral("switchControl"));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->property("checked").toBool(), c.before);
        const size_t calls = view.harness.host->calls.size();
        // storing() waits for preferencesChanged in the refused case too: the page needs that
        // signal to put a switch back after the press has toggled it on screen.
        view.storing([&] { view.press(control); });
        // Makes sure that the last entry checked next comes from this press and is not left over
        // from an earlier one.
        ASSERT_GT(view.harness.host->calls.size(), calls);
        EXPECT_EQ(view.harness.host->calls.back().method, c.method);
        EXPECT_EQ(control->property("checked").toBool(), c.after);
    }
    EXPECT_FALSE(view.harness.state->controller().preferences().launchAtStartup);
    EXPECT_FALSE(view.harness.state->controller().preferences().closeToTray);
    EXPECT_EQ(view.harness.session().error(), QString());
}

// Every control a user can press, toggle or open has a name in the interface language
// and a press action for screen readers.
TEST(SettingsPage, EveryControlIsNamedAndPressable)
{
    SettingsPageView view;
    ASSERT_TRUE(view.ready);
    // This combination shows a Google key and the custom key together, and so two eye buttons for
    // the walk below to find.
    view.set("custom", "cloud");
    for (const char* language : {"en", "fa"}) {
        view.harness.setLanguage(language);
        // Goes through the page's items level by level. Children are queued before their parent is
        // judged, because plain layout items are no controls themselves but contain them.
        QList<QQuickItem*> pending = {view.harness.find(QStringLiteral("settingsPage"))};
        QStringList names;
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            pending += item->childItems();
            // Buttons, cards and switches are recognised by the `checkable` property that Qt
            // Quick's button types share. A drop-down is not a button and lacks it, so it is
            // matched by its class.
            const bool control = item->property("checkable").isValid() || item->inherits("QQuickComboBox");
            if (!item->isVisible() || !control)
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
            ASSERT_NE(accessible, nullptr);
            const QString name = accessible->text(QAccessible::Name);
            SCOPED_TRACE(item->objectName().toStdString() + " " + language);
            EXPECT_FALSE(name.isEmpty());
            ASSERT_NE(accessible->actionInterface(), nullptr);
            EXPECT_TRUE(
                accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            names << name;
        }
        // Two cards, two eyes, three lists, five switches, the update and save buttons.
        EXPECT_GE(names.size(), 2 + 2 + 3 + 5 + 2) << names.join(u'|').toStdString();
        // A name that is merely not empty could still be in the wrong language; this one name is
        // compared to show that the names follow the switch.
        EXPECT_TRUE(names.contains(std::string_view(language) == "fa" ? QStringLiteral("ذخیره تنظیمات")
                                                                      : QStringLiteral("Save settings")));
    }
}

// A settings page whose update check talks to a local service over TLS. Answers are queued with
// service.enqueue() before the check that is to receive them.
class UpdateSectionView : public SettingsPageView {
public:
    UpdateSectionView()
    {
        // The base constructor may have given up early, and then `state` is null and there is
        // nothing to connect.
        if (!ready)
            return;
        UpdateConnection connection;
        connection.address = service.address();
        connection.connectTimeout = 2s;
        // Kept short because one test waits for this limit to run out in real time; the manual
        // clock is given to the editors, not to the update check.
        connection.responseStartTimeout = 300ms;
        connection.tlsConfiguration = clientTlsConfigurationTrustingTestAuthority();
        state->updateCheck()->setUpdateConnection(connection);
    }

    // The press starts the check before it returns, so waiting for checkingUpdate() to turn false
    // cannot end ahead of the check itself.
    void check()
    {
        press("checkUpdateButton");
        ASSERT_TRUE(processEventsUntil([&] { return !state->updateCheck()->checkingUpdate(); }));
        harness.settle();
    }

    FakeUpdateService service;
};

// Runs one page through a timeout, a version without a link, one with a link, a refused link and
// an up-to-date answer. Keeping the same page also shows that each result clears what the one
// before it left on screen.
TEST(SettingsPage, UpdateCheckShowsItsResultsAndOpensTheLink)
{
    UpdateSectionView view;
    ASSERT_TRUE(view.ready);
    QQuickItem* checkButton = view.harness.find(QStringLiteral("checkUpdateButton"));
    EXPECT_EQ(text(view.harness.find(QStringLiteral("currentVersion"))),
              QStringLiteral("Current version: ") + QString::fromLatin1(appVersion));
    EXPECT_FALSE(shown(view.harness, "updateMessage"));

    // A stalled service: the button is disabled with a spinner until the limit expires.
    view.service.enqueue(FakeUpdateService::Response::stalled());
    // Pressed directly instead of through check(), which would wait for the end and miss the busy
    // state. The settling inside press() has to finish within the 300 ms limit for the next lines
    // to see the check still running.
    view.press(checkButton);
    EXPECT_TRUE(view.state->updateCheck()->checkingUpdate());
    EXPECT_FALSE(checkButton->isEnabled());
    EXPECT_TRUE(ViewHarness::findIn(checkButton, QStringLiteral("busyIndicator"))->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return !view.state->updateCheck()->checkingUpdate(); }));
    view.harness.settle();
    EXPECT_TRUE(checkButton->isEnabled());
    EXPECT_EQ(text(view.harness.find(QStringLiteral("updateMessage"))),
              QStringLiteral("The update server took too long to answer."));
    EXPECT_FALSE(shown(view.harness, "openUpdateButton"));

    // A newer version without a link: announced, no button, the note instead.
    view.service.enqueue(
        200, R"({"status":true,"data":{"new_version":"99.0","sections":{"changelog":"<b>New</b> voice"}}})");
    view.check();
    EXPECT_EQ(text(view.harness.find(QStringLiteral("updateMessage"))),
              QStringLiteral("Version 99.0 is ready to download."));
    // Each tag of the changelog becomes a space and the ends are trimmed: "<b>New</b> voice" turns
    // into " New  voice" and then "New  voice". The two inner spaces are the closing tag's and the
    // text's own.
    EXPECT_EQ(text(view.harness.find(QStringLiteral("updateChangelog"))), QStringLiteral("New  voice"));
    EXPECT_FALSE(shown(view.harness, "openUpdateButton"));
    EXPECT_TRUE(shown(view.harness, "noLinkNote"));

    // With a link: the button opens it through the host; a refusal keeps the button.
    view.service.enqueue(
        200, R"({"status":true,"data":{"new_version":"99.0","download_link":"https://quorlin.app/get/99.0"}})");
    view.check();
    EXPECT_FALSE(shown(view.harness, "noLinkNote"));
    ASSERT_TRUE(shown(view.harness, "openUpdateButton"));
    view.press("openUpdateButton");
    // The program does not open the link itself but asks the host, so the request is awaited among
    // the host's calls and its address compared with the one the service sent.
    ASSERT_TRUE(processEventsUntil([&] { return view.harness.host->methodNames().back() == "openUrl"; }));
    EXPECT_EQ(FakePlatformHost::text(view.harness.host->calls.back().arguments, "url"), "https://quorlin.app/get/99.0");

    view.harness.host->on("openUrl", [](const channel::Value&) { return channel::error("OPEN_URL", "No browser."); });
    view.press("openUpdateButton");
    ASSERT_TRUE(processEventsUntil(
        [&] { return view.state->updateCheck()->updateMessage().startsWith(QStringLiteral("The update link")); }));
    view.harness.settle();
    // The message joins the page's own words with the host's explanation, "No browser."; the error
    // code OPEN_URL is not shown to the user.
    EXPECT_EQ(view.state->updateCheck()->updateMessage().toStdString(),
              "The update link could not be opened: No browser.");
    EXPECT_TRUE(shown(view.harness, "openUpdateButton"));
    // A link that failed to open does not take back the result of the check, so the user can press
    // the button again.
    EXPECT_TRUE(view.state->updateCheck()->updateAvailable());

    // An up-to-date answer replaces it all.
    view.service.enqueue(200, R"({"status":false,"msg":"No update found"})");
    view.check();
    EXPECT_EQ(text(view.harness.find(QStringLiteral("updateMessage"))),
              QStringLiteral("No new version has been released."));
    EXPECT_FALSE(shown(view.harness, "openUpdateButton"));
    // Failures of the update section are told in its own message and must not appear as an error
    // of the live session.
    EXPECT_EQ(view.harness.session().error(), QString());
}

} // namespace
} // namespace quorlin::test
