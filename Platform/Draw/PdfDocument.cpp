/*
 * Writes a PDF through cairo's PDF surface, laying out paragraphs of styled runs with pango. SImpl
 * holds the surface, a cairo context on it, a pango context made from that context, the current
 * page number and the last outline entry of each level. Callers measure a paragraph with
 * ParagraphHeight, place it with DrawParagraph, draw PNG pictures and rules, add outline entries,
 * call EndPage after each page and Finish once at the end. Outline links take the page counter, so
 * an entry is added before the EndPage of its page.
 */
#include "Platform/Draw/PdfDocument.h"

#include "Platform/Draw/PngFile.h"
#include "Platform/Draw/LayoutPtr.h"
#include "Platform/Draw/TextLayout.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace Draw {

namespace {

// Monospaced text comes from the same family as the rest, so every character it may hold
// has a glyph.
constexpr const char* kCodeFace = "Noto Sans Mono CJK JP";

using Private::LayoutPtr;

std::string ValidUtf8(const std::string& text)
{
    // Invalid bytes are replaced, and Layout takes its attribute offsets from the replaced text,
    // so they line up with what pango is given.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

}  // namespace

struct CPdfDocument::SImpl {
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
    PangoContext* pango = nullptr;
    int page = 1;
    std::map<int, int> lastEntryOfLevel; // outline ids; 0 is the outline's root

    LayoutPtr Layout(const std::vector<STextRun>& runs, const SParagraphStyle& style, double width) const
    {
        LayoutPtr layout(pango_layout_new(pango));
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, DefaultFace());
        // Pango units are PANGO_SCALE per point: 10.5 points become 10752; the width below is
        // scaled the same way.
        pango_font_description_set_size(font, static_cast<int>(style.points * PANGO_SCALE));
        if (style.bold)
            pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(layout.get(), font);
        pango_font_description_free(font);
        pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        // Breaks between words, and inside a word only when it alone is wider than the line.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout.get(), style.align == SParagraphStyle::EAlign::Centre  ? PANGO_ALIGN_CENTER
                                                 : style.align == SParagraphStyle::EAlign::Right ? PANGO_ALIGN_RIGHT
                                                                                                 : PANGO_ALIGN_LEFT);

        std::string text;
        PangoAttrList* attributes = pango_attr_list_new();
        // Unbroken runs that follow one another are kept as one: where the first began.
        bool joining = false;
        guint together = 0;
        // Forbids line breaks from together to end when a span of unbroken runs is open; an empty
        // span adds nothing.
        const auto keepTogether = [&](guint end) {
            if (joining && end > together) {
                PangoAttribute* whole = pango_attr_allow_breaks_new(FALSE);
                whole->start_index = together;
                whole->end_index = end;
                pango_attr_list_insert(attributes, whole);
            }
            joining = false;
        };
        for (const STextRun& run : runs) {
            const auto start = static_cast<guint>(text.size());
            text += ValidUtf8(run.text);
            const auto end = static_cast<guint>(text.size());
            // Unbroken runs "a" and "bc" then a plain " d" give one no-break span over bytes 0 to
            // 3; a break may still come before the plain run.
            if (!run.unbroken) {
                keepTogether(start);
            } else if (!joining) {
                joining = true;
                together = start;
            }
            if (run.bold) {
                PangoAttribute* bold = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
                bold->start_index = start;
                bold->end_index = end;
                pango_attr_list_insert(attributes, bold);
            }
            if (run.code) {
                PangoAttribute* face = pango_attr_family_new(kCodeFace);
                face->start_index = start;
                face->end_index = end;
                pango_attr_list_insert(attributes, face);
            }
            // Skipped for unbroken runs, already kept whole. Only the byte ' ' counts as a space,
            // and it never occurs inside a multibyte character; "ab cd" at 0 gives spans 0 to 2
            // and 3 to 5.
            if (run.wholeWords && !run.unbroken) {
                // Each stretch between spaces may not be broken; the spaces still may.
                for (guint word = start; word < end;) {
                    while (word < end && text[word] == ' ')
                        ++word;
                    guint wordEnd = word;
                    while (wordEnd < end && text[wordEnd] != ' ')
                        ++wordEnd;
                    if (wordEnd > word) {
                        PangoAttribute* whole = pango_attr_allow_breaks_new(FALSE);
                        whole->start_index = word;
                        whole->end_index = wordEnd;
                        pango_attr_list_insert(attributes, whole);
                    }
                    word = wordEnd;
                }
            }
        }
        // Closes a span left open by unbroken runs at the end.
        keepTogether(static_cast<guint>(text.size()));
        pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
        pango_layout_set_attributes(layout.get(), attributes);
        // The layout holds its own reference to the list.
        pango_attr_list_unref(attributes);
        return layout;
    }
};

CPdfDocument::CPdfDocument(const std::string& path, double width, double height, const std::string& language,
                           const std::string& title)
    : mImpl(std::make_unique<SImpl>()), mWidth(width), mHeight(height)
{
    // On failure cairo returns error objects rather than null, so IsValid reports it through their
    // status.
    mImpl->surface = cairo_pdf_surface_create(path.c_str(), width, height);
    // No date of making: two builds of the same text give the same file.
    cairo_pdf_surface_set_metadata(mImpl->surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cairo_pdf_surface_set_metadata(mImpl->surface, CAIRO_PDF_METADATA_MOD_DATE, "");
    cairo_pdf_surface_set_metadata(mImpl->surface, CAIRO_PDF_METADATA_TITLE, ValidUtf8(title).c_str());
    mImpl->context = cairo_create(mImpl->surface);
    // Made from the drawing context so measured text matches drawn text; the language guides
    // pango's font and shaping choices.
    mImpl->pango = pango_cairo_create_context(mImpl->context);
    pango_context_set_language(mImpl->pango, pango_language_from_string(language.c_str()));
}

CPdfDocument::~CPdfDocument()
{
    if (mImpl->pango != nullptr)
        g_object_unref(mImpl->pango);
    if (mImpl->context != nullptr)
        cairo_destroy(mImpl->context);
    if (mImpl->surface != nullptr)
        cairo_surface_destroy(mImpl->surface);
}

bool CPdfDocument::IsValid() const
{
    return cairo_surface_status(mImpl->surface) == CAIRO_STATUS_SUCCESS
        && cairo_status(mImpl->context) == CAIRO_STATUS_SUCCESS;
}

double CPdfDocument::ParagraphHeight(const std::vector<STextRun>& runs, const SParagraphStyle& style,
                                     double width) const
{
    // Built exactly as DrawParagraph builds it, so for the same runs, style and width the measured
    // height is the drawn height; 15360 pango units give 15 points.
    const LayoutPtr layout = mImpl->Layout(runs, style, width);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return double(logical.height) / PANGO_SCALE;
}

void CPdfDocument::DrawParagraph(const std::vector<STextRun>& runs, const SParagraphStyle& style, double x,
                                 double y, double width)
{
    const LayoutPtr layout = mImpl->Layout(runs, style, width);
    // The save keeps the grey source from outliving the call; the point moved to is the layout's
    // top-left, and grey 0 is black, 1 white.
    cairo_save(mImpl->context);
    cairo_set_source_rgb(mImpl->context, style.grey, style.grey, style.grey);
    cairo_move_to(mImpl->context, x, y);
    pango_cairo_show_layout(mImpl->context, layout.get());
    cairo_restore(mImpl->context);
}

bool CPdfDocument::PictureSize(const std::string& pngPath, int& width, int& height)
{
    CImage image;
    if (!ReadPngFile(pngPath, image))
        return false;
    width = image.Width();
    height = image.Height();
    return true;
}

bool CPdfDocument::DrawPicture(const std::string& pngPath, const SRect& source, double x, double y, double width)
{
    CImage image;
    if (!ReadPngFile(pngPath, image))
        return false;
    SRect part = source;
    // No width or height means the whole picture.
    if (part.width <= 0 || part.height <= 0)
        part = {0, 0, image.Width(), image.Height()};
    // Checked by subtraction so part.x + part.width cannot overflow.
    if (part.x < 0 || part.y < 0 || part.width > image.Width() - part.x || part.height > image.Height() - part.y)
        return false;
    // A part 400 pixels wide drawn 200 points wide gives 0.5, so it stands half its pixel height
    // tall.
    const double scale = width / part.width;
    cairo_t* context = mImpl->context;
    cairo_save(context);
    cairo_translate(context, x, y);
    cairo_scale(context, scale, scale);
    {
        // Embedded at its own resolution: the page scales it, and a reader who zooms in sees
        // every pixel of the screen.
        CCanvas canvas(context);
        // The canvas's block ends, releasing its hold on the context, before the restore.
        canvas.DrawImage(image, part, {0, 0, part.width, part.height});
    }
    cairo_restore(context);
    // The frame is drawn after the restore, in page units, so its 0.5 line is not scaled with the
    // picture.
    cairo_save(context);
    cairo_set_source_rgb(context, 0.6, 0.6, 0.6);
    cairo_set_line_width(context, 0.5);
    cairo_rectangle(context, x, y, width, part.height * scale);
    cairo_stroke(context);
    cairo_restore(context);
    return true;
}

void CPdfDocument::DrawLine(double x0, double y0, double x1, double y1, double grey)
{
    cairo_t* context = mImpl->context;
    cairo_save(context);
    cairo_set_source_rgb(context, grey, grey, grey);
    cairo_set_line_width(context, 0.5);
    cairo_move_to(context, x0, y0);
    cairo_line_to(context, x1, y1);
    cairo_stroke(context);
    cairo_restore(context);
}

void CPdfDocument::AddOutlineEntry(const std::string& title, int level, double y)
{
    char link[64];
    // A link to that height on the current page; a negative y becomes 0.
    std::snprintf(link, sizeof link, "page=%d pos=[0 %.1f]", mImpl->page, std::max(0.0, y));
    auto parent = mImpl->lastEntryOfLevel.find(level - 1);
    // The last entry one level up is the parent; with none, as for a level-2 entry before any
    // level 1, the root is.
    const int parentId = parent == mImpl->lastEntryOfLevel.end() ? CAIRO_PDF_OUTLINE_ROOT : parent->second;
    const int id = cairo_pdf_surface_add_outline(mImpl->surface, parentId, ValidUtf8(title).c_str(), link,
                                                 CAIRO_PDF_OUTLINE_FLAG_OPEN);
    // A at level 1, B at 2, C at 3, then D at 2 puts D under A; the erase below drops level 3, so
    // a later level-3 entry goes under D, not C.
    mImpl->lastEntryOfLevel[level] = id;
    // A new entry closes the deeper ones before it.
    mImpl->lastEntryOfLevel.erase(mImpl->lastEntryOfLevel.upper_bound(level), mImpl->lastEntryOfLevel.end());
}

void CPdfDocument::EndPage()
{
    // Ends this page and starts the next; the counter feeds AddOutlineEntry's links.
    cairo_show_page(mImpl->context);
    ++mImpl->page;
}

bool CPdfDocument::Finish(std::string& error)
{
    // Writes out the rest of the file; the surface takes no drawing after this, and the error text
    // is cairo's for the status.
    cairo_surface_finish(mImpl->surface);
    const cairo_status_t status = cairo_surface_status(mImpl->surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace Draw
