#pragma once
// The three faces the pictures name, Windows style: "Times New Roman" (serif), "MS Sans Serif"
// (the dialog face, drawn here with the Arial-wide sans-serif) and "Courier New" (monospace). A
// Linux desktop rarely has them; their metric-compatible stand-ins (Liberation Serif, Sans and
// Mono of Debian's fonts-liberation2, or Google's Tinos, Arimo, Cousine) have the same advance
// widths, so the labels keep the room the layout gives them. Each face takes the first of its
// candidate families that is installed, and falls back to the system's serif, sans-serif or
// monospace face when none is: a picture then still draws, only wider or narrower.
//
// Sizes are in pixels as the points at 96 dots per inch would be, so a picture does not depend on
// the screen it is shown on.

#include <QFont>
#include <QString>
#include <QStringList>

namespace kestrelon::gui {

enum class PlatformFace { Serif, Sans, Mono };

// The candidate families of face, in the order of preference.
QStringList platformFamilyCandidates(PlatformFace face);
// The first candidate that is installed, or an empty text when none is.
QString platformFamily(PlatformFace face);
// The face at points (at least 1 pixel), bold when asked.
QFont platformFont(PlatformFace face, int points, bool bold = false);
// Pixels of points at 96 dots per inch, rounded to the nearest pixel as the platform does.
int pixelSizeOfPoints(int points);

} // namespace kestrelon::gui
