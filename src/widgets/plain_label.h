#pragma once

#include <QLabel>

// A label that shows its text as it is. A QLabel left to itself guesses rich text from what it
// is given, so a title or a message that starts like markup would be run: images loaded from
// any address, local files included. Every label that shows text from outside (the service,
// the clipboard, the file system, what the user typed) is one of these.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(const QString &text = {}, QWidget *parent = nullptr);
    explicit PlainLabel(QWidget *parent);
};
