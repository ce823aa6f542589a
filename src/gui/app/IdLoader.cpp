/*
 * Turns a folder into a program path and tries at most two folders, stopping at the first success.
 * An empty starter is replaced by startDetached(), so a caller can pass its own.
 */
#include "gui/app/IdLoader.h"

#include "core/common/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace kestrelon::gui {

bool IdLoader::startDetached(const QString& program, const QString& folder)
{
    if (!QFileInfo(program).isExecutable())
        return false;
    return QProcess::startDetached(program, {}, folder);
}

bool IdLoader::start(const core::IniFile& ini, const QString& programFolder, const Starter& starter)
{
    const Starter run = starter ? starter : Starter(&IdLoader::startDetached);
    const auto attempt = [&](const QString& folder) {
        // An unset path counts as a failed attempt; QDir would take an empty name for the current
        // directory.
        if (folder.isEmpty())
            return false;
        const QString program = QDir(folder).filePath(QString::fromLatin1(kProgram));
        return run(program, folder);
    };
    const QString configured = QString::fromStdString(ini.readString("IDLoader", "Path", ""));
    if (attempt(configured))
        return true;
    return attempt(QDir(programFolder).filePath(QStringLiteral("IDLoader")));
}

} // namespace kestrelon::gui
