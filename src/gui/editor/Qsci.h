#pragma once
// QScintilla's headers use Qt's keyword macros (signals, slots), which the workbench switches off
// (QT_NO_KEYWORDS, so that core names such as Chart::signals stay usable). Include them through
// this header, which lends the two macros for the includes only.

#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals
