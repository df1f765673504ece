#pragma once

class QScrollArea;
class QWidget;

// A frameless scroll area whose content follows its width and scrolls only vertically. It
// takes no keyboard focus itself.
QScrollArea *makeVerticalScrollArea(QWidget *parent = nullptr);
