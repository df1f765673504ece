/*
 * Runs the three tools through one template: the share text goes out as the share_content field of
 * a POST, and the answer's data is turned into the model named by the caller.
 */
#include "api/douyin_api.h"

#include "api/api_client.h"

namespace {

// Model needs a static fromJson that takes a JsonMap. It appears in no parameter, so each caller
// has to name it explicitly.
template<typename Model>
QCoro::Task<Model> runTool(QString path, QString shareContent) {
    return ApiClient::instance().call(
        std::move(path), [](const JsonValue &data) { return Model::fromJson(asMap(data)); }, "POST",
        FormFields{{QStringLiteral("share_content"), shareContent}});
}

} // namespace

QCoro::Task<DouyinDetail> DouyinApi::parse(QString shareContent) {
    return runTool<DouyinDetail>(QStringLiteral("/mp.douyin/parse"), std::move(shareContent));
}

QCoro::Task<AudioResult> DouyinApi::audio(QString shareContent) {
    return runTool<AudioResult>(QStringLiteral("/mp.douyin/audio"), std::move(shareContent));
}

QCoro::Task<TranscribeResult> DouyinApi::transcribe(QString shareContent) {
    return runTool<TranscribeResult>(QStringLiteral("/mp.douyin/transcribe"),
                                     std::move(shareContent));
}
