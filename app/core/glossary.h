#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorlin {

// One line of the user's glossary: a source term and the translation to use for it.
struct GlossaryEntry {
    QString term;
    QString translation;

    friend bool operator==(const GlossaryEntry&, const GlossaryEntry&) = default;
};

// The entries of the glossary text, one per line "term = translation": split at the
// first "=", both sides trimmed. Lines without "=" or with an empty side, and repeats of
// an earlier line, are skipped.
QList<GlossaryEntry> parseGlossary(const QString& text);

// The source terms of the entries, in their order, each once.
QStringList glossaryTerms(const QList<GlossaryEntry>& entries);

} // namespace quorlin
