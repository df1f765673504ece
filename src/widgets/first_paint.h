#pragma once

#include <functional>

class QWidget;

// Runs `work` once, right after `widget` (or a widget inside it) has first been painted:
// queued behind that paint pass, so the frame reaches the screen before the work starts.
// Work that a frame does not need (pages nobody sees yet, the window icon) waits here.
// Nothing runs if the widget goes first.
void afterFirstPaint(QWidget *widget, std::function<void()> work);
