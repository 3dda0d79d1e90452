#include "app/core/glossary.h"

namespace quorlin {

QList<GlossaryEntry> parseGlossary(const QString& text)
{
    QList<GlossaryEntry> entries;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        GlossaryEntry entry{line.first(equals).trimmed().toString(), line.sliced(equals + 1).trimmed().toString()};
        if (!entry.term.isEmpty() && !entry.translation.isEmpty() && !entries.contains(entry))
            entries.append(std::move(entry));
    }
    return entries;
}

QStringList glossaryTerms(const QList<GlossaryEntry>& entries)
{
    QStringList terms;
    for (const GlossaryEntry& entry : entries)
        terms.append(entry.term);
    terms.removeDuplicates();
    return terms;
}

} // namespace quorlin
