#pragma once

class ProviderScope;
class QWidget;

// Page `index` of the shell (0-5, side-bar order: parse, audio, transcription, points
// centre, history, mine), created without a parent.
QWidget *createShellPage(int index, ProviderScope &scope);
