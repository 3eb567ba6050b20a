#pragma once
// Cleaning of Markdown that arrives from the service with its escape sequences still written out
// (a backslash and an "n" where a line break was meant). Pure text functions.

#include <QString>

namespace mirel::MarkdownUtils {

// In this order, each replacement scanning left to right: backslash + "n" -> line feed,
// backslash + "t" -> tab, backslash + '"' -> '"', two backslashes -> one; then trimmed.
QString processMarkdownData(const QString &text);

// processMarkdownData, then a backslash before a Markdown control character
// (\ ` * _ ~ { } [ ] ( ) # + - . ! > |) is dropped, leaving the character.
QString processMarkdownDataAndUnescapeControls(const QString &text);

} // namespace mirel::MarkdownUtils
