#pragma once
// A printed document written as a PDF file: pages of a fixed size on which the caller places
// wrapped paragraphs and PNG pictures, with an outline of its headings. Nothing written depends
// on when or where the file is made, so the same calls give the same bytes.

#include "Platform/Draw/Canvas.h"

#include <memory>
#include <string>
#include <vector>

namespace Draw {

// A piece of a paragraph in one style. Text is UTF-8 and shown as it stands.
struct STextRun {
    std::string text;
    bool bold = false;
    bool code = false; // set in the monospaced face
    // Broken across lines only at its spaces: a file name or a command stays as it is typed,
    // and a title's words stay whole.
    bool wholeWords = false;
    // Never broken across lines, spaces included: a command a reader copies, or a number with
    // its unit. Runs so marked that follow one another stay together as one.
    bool unbroken = false;
    friend bool operator==(const STextRun&, const STextRun&) = default;
};

struct SParagraphStyle {
    enum class EAlign { Left, Centre, Right };
    double points = 10.0; // the font's size
    bool bold = false;    // the whole paragraph bold
    double grey = 0.0;    // 0 black .. 1 white
    EAlign align = EAlign::Left;
};

class CPdfDocument {
public:
    // Starts a document of pages `width` x `height` points at `path`. `language` ("en", "ja")
    // chooses how lines break and which forms the glyphs take; `title` goes into the file's
    // description. The file is complete only after Finish.
    CPdfDocument(const std::string& path, double width, double height, const std::string& language,
                 const std::string& title);
    ~CPdfDocument();
    CPdfDocument(const CPdfDocument&) = delete;
    CPdfDocument& operator=(const CPdfDocument&) = delete;

    bool IsValid() const;
    double PageWidth() const { return mWidth; }
    double PageHeight() const { return mHeight; }

    // The height in points of the runs set as one paragraph wrapped to `width` points.
    double ParagraphHeight(const std::vector<STextRun>& runs, const SParagraphStyle& style, double width) const;
    // Sets the paragraph with its top-left corner at (x, y) on the current page.
    void DrawParagraph(const std::vector<STextRun>& runs, const SParagraphStyle& style, double x, double y,
                       double width);

    // The source rectangle (pixels) of a PNG picture, scaled to `width` points wide, placed with
    // its top-left corner at (x, y) and framed by a thin line. A source rectangle of no size
    // stands for the whole picture. False, and nothing drawn, when the file cannot be read or
    // the rectangle lies outside the picture.
    bool DrawPicture(const std::string& pngPath, const SRect& source, double x, double y, double width);
    // The picture's size in pixels; false when the file cannot be read.
    static bool PictureSize(const std::string& pngPath, int& width, int& height);

    void DrawLine(double x0, double y0, double x1, double y1, double grey);

    // An entry of the document's outline, pointing at `y` on the current page; `level` 1 for the
    // top. An entry of level n + 1 goes under the last one of level n.
    void AddOutlineEntry(const std::string& title, int level, double y);

    // Ends the current page; the next drawing goes on a new one.
    void EndPage();
    // Completes the file. False, with the reason, when it could not be written.
    bool Finish(std::string& error);

private:
    struct SImpl;
    std::unique_ptr<SImpl> mImpl;
    double mWidth = 0.0;
    double mHeight = 0.0;
};

}  // namespace Draw
