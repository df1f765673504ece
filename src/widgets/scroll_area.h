#pragma once

class QScrollArea;
class QWidget;

// A frameless scroll area whose content follows its width and scrolls only vertically.
QScrollArea *makeVerticalScrollArea(QWidget *parent = nullptr);
