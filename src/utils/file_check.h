#pragma once

#include <stdexcept>

#include <QString>

// A failure of saving a file whose message is the Chinese text the user reads after
// "保存失败：" (a cancelled chooser, a refused download, a file that cannot be written).
class SaveFailure : public std::runtime_error {
public:
    explicit SaveFailure(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Examines a file that has just been downloaded. Returns when it looks like real content;
// otherwise removes it (where it exists) and throws SaveFailure with one of:
// "下载失败，未生成文件", "下载失败，文件内容为空",
// "下载被拒绝（返回的是网页），请换一条线路重试".
void ensureDownloadOk(const QString &file);
