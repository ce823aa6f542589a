#pragma once
// The chart canvas moved to gui/chart; this header keeps the older include working.
#include "gui/chart/ChartCanvas.h"
