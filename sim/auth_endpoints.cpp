/*
 * Answers the sign-in, registration and SMS code requests, and offers the token check and user
 * description other endpoints can use. A handler reads the form, answers code 0 with a message at
 * the first check that fails, and otherwise ends in signedIn, which issues the token; sendCode
 * alone signs nobody in. Checks that use up an SMS code run last, so a request refused for another
 * reason leaves the code usable.
 */
#include "accounts.h"
#include "api_endpoints.h"
#include "request_log.h"
#include "sim_service.h"

#include <QRegularExpression>

namespace sim {

namespace {

using nlohmann::json;

bool isMobile(const QString &mobile) {
    // Eleven digits starting with 1. The `$` would also accept a final line break, but the callers
    // trim the text first.
    static const QRegularExpression pattern(QStringLiteral("^1\\d{10}$"));
    return pattern.match(mobile).hasMatch();
}

// The answer of every sign-in and of registration: a new token and the user.
json signedIn(SimService &service, const Account &account) {
    // Every call opens a new session, so this must run only after the caller has checked the user.
    const QString token = service.accounts().issueToken(account);
    // Built once, so the nickname and avatar at the top level equal those inside user_info.
    const json info = userInfo(account, service.origin());
    return envelope(1, QStringLiteral("登录成功"),
                    json{{"token", toStd(token)},
                         {"expires_in", service.accounts().tokenLifetime()},
                         {"id", account.id},
                         {"remain_count", account.balance},
                         {"nickname", info["nickname"]},
                         {"avatar", info["avatar"]},
                         {"user_info", info}});
}

// An unknown device code creates a guest, so only an empty one is refused. Trimming makes the same
// code with spaces around it reach the same guest.
json deviceLogin(SimService &service, const RecordedRequest &request) {
    const QString code = request.formValue(QStringLiteral("code")).trimmed();
    if (code.isEmpty())
        return envelope(0, QStringLiteral("设备码不能为空"));
    return signedIn(service, service.accounts().guestFor(code));
}

json accountLogin(SimService &service, const RecordedRequest &request) {
    const QString name = request.formValue(QStringLiteral("account")).trimmed();
    // The password is not trimmed, here or in registerAccount: spaces count as part of it, and
    // both sides must treat them alike.
    const QString password = request.formValue(QStringLiteral("password"));
    if (name.isEmpty() || password.isEmpty())
        return envelope(0, QStringLiteral("请输入账号和密码"));
    const Account *account = service.accounts().findLogin(name);
    // An unknown name and a wrong password get the same answer. The null check has to come first,
    // since checkPassword takes a reference.
    if (!account || !Accounts::checkPassword(*account, password))
        return envelope(0, QStringLiteral("账号或密码错误"));
    return signedIn(service, *account);
}

json smsLogin(SimService &service, const RecordedRequest &request) {
    const QString mobile = request.formValue(QStringLiteral("mobile")).trimmed();
    const QString code = request.formValue(QStringLiteral("sms_code")).trimmed();
    if (!isMobile(mobile))
        return envelope(0, QStringLiteral("手机号格式不正确"));
    // Looked up before the code is checked, so an unregistered mobile does not use up its code and
    // can still register with it.
    const Account *account = service.accounts().findMobile(mobile);
    if (!account)
        return envelope(0, QStringLiteral("该手机号未注册"));
    if (!service.accounts().useCode(mobile, code))
        return envelope(0, QStringLiteral("验证码错误或已过期"));
    return signedIn(service, *account);
}

json registerAccount(SimService &service, const RecordedRequest &request) {
    const QString mobile = request.formValue(QStringLiteral("mobile")).trimmed();
    const QString code = request.formValue(QStringLiteral("sms_code")).trimmed();
    const QString password = request.formValue(QStringLiteral("password"));
    if (!isMobile(mobile))
        return envelope(0, QStringLiteral("手机号格式不正确"));
    // Both limits are allowed. The size counts UTF-16 units, so a character outside the basic
    // plane counts as two.
    if (password.size() < 6 || password.size() > 32)
        return envelope(0, QStringLiteral("密码长度为6-32位"));
    // findLogin also compares names, and the mobile becomes the new account's name below, so this
    // keeps both unique.
    if (service.accounts().findLogin(mobile))
        return envelope(0, QStringLiteral("该手机号已注册"));
    if (!service.accounts().useCode(mobile, code))
        return envelope(0, QStringLiteral("验证码错误或已过期"));
    const Account &account =
        service.accounts().create(mobile, password, Accounts::kStartBalance, mobile);
    json answer = signedIn(service, account);
    // signedIn's answer is kept whole, token included; only its sign-in message is replaced.
    answer["msg"] = toStd(QStringLiteral("注册成功"));
    return answer;
}

// Does not ask whether the mobile is registered, because registration itself needs a code first.
json sendCode(SimService &service, const RecordedRequest &request) {
    const QString mobile = request.formValue(QStringLiteral("mobile")).trimmed();
    if (!isMobile(mobile))
        return envelope(0, QStringLiteral("手机号格式不正确"));
    const QString code = service.accounts().sendCode(mobile);
    // The answer never carries the code; in test mode it is printed to the log instead.
    if (service.testMode())
        RequestLog::printNote(QStringLiteral("SMS code for %1: %2").arg(mobile, code));
    return envelope(1, QStringLiteral("验证码已发送"));
}

} // namespace

void addAuthEndpoints(Router &router, SimService &service) {
    // The handlers keep this pointer, so the service must outlive the router's use of them.
    SimService *s = &service;
    router.addApi("POST", QStringLiteral("/mp.user/login"),
                  [s](const RecordedRequest &r) { return deviceLogin(*s, r); });
    router.addApi("POST", QStringLiteral("/mp.account/login"),
                  [s](const RecordedRequest &r) { return accountLogin(*s, r); });
    router.addApi("POST", QStringLiteral("/mp.account/smsLogin"),
                  [s](const RecordedRequest &r) { return smsLogin(*s, r); });
    router.addApi("POST", QStringLiteral("/mp.account/register"),
                  [s](const RecordedRequest &r) { return registerAccount(*s, r); });
    router.addApi("POST", QStringLiteral("/mp.account/sendCode"),
                  [s](const RecordedRequest &r) { return sendCode(*s, r); });
}

// `failure` must not be null. It is written only when the result is nullptr, so callers test the
// pointer first.
Account *authorize(SimService &service, const RecordedRequest &request, nlohmann::json *failure) {
    TokenState state = TokenState::Missing;
    Account *account =
        service.accounts().accountForToken(request.header("token").trimmed(), &state);
    switch (state) {
    case TokenState::Valid:
        return account;
    case TokenState::Missing:
        *failure = envelope(-1, QStringLiteral("请先登录"));
        break;
    case TokenState::Unknown:
    case TokenState::Expired:
        *failure = envelope(-2, QStringLiteral("登录已过期，请重新登录"));
        break;
    }
    return nullptr;
}

nlohmann::json userInfo(const Account &account, const QString &origin) {
    // A negative balance means unlimited use and is what makes a member: -1 gives member_status 1,
    // while 0 gives 0.
    const bool vip = account.balance < 0;
    return json{{"id", account.id},
                {"nickname", toStd(account.nickname)},
                {"avatar", toStd(origin + QStringLiteral("/media/avatar/") + account.avatarName)},
                {"member_status", vip ? 1 : 0},
                {"is_vip", vip}};
}

} // namespace sim
