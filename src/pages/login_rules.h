#pragma once

#include <optional>

#include <QString>

// The login form's rules. Each validator yields nothing when its field's text is valid,
// otherwise the message shown under the field. Patterns match the whole (trimmed) text and
// take ASCII digits only.
namespace login_rules {

// 1 followed by ten digits.
bool isMobile(const QString &text);

// Trimmed: a mobile number, or a Latin letter followed by 2 to 19 letters, digits or "_".
std::optional<QString> validateAccount(const QString &text);
// Trimmed: a mobile number.
std::optional<QString> validateMobile(const QString &text);
// Trimmed: anything but empty.
std::optional<QString> validateCode(const QString &text);
// As typed: 6 to 32 UTF-16 code units.
std::optional<QString> validatePassword(const QString &text);
// As typed: exactly the password.
std::optional<QString> validateConfirm(const QString &text, const QString &password);

} // namespace login_rules
