// The clipboard check for a share link over any text: it never fails, and a text that holds a
// link still holds one with anything put around it.
#include "fuzz_support.h"
#include "utils/share_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::text(data, size);
    const bool found = containsDouyinShareLink(text);
    if (found)
        FUZZ_CHECK(
            containsDouyinShareLink(QStringLiteral("复制打开抖音 ") + text + QStringLiteral(" ")));
    if (!text.contains(QStringLiteral("douyin.com"), Qt::CaseInsensitive))
        FUZZ_CHECK(!found);
    return 0;
}
