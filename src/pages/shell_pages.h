#pragma once

#include <QList>

class ProviderScope;
class QWidget;

// The six pages of the shell, created once in side-bar order: parse, audio, transcription,
// points centre, history, mine.
QList<QWidget *> createShellPages(ProviderScope &scope);
