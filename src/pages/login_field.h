#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// One text field of the login form: the line edit with its hint (also its accessible name)
// and a leading icon, an optional control inside its right end (the send-code button, the
// show/hide button), and the validation message in red under it.
class LoginField : public QWidget {
    Q_OBJECT
public:
    LoginField(const QString &name, const QString &hint, const QString &icon,
               QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const;
    // Puts `control` inside the field's right end.
    void setTrailing(QWidget *control);
    // The validation message under the field; an empty text hides it.
    void setMessage(const QString &message);
    QString message() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _placeControls();

    QLineEdit *m_edit = nullptr;
    QLabel *m_leading = nullptr;
    QWidget *m_trailing = nullptr;
    QLabel *m_message = nullptr;
};
