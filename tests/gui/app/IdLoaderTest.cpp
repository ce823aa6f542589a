/*
 * Checks in which order the start of WinRos tries its folders: the one under the INI key first,
 * then IDLoader inside the program's own folder. The starter passed in launches nothing; it
 * records the attempts and decides which of them succeeds.
 */
#include "gui/app/IdLoader.h"

#include "core/common/IniFile.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace kestrelon;

namespace {

struct Attempts {
    QStringList programs;
    QStringList folders;
    int succeedAt = -1; // the attempt that starts (-1: none)
    // The callback keeps a pointer to this object, so the object must stay in place for as long as
    // the callback can be called.
    gui::IdLoader::Starter starter()
    {
        return [this](const QString& program, const QString& folder) {
            programs << program;
            folders << folder;
            // The attempt is already appended here, so size() - 1 is its index from 0. With
            // succeedAt = 1 the first call compares 0 and fails, the second compares 1 and starts.
            return programs.size() - 1 == succeedAt;
        };
    }
};

TEST(IdLoaderTest, StartsWinRosInTheConfiguredFolder)
{
    core::IniFile ini;
    ini.writeString("IDLoader", "Path", "/opt/idloader");
    Attempts attempts;
    attempts.succeedAt = 0;
    EXPECT_TRUE(gui::IdLoader::start(ini, QStringLiteral("/prog"), attempts.starter()));
    EXPECT_EQ(attempts.programs, QStringList { QStringLiteral("/opt/idloader/WinRos") });
    EXPECT_EQ(attempts.folders, QStringList { QStringLiteral("/opt/idloader") });
}

TEST(IdLoaderTest, WithoutTheKeyLooksInTheProgramsOwnFolderAndAFailureIsIgnored)
{
    core::IniFile ini;
    Attempts attempts;
    EXPECT_FALSE(gui::IdLoader::start(ini, QStringLiteral("/prog"), attempts.starter()));
    EXPECT_EQ(attempts.programs, QStringList { QStringLiteral("/prog/IDLoader/WinRos") });
}

TEST(IdLoaderTest, AFailedStartFromTheKeyTriesTheProgramsFolder)
{
    core::IniFile ini;
    ini.writeString("IDLoader", "Path", "/missing");
    Attempts attempts;
    attempts.succeedAt = 1;
    EXPECT_TRUE(gui::IdLoader::start(ini, QStringLiteral("/prog"), attempts.starter()));
    EXPECT_EQ(attempts.programs,
              (QStringList { QStringLiteral("/missing/WinRos"), QStringLiteral("/prog/IDLoader/WinRos") }));
}

} // namespace
