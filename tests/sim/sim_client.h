/*
 * Wraps HttpProbe so that tests talk to the fixture's API in JSON: a path is put behind the API
 * base, the headers are built in one place and the answer comes back parsed. A test usually signs
 * in with guestToken() first and passes that token on to tool(), post() or get(). codeOf() and
 * msgOf() then read the result out of the answer.
 */
#pragma once

// A client of the local service's API for the sim's own tests.
#include "http_probe.h"
#include "sim_fixture.h"

#include <QTest>
#include <QUrl>

// QCOMPARE cannot take JSON values; this compares them and prints both on a mismatch.
#define JSON_COMPARE(actual, expected)                                                             \
    do {                                                                                           \
        const nlohmann::json a_ = (actual), e_ = (expected);                                       \
        QVERIFY2(a_ == e_, (a_.dump() + " != " + e_.dump()).c_str());                              \
    } while (false)

namespace simtest {

using nlohmann::json;

inline const QString kShare =
    QStringLiteral("7.43 复制打开抖音，看看【小满的作品】春天来了 https://v.douyin.com/iRNBho6u/ "
                   "CuF:/ 03/11 e@b.nQ");

// One client talking to the fixture's API.
class Client {
public:
    // Keeps a reference, so the fixture must be declared before the client and outlive it.
    explicit Client(SimFixture &sim)
        : m_sim(sim) {}

    // Leaving the token entry out takes withToken = false; an empty token alone still adds one.
    json post(const QString &path, const HttpProbe::Form &form, const QByteArray &token = {},
              bool withToken = true) {
        return m_probe.post(m_sim.apiBase() + path, form, headers(token, withToken)).json();
    }
    json get(const QString &path, const QByteArray &token = {}, bool withToken = true) {
        return m_probe.get(m_sim.apiBase() + path, headers(token, withToken)).json();
    }
    QByteArray guestToken(const QString &deviceCode) {
        const json answer = post(QStringLiteral("/mp.user/login"),
                                 {{QStringLiteral("code"), deviceCode},
                                  {QStringLiteral("platform"), QStringLiteral("windows")}});
        // The answer must hold an object under "data"; if that has no token, the result is empty.
        return QByteArray::fromStdString(answer["data"].value("token", std::string()));
    }
    json tool(const QString &tool, const QByteArray &token, const QString &share = kShare) {
        return post(QStringLiteral("/mp.douyin/") + tool,
                    {{QStringLiteral("share_content"), share}}, token);
    }

private:
    static HttpProbe::Headers headers(const QByteArray &token, bool withToken) {
        HttpProbe::Headers list{{"platform", "windows"}};
        if (withToken)
            list.append({"token", token});
        return list;
    }

    SimFixture &m_sim;
    HttpProbe m_probe;
};

// The full address of an API path ("/mp.user/info") or a media path ("/media/...").
inline QString addressOf(const SimFixture &sim, const QString &path) {
    // Media paths hang off the origin, not the API base.
    return path.startsWith(QLatin1String("/media/")) ? sim.origin() + path : sim.apiBase() + path;
}

// -100 marks an answer that is no object or has no code, so it cannot pass for the 1, 0, -1 or -2
// the tests expect.
inline int codeOf(const json &answer) {
    return answer.is_object() ? answer.value("code", -100) : -100;
}

inline QString msgOf(const json &answer) {
    return QString::fromStdString(answer.value("msg", std::string()));
}

} // namespace simtest
