// The caption overlay window with real state objects over a fake host, on the offscreen
// platform: switched from the live page, its captions, text size, letting clicks through,
// and its place kept in settings.json.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gmock/gmock.h>

#include "app/ui/session_remote.h"
#include "tests/app/ui/view_harness.h"

namespace quorlin::test {
namespace {

// Joins the main window, the overlay and the settings file. Tests act on a switch or on the
// overlay's own buttons, let the harness settle, then read window flags and item properties
// directly. The file is written later than the screen changes, so checks on it wait with
// processEventsUntil.
class CaptionOverlay : public testing::Test {
protected:
    // The overlay can be looked up only once the shell is there. A failed ASSERT here makes the
    // framework skip the test body, so tests may use the overlay pointer unchecked.
    void SetUp() override
    {
        ASSERT_TRUE(harness.waitForShell());
        overlay = harness.window->findChild<QQuickWindow*>(QStringLiteral("captionOverlay"));
        ASSERT_NE(overlay, nullptr);
    }

    // Reads the file afresh on each call. A missing or unparsable file gives an empty object,
    // where toBool() is false and toInt() is 0, so a wait simply goes on until the value is
    // written.
    QJsonObject settingsFile() const
    {
        QFile file(harness.folder() + QStringLiteral("/settings.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QQuickItem* inOverlay(const char* name) const
    {
        return ViewHarness::findIn(overlay->contentItem(), QString::fromLatin1(name));
    }

    // Both switches carry the object name "toggleSwitch", so the named row is found first and the
    // switch inside it second.
    void flip(const char* toggle)
    {
        QQuickItem* control =
            ViewHarness::findIn(harness.find(QString::fromLatin1(toggle)), QStringLiteral("toggleSwitch"));
        // Leaves only this helper when it fails; the calling test runs on.
        ASSERT_NE(control, nullptr);
        QMetaObject::invokeMethod(control, "toggle");
        harness.settle();
    }

    ViewHarness harness;
    QQuickWindow* overlay = nullptr;
};

TEST_F(CaptionOverlay, ShownFromTheLivePageWithTheTwoNewestCaptionsEachInItsDirection)
{
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(overlay->flags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    flip("overlayToggle");
    EXPECT_TRUE(overlay->isVisible());
    // The window shows at once, but storing the choice needs the event loop to run.
    ASSERT_TRUE(processEventsUntil([&] { return settingsFile()[QStringLiteral("captionOverlayShown")].toBool(); }));
    EXPECT_TRUE(inOverlay("overlayNote")->isVisible()) << "a note until the first caption";

    for (const char* text : {"first", "second", "سلام دنیا"})
        harness.session().addLine({QStringLiteral("source of ") + QString::fromUtf8(text), QString::fromUtf8(text),
                                   QStringLiteral("گوینده 1"), QStringLiteral("MALE"), QDateTime::currentDateTime()});
    harness.settle();
    EXPECT_FALSE(inOverlay("overlayNote")->isVisible());
    QList<QQuickItem*> translated;
    // The lambda calls itself through the captured reference, which is why it is a std::function
    // with a name. Hidden items are left out, so the count below is of captions the user can see.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("overlayTranslated") && item->isVisible())
            translated.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(overlay->contentItem());
    ASSERT_EQ(translated.size(), 2);
    // The order of child items need not be their order on screen, so they are sorted by height:
    // index 0 is the upper caption.
    std::sort(translated.begin(), translated.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    // Oldest above, newest below, as subtitles run.
    EXPECT_EQ(text(translated[0]), QStringLiteral("second"));
    EXPECT_EQ(text(translated[1]), QStringLiteral("سلام دنیا"));
    EXPECT_EQ(translated[0]->property("effectiveHorizontalAlignment").toInt(), Qt::AlignLeft);
    EXPECT_EQ(translated[1]->property("effectiveHorizontalAlignment").toInt(), Qt::AlignRight);
    EXPECT_EQ(translated[1]->property("font").value<QFont>().pixelSize(), 30);

    // Text size within its limits, and the hide button.
    for (int i = 0; i < 30; ++i)
        QMetaObject::invokeMethod(inOverlay("overlayLarger"), "clicked");
    harness.settle();
    // One press down below gives 70, a step of 2. With the same step up from 30, 21 presses reach
    // 72 and the other 9 of the 30 must change nothing.
    EXPECT_EQ(translated[1]->property("font").value<QFont>().pixelSize(), 72);
    QMetaObject::invokeMethod(inOverlay("overlaySmaller"), "clicked");
    ASSERT_TRUE(
        processEventsUntil([&] { return settingsFile()[QStringLiteral("captionOverlayFontSize")].toInt() == 70; }));
    QMetaObject::invokeMethod(inOverlay("overlayHide"), "clicked");
    harness.settle();
    EXPECT_FALSE(overlay->isVisible());
    // Hiding from the overlay itself must also turn off the switch on the live page, or the next
    // flip there would do the opposite of what it shows.
    EXPECT_FALSE(ViewHarness::findIn(harness.find(QStringLiteral("overlayToggle")), QStringLiteral("toggleSwitch"))
                     ->property("checked")
                     .toBool());
}

TEST_F(CaptionOverlay, LettingClicksThroughIgnoresTheMouseUntilTurnedOffOnThePageOrInTheTray)
{
    flip("overlayToggle");
    EXPECT_FALSE(overlay->flags().testFlag(Qt::WindowTransparentForInput));
    flip("clickThroughToggle");
    EXPECT_TRUE(overlay->flags().testFlag(Qt::WindowTransparentForInput));
    // Passes at once when the value is already in the file and waits for it otherwise.
    EXPECT_TRUE(settingsFile()[QStringLiteral("captionOverlayClickThrough")].toBool() || processEventsUntil([&] {
                    return settingsFile()[QStringLiteral("captionOverlayClickThrough")].toBool();
                }));
    flip("clickThroughToggle");
    EXPECT_FALSE(overlay->flags().testFlag(Qt::WindowTransparentForInput));

    // The tray's items, which stay usable when the overlay takes no clicks.
    ui::SessionRemote tray(*harness.state);
    // The tray object shares the harness's state, so its setter must reach the window without any
    // switch being touched.
    tray.setClickThrough(true);
    harness.settle();
    EXPECT_TRUE(tray.clickThrough());
    EXPECT_TRUE(overlay->flags().testFlag(Qt::WindowTransparentForInput));
    tray.setClickThrough(false);
    harness.settle();
    EXPECT_FALSE(overlay->flags().testFlag(Qt::WindowTransparentForInput));
    harness.setLanguage("fa");
    // The same tray object is read after the language change: its texts follow the language and
    // are not fixed when it is made.
    EXPECT_EQ(tray.clickThroughText(), QStringLiteral("کلیک از زیرنویس رد شود"));
    EXPECT_EQ(tray.overlayText(), QStringLiteral("زیرنویس روی پنجره‌های دیگر"));
    tray.setOverlayShown(false);
    harness.settle();
    EXPECT_FALSE(overlay->isVisible());
}

// Where the user leaves it is stored; the real program's test restarts it there.
TEST_F(CaptionOverlay, ItsPlaceAndSizeAreStored)
{
    flip("overlayToggle");
    // Moves and sizes the window from code, in place of the user's drag.
    overlay->setGeometry(123, 456, 700, 200);
    // Waits for X alone. The other three values come from one snapshot taken afterwards, so all
    // four are expected in the same write.
    ASSERT_TRUE(processEventsUntil([&] { return settingsFile()[QStringLiteral("captionOverlayX")].toInt() == 123; }));
    const QJsonObject stored = settingsFile();
    EXPECT_EQ(stored[QStringLiteral("captionOverlayY")].toInt(), 456);
    EXPECT_EQ(stored[QStringLiteral("captionOverlayWidth")].toInt(), 700);
    EXPECT_EQ(stored[QStringLiteral("captionOverlayHeight")].toInt(), 200);
    // Pins the number of stored keys: a setting added to or removed from the file has to change
    // this number too.
    EXPECT_EQ(stored.keys().size(), 27);
}

} // namespace
} // namespace quorlin::test
