pragma Singleton
import QtQuick

// The program's one dark theme: colours, radii, type sizes, animation times and the widths
// at which layouts change.
QtObject {
    readonly property color background: "#0e1016"
    readonly property color surface: "#161922"
    readonly property color surfaceRaised: "#1d212c"
    readonly property color sidebar: "#12141b"
    readonly property color border: "#262b37"
    readonly property color hover: "#1f2330"
    readonly property color text: "#eceef4"
    readonly property color mutedText: "#8c93a6"
    readonly property color accent: "#7c6cff"
    readonly property color accentStrong: "#5b4de0"
    readonly property color accentSoft: "#262145"
    readonly property color errorBackground: "#3a1519"
    readonly property color errorBorder: "#7f1d1d"
    readonly property color errorText: "#fecaca"
    readonly property color errorIcon: "#f87171"
    readonly property color mutedDot: "#4b5163"
    readonly property color heroGlow: "#211d3d"
    readonly property color voiceColour: "#38bdf8"
    readonly property color captionColour: "#34d399"
    readonly property color stopColour: "#e0435a"

    readonly property int radius: 14
    readonly property int smallRadius: 10
    // Type sizes, in pixels, smallest first.
    readonly property int microSize: 10
    readonly property int tinySize: 11
    readonly property int smallSize: 12
    readonly property int bodySize: 14
    readonly property int largeSize: 16
    readonly property int brandSize: 18
    readonly property int titleSize: 20
    readonly property int headingSize: 22
    readonly property int displaySize: 26

    readonly property string fontFamily: "Segoe UI"
    // False turns every animation of the views into an immediate change (the view tests
    // set it, so that what they check is there at once).
    property bool animated: true
    readonly property int themeAnimation: animated ? 200 : 0
    readonly property int pageFade: animated ? 220 : 0
    readonly property int toggleAnimation: animated ? 120 : 0
    readonly property int sidebarWidth: 244

    // Breakpoints: each width is already the wide layout.
    // The window: the sidebar instead of the strip under the top bar.
    readonly property int wideBreakpoint: 940
    // The live page: the "Gemini AI" tag, the summaries and the two cards side by side.
    readonly property int livePageBreakpoint: 780
    // The session card: the start button beside the text instead of below it.
    readonly property int heroBreakpoint: 600
    // The settings page: the language lists two to a row.
    readonly property int languageColumnsBreakpoint: 650
    // The settings page: the wide model field beside the custom provider's key.
    readonly property int modelFieldBreakpoint: 640
}
