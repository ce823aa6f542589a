/*
 * Chooses an installed font family for a face and builds fonts of a fixed pixel size from it. The
 * first request looks up the families for the three faces together and keeps them for the life of
 * the process; platformFont and platformFamily both read that shared table. Where no candidate is
 * installed the table holds an empty text, which platformFont replaces with a generic family name.
 */
#include "gui/render/PlatformFonts.h"

#include <QFontDatabase>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace kestrelon::gui {

namespace {

constexpr std::size_t kFaces = 3;

// The enumerator's value is the slot in the table (Serif 0, Sans 1, Mono 2), so kFaces must grow
// with the enum.
std::size_t indexOf(PlatformFace face)
{
    return static_cast<std::size_t>(face);
}

QFont::StyleHint styleHintOf(PlatformFace face)
{
    switch (face) {
    case PlatformFace::Serif: return QFont::Serif;
    case PlatformFace::Mono: return QFont::TypeWriter;
    case PlatformFace::Sans: break;
    }
    return QFont::SansSerif;
}

// The generic family the font configuration resolves to the system's face of that kind.
QString genericFamilyOf(PlatformFace face)
{
    switch (face) {
    case PlatformFace::Serif: return QStringLiteral("Serif");
    case PlatformFace::Mono: return QStringLiteral("Monospace");
    case PlatformFace::Sans: break;
    }
    return QStringLiteral("Sans Serif");
}

// The font database is asked once per face: a picture is drawn many times a second in a loop.
const QString& chosenFamily(PlatformFace face)
{
    static std::once_flag once;
    static std::array<QString, kFaces> chosen;
    // call_once makes concurrent first callers wait until the table is filled; afterwards it is
    // read without a lock. The application object must exist by then, as QFontDatabase needs it,
    // and fonts installed later go unnoticed.
    std::call_once(once, [] {
        const QStringList installed = QFontDatabase::families();
        for (const PlatformFace each : { PlatformFace::Serif, PlatformFace::Sans, PlatformFace::Mono }) {
            for (const QString& candidate : platformFamilyCandidates(each)) {
                if (installed.contains(candidate, Qt::CaseInsensitive)) {
                    chosen[indexOf(each)] = candidate;
                    break;
                }
            }
        }
    });
    return chosen[indexOf(face)];
}

} // namespace

QStringList platformFamilyCandidates(PlatformFace face)
{
    switch (face) {
    case PlatformFace::Serif:
        return { QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                 QStringLiteral("Nimbus Roman"), QStringLiteral("FreeSerif") };
    case PlatformFace::Mono:
        return { QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                 QStringLiteral("Nimbus Mono PS"), QStringLiteral("FreeMono") };
    case PlatformFace::Sans: break;
    }
    return { QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
             QStringLiteral("Nimbus Sans"), QStringLiteral("FreeSans") };
}

QString platformFamily(PlatformFace face)
{
    return chosenFamily(face);
}

int pixelSizeOfPoints(int points)
{
    // 9 points give 12 pixels, 8 give 10.67 and so 11; 0 is raised to 1 because Qt accepts only
    // pixel sizes above zero.
    return std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0)));
}

QFont platformFont(PlatformFace face, int points, bool bold)
{
    QFont font;
    const QString& family = chosenFamily(face);
    font.setFamilies({ family.isEmpty() ? genericFamilyOf(face) : family });
    font.setStyleHint(styleHintOf(face));
    font.setPixelSize(pixelSizeOfPoints(points));
    font.setBold(bold);
    return font;
}

} // namespace kestrelon::gui
