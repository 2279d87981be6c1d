#pragma once
// Sets the guide's blocks on A4 pages of a PDF file: the title on the first page, then the
// contents (every heading with its page number) on a page of their own, headings kept with what
// follows them, paragraphs and pictures moved whole to the next page when they do not fit, a
// footer with the title and the page number on every page, and the headings as the file's
// outline. Code and a number with its unit are never broken across lines (code too wide for a
// line is set apart on lines of its own), and the title's words never inside a word.

#include "Tools/Manual/GuideSource.h"

#include <string>

// `pictureFolder` is the folder the pictures' paths start from; `language` is "en" or "ja".
// False with the reason (and the guide's line, where one is at fault) when a picture cannot be
// read or the file cannot be written.
bool TypesetManual(const std::vector<SGuideBlock>& blocks, const std::string& pictureFolder,
                   const std::string& language, const std::string& pdfPath, SGuideError& error);
