// A process killed while it writes its settings leaves either the old or the new
// file, never a part of one.

#include <random>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "app/core/app_preferences.h"

namespace quorlin {
namespace {

TEST(SettingsCrashTest, AKillDuringWritesLeavesACompleteFile)
{
    QTemporaryDir folder;
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> pause(0, 40);

    for (int round = 0; round < 20; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(QUORLIN_SETTINGS_WRITER_LOOP), {folder.path()});
        ASSERT_TRUE(writer.waitForStarted(10000));
        ASSERT_TRUE(writer.waitForReadyRead(20000)) << "the writer did not finish its first write";
        QThread::msleep(pause(random)); // kill at a different point of the loop each round
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));

        QFile file(folder.path() + "/settings.json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "round " << round;
        const auto content = file.readAll().toStdString();
        const auto stored = nlohmann::json::parse(content, nullptr, false);
        ASSERT_TRUE(stored.is_object()) << "round " << round << ": a partial file of " << content.size() << " bytes";
        EXPECT_EQ(stored.size(), AppPreferences().toJson().size());
        const auto model = stored["customModel"].get<std::string>();
        ASSERT_FALSE(model.empty());
        EXPECT_EQ(model.find_first_not_of(model.front()), std::string::npos) << "round " << round;
    }
}

} // namespace
} // namespace quorlin
