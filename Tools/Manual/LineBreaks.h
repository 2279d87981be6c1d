#pragma once
// Where the manuals may not break a line. A command a reader copies from the page must stay one
// line, or it runs as two; a number read apart from its unit ("22.05" at a line's end, "kHz" at
// the next one's start) reads as a bare number, and a Japanese count apart from its counter ("5"
// at a line's end, "個のドラムキット" at the next one's start) as no count at all.

#include "Platform/Draw/PdfDocument.h"

#include <cstddef>
#include <vector>

// The runs with each number and its unit or counter ("44.1 kHz", "24-bit", "13 秒", "5 個") cut
// out as an unbroken run of its own, in the style of the text it was cut from. Code is left as it
// is.
std::vector<Draw::STextRun> KeepNumbersWithUnits(const std::vector<Draw::STextRun>& runs);

// Sets runs[at] apart on lines of its own, for a run too wide for any line: the line breaks
// before it and after it, and the spaces where the lines break go. The marks that open and close
// around it ("(", ")." or "「", "」。") stay on the lines before and after: a reader copies the
// lines as the command, and a full stop copied with it names another file ("drum-44k.wav.").
void SetApart(std::vector<Draw::STextRun>& runs, std::size_t at);
