#pragma once
// The pictures of the toolbar buttons, drawn with QPainter (no image files and no icon theme to
// depend on): a small glyph per action at 16 x 16, sharp at any device pixel ratio. An action
// without a picture of its own (the loop's "..N" and the stop's "II") shows its button text.

#include <QIcon>

#include <string_view>

namespace kestrelon::gui {

// The action's picture; a null icon when the action has none.
QIcon actionIcon(std::string_view id);

} // namespace kestrelon::gui
