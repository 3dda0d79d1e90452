#pragma once

#include <memory>
#include <optional>
#include <span>

#include <QString>

class QTranslator;

// Every translated text of the program, in the views (qsTranslate) and in C++
// (QCoreApplication::translate, QT_TRANSLATE_NOOP), uses the one context "Quorlin",
// written out at each call because lupdate reads only literals. With one context a
// text keeps its translation when it moves to another file; the few English texts
// with two Persian forms tell them apart by a disambiguation.

namespace quorlin {

// A language the interface can be shown in.
struct InterfaceLanguage {
    const char* code; // the interfaceLanguage preference, e.g. "fa"
    const char* name; // its English name, shown translated
};

// The interface languages in the order of the settings list. A language other than
// English needs its catalogue app/i18n/quorlin_<code>.ts as well.
std::span<const InterfaceLanguage> interfaceLanguages();

// Keeps the program's translated texts in one interface language: installs that
// language's catalogue, built into the program, for the whole program in place of the
// one installed before. English, the language of the source texts, and a language
// without a catalogue show the source texts. Main thread only.
class InterfaceTranslation {
public:
    InterfaceTranslation();
    ~InterfaceTranslation();
    InterfaceTranslation(const InterfaceTranslation&) = delete;
    InterfaceTranslation& operator=(const InterfaceTranslation&) = delete;

    // Switches to `code`; nothing happens when it is the language in use already.
    void use(const QString& code);

private:
    std::optional<QString> code_;
    std::unique_ptr<QTranslator> translator_;
};

} // namespace quorlin
