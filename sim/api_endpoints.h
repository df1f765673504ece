#pragma once

#include "router.h"

namespace sim {

struct Account;
class SimService;

// The service's API, registered into the routing table.
void addAuthEndpoints(Router &router, SimService &service);
void addUserEndpoints(Router &router, SimService &service);
void addDouyinEndpoints(Router &router, SimService &service);

// The user of the request's `token` header. Otherwise nullptr, with `failure` set to the
// envelope to answer: code -1 when the header is missing or empty, -2 when the token is unknown
// or expired.
Account *authorize(SimService &service, const RecordedRequest &request, nlohmann::json *failure);
// {id, nickname, avatar, member_status, is_vip}
nlohmann::json userInfo(const Account &account, const QString &origin);

} // namespace sim
