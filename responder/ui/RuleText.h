#pragma once
// RuleText: a responder rule's words as the rules page lists and edits them. Text keys are edited
// with C-style escapes (\r \n \t \\ \xHH), since a line edit cannot hold the CR LF a text
// protocol needs; the rule itself keeps the real characters. User-interface thread only.
#include "platform/Bytes.h"
#include "responder/RuleSpec.h"

#include <QString>
#include <string>
#include <string_view>

namespace wirelisk::responder {

// The text with its control characters and backslashes written as escapes.
QString escapeText(std::string_view utf8);
// The escaped form back to UTF-8 text; false with `error` for an escape it does not know. \xHH
// takes 00..7F only: other bytes are not text and belong in a bytes key.
bool unescapeText(const QString& text, std::string& utf8, QString& error);
// Hex digits in pairs, blanks anywhere between them ("0103 00 00" or "01030000").
bool parseHexMessage(const QString& text, Bytes& bytes, QString& error);

// "前方一致 (startsWith)" and the like for `match`.
QString matchKindText(const std::string& match);
// What the rule looks for: its bytes, its text in quotes, its expression, or its byte test.
QString matchSummary(const RuleSpec& rule);
// What it answers and how: the template, the text or the file, then delay, repeats and flags.
QString answerSummary(const RuleSpec& rule);

// Bytes as lines of 16: the offset, the hex bytes and the printable ASCII ('.' for the rest).
QString dumpBytes(ByteSpan bytes);

} // namespace wirelisk::responder
