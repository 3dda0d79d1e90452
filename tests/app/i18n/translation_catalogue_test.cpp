// The translation catalogues against the code: every text the code marks for
// translation has a finished translation, the program carries them, and Persian
// literals stay out of the code except in the places meant for them.
#include <set>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gmock/gmock.h>

namespace quorlin::test {
namespace {

const QString sourceDir = QStringLiteral(QUORLIN_SOURCE_DIR);

struct Message {
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type; // "" when finished; "unfinished", "vanished" or "obsolete" otherwise
};

std::vector<Message> readCatalogue(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            Message message{context, {}, {}, {}, {}};
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    message.source = xml.readElementText();
                } else if (xml.name() == QLatin1String("comment")) {
                    message.comment = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    message.type = xml.attributes().value(QLatin1String("type")).toString();
                    message.translation = xml.readElementText();
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages.push_back(message);
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

std::string describe(const Message& message)
{
    // Put together as QString: GCC 12 at -O3 warns wrongly about std::string's operator+.
    QString text = QLatin1Char('"') + message.source + QLatin1Char('"');
    if (!message.comment.isEmpty())
        text += QStringLiteral(" (") + message.comment + QLatin1Char(')');
    return text.toStdString();
}

QStringList catalogues()
{
    QStringList found;
    QDirIterator it(sourceDir + QStringLiteral("/app/i18n"), {QStringLiteral("quorlin_*.ts")}, QDir::Files);
    while (it.hasNext())
        found << it.next();
    return found;
}

TEST(TranslationCatalogue, EveryTextOfTheCodeHasAFinishedTranslationAndNoOtherIsThere)
{
    ASSERT_FALSE(catalogues().isEmpty());
    for (const QString& catalogue : catalogues()) {
        SCOPED_TRACE(catalogue.toStdString());
        std::set<std::string> known;
        for (const Message& message : readCatalogue(catalogue)) {
            EXPECT_EQ(message.context, QStringLiteral("Quorlin")) << describe(message);
            EXPECT_TRUE(message.type.isEmpty() && !message.translation.isEmpty())
                << describe(message) << " is not translated";
            known.insert(describe(message));
        }

        // lupdate reads the code as the translators' tools do: a text it adds is missing
        // from the catalogue, one it marks vanished is no longer in the code.
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("catalogue.ts"));
        ASSERT_TRUE(QFile::copy(catalogue, copy));
        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(QUORLIN_LUPDATE),
                      {QStringLiteral("-locations"), QStringLiteral("none"), sourceDir + QStringLiteral("/app"),
                       sourceDir + QStringLiteral("/host"), QStringLiteral("-ts"), copy});
        ASSERT_TRUE(lupdate.waitForFinished(60000));
        ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
        for (const Message& message : readCatalogue(copy)) {
            if (message.type == QLatin1String("unfinished") && !known.contains(describe(message)))
                ADD_FAILURE() << describe(message) << " is in the code but not in the catalogue";
            else if (!message.type.isEmpty())
                ADD_FAILURE() << describe(message) << " is in the catalogue but no longer in the code";
        }
    }
}

TEST(TranslationCatalogue, TheProgramCarriesEveryTranslation)
{
    for (const QString& catalogue : catalogues()) {
        SCOPED_TRACE(catalogue.toStdString());
        const QString language = catalogue.section(QLatin1Char('_'), -1).chopped(3);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/quorlin_") + language));
        for (const Message& message : readCatalogue(catalogue)) {
            const QByteArray context = message.context.toUtf8();
            const QByteArray source = message.source.toUtf8();
            const QByteArray comment = message.comment.toUtf8();
            EXPECT_EQ(translator.translate(context, source, comment.isEmpty() ? nullptr : comment.constData()),
                      message.translation)
                << describe(message);
        }
    }
}

// Persian is written in the catalogues and, for the texts that are Persian in every
// interface language, in app/i18n/persian_texts.h. Besides them only the language list
// names languages in their own script.
TEST(PersianTexts, AreWrittenOnlyInTheirPlaces)
{
    const QStringList allowed = {QStringLiteral("app/i18n/persian_texts.h"),
                                 QStringLiteral("app/core/language_catalogue.cpp")};
    const QRegularExpression persian(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    QStringList offenders;
    int scanned = 0;
    for (const QString& folder : {QStringLiteral("app"), QStringLiteral("host")}) {
        QDirIterator it(
            sourceDir + QLatin1Char('/') + folder,
            {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
            ++scanned;
            const QString relative = file.fileName().mid(sourceDir.size() + 1);
            if (!allowed.contains(relative) && QString::fromUtf8(file.readAll()).contains(persian))
                offenders << relative;
        }
    }
    EXPECT_GT(scanned, 50);
    EXPECT_TRUE(offenders.isEmpty()) << "Persian in " << offenders.join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace quorlin::test
