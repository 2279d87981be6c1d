#pragma once
// The musician's guide as its source text holds it, read into the blocks the manuals are set
// from. The text is a small part of Markdown, so that it reads well as it stands:
//
//   # Title                    once, first
//   ## Section / ### Part      headings
//   text lines                 a paragraph, up to a blank line
//   - item / 1. item           list items; lines indented by two spaces carry on an item
//   ![Caption](path)           a picture on a line of its own, the path from the guide's folder;
//   ![Caption](path "crop X Y W H")   only that rectangle (pixels) of it
//   **bold**, `code`           within any text
//
// Anything else is refused with the line it stands on, so that a slip stops the build rather
// than printing oddly.

#include "Platform/Draw/PdfDocument.h"

#include <string>
#include <vector>

struct SGuideBlock {
    enum class EKind { Title, Section, Part, Paragraph, Bullet, Numbered, Picture };
    EKind kind = EKind::Paragraph;
    std::vector<Draw::STextRun> runs; // the text; a picture's caption
    std::string label;                // a numbered item's number, "3."
    std::string picture;              // as written, from the guide's folder
    Draw::SRect crop;                 // no size: the whole picture
    int line = 0;                     // where the block starts, counted from 1
};

struct SGuideError {
    int line = 0;
    std::string message;
};

// False, with the first fault found, when the text is not of the form above.
bool ReadGuide(const std::string& text, std::vector<SGuideBlock>& blocks, SGuideError& error);

// The text of the runs, without their styles.
std::string PlainText(const std::vector<Draw::STextRun>& runs);
