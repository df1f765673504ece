/*
 * Reads the price list and its recharge packages. The tool prices sit one level deeper, under
 * prices, and are flattened into members of PointsConfig.
 */
#include "api/models/points.h"

PointsPackage PointsPackage::fromJson(const JsonMap &map) {
    PointsPackage package;
    package.id = asInt(valueAt(map, "id"));
    package.name = asString(valueAt(map, "name"));
    package.amount = asInt(valueAt(map, "amount"));
    package.points = asInt(valueAt(map, "points"));
    package.text = asString(valueAt(map, "text"));
    return package;
}

PointsConfig PointsConfig::fromJson(const JsonMap &map) {
    PointsConfig config;
    // The fallback repeats the member's default of 10; change both together.
    config.rate = asInt(valueAt(map, "rate"), 10);
    config.loginGift = asInt(valueAt(map, "login_gift"));
    const JsonMap prices = asMap(valueAt(map, "prices"));
    config.douyinDetail = asInt(valueAt(prices, "douyin_detail"));
    config.douyinAudio = asInt(valueAt(prices, "douyin_audio"));
    config.douyinTranscribe = asInt(valueAt(prices, "douyin_transcribe"));
    const JsonValue &packages = valueAt(map, "packages");
    // Iterating a JSON object would visit its values and a lone scalar would be visited once, so
    // without this test either would produce bogus packages. Anything but an array leaves the list
    // empty.
    if (packages.is_array()) {
        for (const JsonValue &element : packages)
            config.packages.append(PointsPackage::fromJson(asMap(element)));
    }
    return config;
}
