#pragma once

#include <QString>

// True when `text` holds a Douyin share link in a form the service takes:
// "http(s)://v.douyin.com/<code>" (a code of letters, digits, "_" and "-") or
// "http(s)://(www.)douyin.com/video/<digits>", anywhere in the text, in any letter case.
bool containsDouyinShareLink(const QString &text);
