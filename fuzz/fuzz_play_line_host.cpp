// The host a play line's row shows, from any address text: always a part of the address, and
// the whole text when it has neither a scheme nor a path.
#include "fuzz_support.h"
#include "utils/web_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString url = fuzz::text(data, size);
    const QString host = playLineHost(url);
    FUZZ_CHECK(url.contains(host));
    FUZZ_CHECK(host.size() <= url.size());
    if (url.indexOf(QStringLiteral("://")) <= 0 && !url.contains(QLatin1Char('/')))
        FUZZ_CHECK(host == url);
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    FUZZ_CHECK(slash <= 0 || host == url);
    return 0;
}
