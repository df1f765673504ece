#pragma once

#include <QString>
#include <QStringList>

// True when `text` holds a Douyin share link in a form the service takes:
// "http(s)://v.douyin.com/<code>" (a code of letters, digits, "_" and "-") or
// "http(s)://(www.)douyin.com/video/<digits>", anywhere in the text, in any letter case.
bool containsDouyinShareLink(const QString &text);

// The first Douyin share link in `text`, as it is written there; empty when there is none.
QString firstDouyinShareLink(const QString &text);

// The share texts in `text`, one per work, in the order of their links, each work once (the
// first text that names it): a line with one link is one share text; a line with several is
// cut just after each link and its closing "/", so every piece holds its own link first (the
// words after the last link stay with it). Lines without a link are left out; every piece is
// trimmed. Two links name the same work when they differ only in the scheme, the "www." or the
// host's letter case (a short code keeps its case).
QStringList distinctShareTexts(const QString &text);
