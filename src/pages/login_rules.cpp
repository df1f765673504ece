/*
 * Judges typed login text without keeping any state between calls. The account, mobile and code
 * checks work on a trimmed copy, so the caller still holds the untrimmed string, while the
 * password checks count and compare spaces too.
 */
#include "pages/login_rules.h"

#include <QRegularExpression>

namespace {

// Anchoring makes a partial hit fail: twelve digits starting with 1 are refused although the first
// eleven would match the mobile pattern.
bool matchesWhole(const QString &pattern, const QString &text) {
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.match(text).hasMatch();
}

} // namespace

namespace login_rules {

bool isMobile(const QString &text) {
    return matchesWhole(QStringLiteral("1[0-9]{10}"), text);
}

std::optional<QString> validateAccount(const QString &text) {
    const QString value = text.trimmed();
    if (value.isEmpty())
        return QStringLiteral("请输入账号");
    // An account name must start with a letter, so a mobile number needs its own test. "ab" fails
    // for length, "a_1" passes.
    if (isMobile(value) || matchesWhole(QStringLiteral("[a-zA-Z][a-zA-Z0-9_]{2,19}"), value))
        return std::nullopt;
    return QStringLiteral("请输入手机号或字母开头的 3~20 位账号");
}

std::optional<QString> validateMobile(const QString &text) {
    const QString value = text.trimmed();
    if (value.isEmpty())
        return QStringLiteral("请输入手机号");
    if (!isMobile(value))
        return QStringLiteral("手机号格式不正确");
    return std::nullopt;
}

std::optional<QString> validateCode(const QString &text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("请输入验证码");
    return std::nullopt;
}

std::optional<QString> validatePassword(const QString &text) {
    if (text.isEmpty())
        return QStringLiteral("请输入密码");
    if (text.size() < 6 || text.size() > 32)
        return QStringLiteral("密码长度需为 6~32 位");
    return std::nullopt;
}

std::optional<QString> validateConfirm(const QString &text, const QString &password) {
    // Two empty texts are equal and pass here; validatePassword() is what reports an empty
    // password.
    if (text != password)
        return QStringLiteral("两次输入的密码不一致");
    return std::nullopt;
}

} // namespace login_rules
