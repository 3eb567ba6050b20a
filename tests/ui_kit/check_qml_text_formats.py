#!/usr/bin/env python3
"""Outside text is shown as plain text.

Qt's Text reads a text that merely looks like markup as styled text (AutoText), which lays out
"<b>" and fetches the address of an "<img>". So:
- every Text whose text is not a fixed string literal states its textFormat;
- Text.StyledText, Text.RichText, Text.MarkdownText (and TextEdit's) appear only in the files
  listed in RENDERERS: the kit's renderers, which are handed markup they built from escaped text,
  and views that format their own fixed texts.
Prints each offending place and fails. Usage: check_qml_text_formats.py <qml folder>
"""
import pathlib
import re
import sys

RENDERERS = {
    'ui_kit/MarkdownView.qml',               # Qt's export of a document styled by MarkdownModel
    'ui_kit/UIRichText.qml',                 # KitStyle.richRuns: escaped runs
    'ui_kit/MessageTextWidget.qml',          # KitStyle.messageRuns: escaped runs
    'ui_kit/overlays/AIProcessingNoticeBody.qml',  # fixed texts with our own links
    'pages/meeting_insights/InsightTldr.qml',      # runs inserted into a document as text
    'pages/recording/VoiceNoteScreenPage.qml',     # fixed captions and language names
}
TEXT_OPEN = re.compile(r'(?<![\w.])Text\s*\{')
RICH = re.compile(r'\b(?:Text|TextEdit)\.(StyledText|RichText|MarkdownText|AutoText)\b')
LITERAL = re.compile(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'')


def block_after(source, start):
    depth, at = 1, start
    while at < len(source) and depth:
        if source[at] == '{':
            depth += 1
        elif source[at] == '}':
            depth -= 1
        at += 1
    return source[start:at - 1]


def own_properties(block):
    # The block without its nested blocks: only this element's own bindings.
    previous = None
    while previous != block:
        previous = block
        block = re.sub(r'\{[^{}]*\}', '', block)
    return block


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = pathlib.Path(sys.argv[1])
    problems = []
    for path in sorted(root.rglob('*.qml')):
        name = path.relative_to(root).as_posix()
        source = path.read_text(encoding='utf-8')
        for match in RICH.finditer(source):
            if name not in RENDERERS:
                line = source.count('\n', 0, match.start()) + 1
                problems.append(f'{name}:{line}: {match.group(0)} outside the kit\'s renderers')
        for match in TEXT_OPEN.finditer(source):
            own = own_properties(block_after(source, match.end()))
            if re.search(r'\btextFormat\s*:', own):
                continue
            binding = re.search(r'(?:^|[;\s])text\s*:\s*([^\n;]+)', own)
            if not binding or LITERAL.fullmatch(binding.group(1).strip()):
                continue
            line = source.count('\n', 0, match.start()) + 1
            problems.append(f'{name}:{line}: Text with "{binding.group(1).strip()}" states no textFormat')
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
