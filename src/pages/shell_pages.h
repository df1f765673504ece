#pragma once

#include <QList>

class ProviderScope;
class QWidget;

// The six pages of the shell, created once in side-bar order: parse, audio, transcription,
// points centre, history, mine. Replacing a placeholder with its real page is one line in
// shell_pages.cpp.
QList<QWidget *> createShellPages(ProviderScope &scope);
