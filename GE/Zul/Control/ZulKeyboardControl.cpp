/*
 * Draws a piano keyboard from pieces of one bitmap and plays it with the mouse.
 * ConvertFromElementDefs reads the bitmap, the key range, the octave and velocity references and
 * the source rectangle of each key image. It then builds mBitmapRegions, the source rectangles per
 * image, and mKeyRegions, the layout of one octave's 12 keys plus the lowest and highest key in
 * slots 12 and 13, and checks that the pieces tile. Create sizes mRect from that layout. Draw and
 * PointToKey both place keys through CalculateDestinationKeyRegion, so drawing and hit testing
 * agree. SetNotes writes presses and releases into the 128-entry note value through the buffer
 * manager.
 */
#include "GE/Zul/Control/ZulKeyboardControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"
#include "Library/UL/Linux/Picture.h"

#include <algorithm>
#include <array>

namespace {

// One script attribute naming a source rectangle: the image it belongs to, and whether it is the
// lower (downside) part rather than the upper (upside) part.
struct SRectAttribute {
    const char* mName;
    long mImage; // not pressed
    bool mDownside;
};

// Every rectangle attribute; the "Pressed" forms write image + 10.
const std::array<SRectAttribute, 13> kRects = {{
    {"cKeyUpsideRectangle", 0, false},
    {"dKeyUpsideRectangle", 1, false},
    {"eKeyUpsideRectangle", 2, false},
    {"fKeyUpsideRectangle", 3, false},
    {"gKeyUpsideRectangle", 4, false},
    {"aKeyUpsideRectangle", 5, false},
    {"bKeyUpsideRectangle", 6, false},
    {"ebonyKeyRectangle", 7, false},
    {"lowestKeyUpsideRectangle", 8, false},
    {"highestKeyUpsideRectangle", 9, false},
    {"ivoryKeyDownsideRectangle", -1, true}, // images 0 to 6
    {"lowestKeyDownsideRectangle", 8, true},
    {"highestKeyDownsideRectangle", 9, true},
}};

long Width(const GT::CRectT<long>& r)
{
    return r.right - r.left;
}

long Height(const GT::CRectT<long>& r)
{
    return r.bottom - r.top;
}

GT::CRectT<long> Sized(long left, long top, const GT::CRectT<long>& size)
{
    return GT::CRectT<long>(left, top, left + Width(size), top + Height(size));
}

void Shift(GT::CRectT<long>& r, long dx, long dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

} // namespace

CZulKeyboardControl::CZulKeyboardControl()
{
    // The default range is keys 0 to 127; mKeyEnd is one past the highest key.
    InitializeKeyRange(0, 127);
}

CZulKeyboardControl::~CZulKeyboardControl() = default;

const std::string& CZulKeyboardControl::Type()
{
    static const std::string sType = "keyboard";
    return sType;
}

long CZulKeyboardControl::KeyToChromatic(long key)
{
    // Keeps the result in 0..11 for negative keys too: -1 gives 11 and 13 gives 1.
    const long s = key % 12;
    return s < 0 ? s + 12 : s;
}

bool CZulKeyboardControl::IsIvory(long key)
{
    const long s = KeyToChromatic(key);
    // Semitones 0, 2 and 4 below 5 and 5, 7, 9 and 11 from 5 on are ivory; for example 4 is ivory
    // and 6 is ebony.
    return s < 5 ? s % 2 == 0 : s % 2 == 1;
}

// Gives images 0 to 6 for the ivory semitones in order, one shared image for every ebony semitone,
// and the lowest or highest image for the range ends unless bySemitone is set; a pressed key adds
// BitmapPressed. Example: semitone 5 maps to 3, and pressed to 3 + BitmapPressed.
long CZulKeyboardControl::KeyToBitmap(long key, bool pressed, bool bySemitone) const
{
    long image = 0;
    if (!bySemitone && key == mLowestKey) {
        image = BitmapLowest;
    } else if (!bySemitone && key == mKeyEnd - 1) {
        image = BitmapHighest;
    } else {
        static const long kSemitone[12] = {0, 7, 1, 7, 2, 3, 7, 4, 7, 5, 7, 6};
        image = kSemitone[KeyToChromatic(key)];
    }
    return image + (pressed ? BitmapPressed : 0);
}

void CZulKeyboardControl::InitializeKeyRange(long lowest, long highest)
{
    mLowestKey = lowest;
    mKeyEnd = highest + 1;
    // mNotes always has 128 entries so that Draw can index any note from 0 to 127.
    mNotes.resize(128, 0);
}

bool CZulKeyboardControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    // Image number to its pair of upside (first) and downside (second) source rectangles, filled
    // from the rectangle attributes.
    std::map<long, TRegion> images;
    std::string octaveName;
    std::string velocityName;
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& tag = it->mName;
        const std::string& text = it->mContent;
        bool known = true;
        if (tag == "bitmapRef") {
            CZulResourceManager* resources = GetResourceManager();
            mBitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            if (mBitmap == nullptr) {
                return Report(FormatString("Unable to find bitmap %s.\n", text.c_str()));
            }
        } else if (tag == "physicalKeyRange") {
            long lowest = 0;
            long highest = 0;
            // Requires 0 <= lowest <= highest <= 128.
            if (!ParseString(text, lowest, highest) || lowest < 0 || highest < lowest || highest > 128) {
                return Report(FormatString("Keyboard physicalKeyRange is invalid. : %s\n", text.c_str()));
            }
            InitializeKeyRange(lowest, highest);
        } else if (tag == "octaveValueRef") {
            octaveName = text;
        } else if (tag == "onVelocityValueRef") {
            velocityName = text;
        } else {
            known = false;
            for (const SRectAttribute& a : kRects) {
                // Each attribute name is tried plain and with "Pressed"; the pressed form files
                // the rectangle under the image number plus BitmapPressed.
                for (int pressed = 0; pressed < 2 && !known; ++pressed) {
                    const std::string name = std::string(a.mName) + (pressed != 0 ? "Pressed" : "");
                    if (tag != name) {
                        continue;
                    }
                    known = true;
                    GT::CRectT<long> rect;
                    if (!::ParseString(text, rect)) {
                        return Report("Keyboard " + name + FormatString(" is invalid. : %s\n", text.c_str()));
                    }
                    const long offset = pressed != 0 ? BitmapPressed : 0;
                    // The ivory downside attribute sets the lower part of all seven ivory images;
                    // other downside attributes set the lower part of their own image, and upside
                    // attributes set the upper part.
                    if (a.mImage < 0) {
                        for (long i = 0; i < 7; ++i) {
                            images[i + offset].second = rect;
                        }
                    } else if (a.mDownside) {
                        images[a.mImage + offset].second = rect;
                    } else {
                        images[a.mImage + offset].first = rect;
                    }
                }
            }
        }
        it = known ? elements.erase(it) : std::next(it);
    }
    // Both references are appended even when absent, so the octave and velocity values are read at
    // positions 1 and 2 after the note value at 0.
    mValueRefs.emplace_back(CZulName(octaveName));
    mValueRefs.emplace_back(CZulName(velocityName));
    if (mBitmap == nullptr) {
        return Report(FormatString("Keyboard control %s needs bitmap. : %s\n", GetAbsoluteName().c_str(), "bitmapRef"));
    }
    // Key regions are built from the bitmap regions, so the bitmap regions must come first.
    return InitializeBitmapRegions(images) && InitializeKeyRegions();
}

bool CZulKeyboardControl::InitializeBitmapRegions(const std::map<long, TRegion>& images)
{
    mBitmapRegions.assign(BitmapCount, TRegion());
    // The seven ivory images and the ebony image must each be given both unpressed and pressed.
    for (long i = 0; i < 8; ++i) {
        if (images.count(i) == 0 || images.count(i + BitmapPressed) == 0) {
            return false;
        }
    }
    // The lowest and highest images are optional, but each one needs both states or neither.
    for (long i : {8L, 9L}) {
        if (images.count(i) != images.count(i + BitmapPressed)) {
            return false;
        }
    }
    // Image numbers outside 0..BitmapCount-1 are ignored.
    for (const auto& [image, region] : images) {
        if (image >= 0 && image < BitmapCount) {
            mBitmapRegions[static_cast<std::size_t>(image)] = region;
        }
    }
    // A missing end image borrows the image of its semitone: a lowest key of 0, which is semitone
    // 0, uses image 0 in both states.
    if (images.count(BitmapLowest) == 0) {
        const long semitone = KeyToBitmap(mLowestKey, false, true);
        mBitmapRegions[BitmapLowest] = mBitmapRegions[static_cast<std::size_t>(semitone)];
        mBitmapRegions[BitmapLowest + BitmapPressed] = mBitmapRegions[static_cast<std::size_t>(semitone + BitmapPressed)];
    }
    if (images.count(BitmapHighest) == 0) {
        const long semitone = KeyToBitmap(mKeyEnd - 1, false, true);
        mBitmapRegions[BitmapHighest] = mBitmapRegions[static_cast<std::size_t>(semitone)];
        mBitmapRegions[BitmapHighest + BitmapPressed] =
            mBitmapRegions[static_cast<std::size_t>(semitone + BitmapPressed)];
    }
    // Each pressed upside must match its unpressed size, so a pressed key covers exactly the same
    // spot.
    for (std::size_t i = 0; i < 10; ++i) {
        const GT::CRectT<long>& up = mBitmapRegions[i].first;
        const GT::CRectT<long>& down = mBitmapRegions[i + BitmapPressed].first;
        if (Width(up) != Width(down) || Height(up) != Height(down)) {
            return false;
        }
    }
    return true;
}

bool CZulKeyboardControl::InitializeKeyRegions()
{
    mKeyRegions.assign(14, TRegion());
    const auto U = [&](long i) { return mBitmapRegions[static_cast<std::size_t>(i)].first; };
    const auto D = [&](long i) { return mBitmapRegions[static_cast<std::size_t>(i)].second; };
    // The upsides of the 12 semitones are laid edge to edge from x = 0, each as wide as its image,
    // so semitone 11's right edge is the octave width.
    static const long kUpside[12] = {0, 7, 1, 7, 2, 3, 7, 4, 7, 5, 7, 6};
    long x = 0;
    for (long s = 0; s < 12; ++s) {
        mKeyRegions[static_cast<std::size_t>(s)].first = Sized(x, 0, U(kUpside[s]));
        x = mKeyRegions[static_cast<std::size_t>(s)].first.right;
    }
    // Ivory downsides are laid edge to edge from x = 0, each starting at the bottom of its own
    // upside.
    static const long kIvory[7] = {0, 2, 4, 5, 7, 9, 11};
    x = 0;
    for (long i = 0; i < 7; ++i) {
        TRegion& region = mKeyRegions[static_cast<std::size_t>(kIvory[i])];
        region.second = Sized(x, region.first.bottom, D(i));
        x = region.second.right;
    }
    const long s = KeyToChromatic(mLowestKey);
    const TRegion& low = mKeyRegions[static_cast<std::size_t>(s)];
    // Slot 12, the lowest key, is right-aligned with its semitone's upside and its downside starts
    // where that semitone's downside does; slot 13, the highest key, is left-aligned instead.
    mKeyRegions[12].first = Sized(low.first.right - Width(U(BitmapLowest)), 0, U(BitmapLowest));
    mKeyRegions[12].second = Sized(low.second.left, low.first.bottom, D(BitmapLowest));
    const long t = KeyToChromatic(mKeyEnd - 1);
    const TRegion& high = mKeyRegions[static_cast<std::size_t>(t)];
    mKeyRegions[13].first = Sized(high.first.left, 0, U(BitmapHighest));
    mKeyRegions[13].second = Sized(high.second.left, high.first.bottom, D(BitmapHighest));

    // Checks that the pieces tile. All upsides must be equally tall. Ivory downsides must be equal
    // in size, touch their upside and be no narrower than it. Both rows must have the same total
    // width at semitones 4 and 11. Upsides must follow each other without gaps, and ivory
    // downsides must do the same, with 5 following 4 and the others following i - 2.
    long upSum = 0;
    long downSum = 0;
    for (long i = 0; i < 14; ++i) {
        const TRegion& r = mKeyRegions[static_cast<std::size_t>(i)];
        const TRegion& first = mKeyRegions[0];
        if (Height(r.first) != Height(first.first)) {
            return false;
        }
        if (IsIvory(i)) {
            if (Width(r.second) != Width(first.second) || Height(r.second) != Height(first.second) ||
                r.first.bottom != r.second.top || Width(r.second) < Width(r.first)) {
                return false;
            }
        }
        upSum += Width(r.first);
        downSum += Width(r.second);
        if ((i == 4 || i == 11) && upSum != downSum) {
            return false;
        }
        if (i == 12) {
            if (r.first.right != mKeyRegions[static_cast<std::size_t>(s)].first.right || r.first.left != r.second.left) {
                return false;
            }
        } else if (i == 13) {
            if (r.first.left != mKeyRegions[static_cast<std::size_t>(t)].first.left || r.first.right != r.second.right) {
                return false;
            }
        } else if (i > 0 && r.first.left != mKeyRegions[static_cast<std::size_t>(i - 1)].first.right) {
            return false;
        }
        if (i > 0 && i < 12 && IsIvory(i)) {
            const long previous = i == 5 ? 4 : i - 2;
            if (r.second.left != mKeyRegions[static_cast<std::size_t>(previous)].second.right) {
                return false;
            }
        }
    }
    // An octave without width has no layout: every key would lie on the same spot and the hit
    // test would divide by it.
    return OctaveWidth() > 0;
}

// The layout starts at x = 0, so the right edge of semitone 11's upside is the octave width; it is
// 0 before the 14 regions exist.
long CZulKeyboardControl::OctaveWidth() const
{
    return mKeyRegions.size() == 14 ? mKeyRegions[11].first.right : 0;
}

CZulKeyboardControl::TRegion CZulKeyboardControl::CalculateSourceBitmapRegion(long key, bool pressed) const
{
    const long image = KeyToBitmap(key, pressed, false);
    return image < static_cast<long>(mBitmapRegions.size()) ? mBitmapRegions[static_cast<std::size_t>(image)]
                                                            : TRegion();
}

// Picks slot 12 or 13 for the range ends and the semitone slot otherwise. It shifts the region so
// that the lowest key's downside left lands on origin.x, moves it one octave per 12 keys above the
// lowest, and one octave more when the key's semitone is below the lowest key's semitone. Example:
// lowest key 3 and key 12 give semitone 0 < 3, so one octave is added and (12 - 3) / 12 adds none.
CZulKeyboardControl::TRegion CZulKeyboardControl::CalculateDestinationKeyRegion(const GT::CPointT<long>& origin,
                                                                                long key) const
{
    if (mKeyRegions.size() != 14) {
        return TRegion();
    }
    long index = KeyToChromatic(key);
    if (key == mLowestKey) {
        index = 12;
    } else if (key == mKeyEnd - 1) {
        index = 13;
    }
    TRegion region = mKeyRegions[static_cast<std::size_t>(index)];
    const long w = OctaveWidth();
    long dx = 0;
    if (KeyToChromatic(key) < KeyToChromatic(mLowestKey)) {
        dx += w;
    }
    dx -= mKeyRegions[12].second.left;
    dx += origin.x + ((key - mLowestKey) / 12) * w;
    Shift(region.first, dx, origin.y);
    Shift(region.second, dx, origin.y);
    return region;
}

// The width spans from the lowest key's downside left edge to the highest key's downside right
// edge; the height is the lowest key's upside plus its downside.
GT::CSizeT<long> CZulKeyboardControl::CalculateControlSize(long lowKey, long highKey) const
{
    const TRegion low = CalculateDestinationKeyRegion(GT::CPointT<long>(0, 0), lowKey);
    const TRegion high = CalculateDestinationKeyRegion(GT::CPointT<long>(0, 0), highKey);
    return GT::CSizeT<long>(high.second.right - low.second.left, Height(low.first) + Height(low.second));
}

bool CZulKeyboardControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report("Unable to create keyboard control.\n");
    }
    if (mValueRefs.empty()) {
        return Report("There is no value reference.\n");
    }
    // The note value must hold one entry per MIDI note: the keys read and write all 128.
    const CZulValue* notes = Value(0);
    // Value 0 must hold exactly 128 integers.
    if (notes == nullptr || notes->GetIntegers().size() != 128) {
        return Report(FormatString("Note value must hold 128 notes for keyboard control. : %s\n",
                                   GetAbsoluteName().c_str()));
    }
    if (mBitmap != nullptr) {
        mBitmap->CreateBitmap();
    }
    // The script's right and bottom edges are replaced by the size the layout needs.
    const GT::CSizeT<long> size = CalculateControlSize(mLowestKey, mKeyEnd - 1);
    mRect.right = mRect.left + size.width;
    mRect.bottom = mRect.top + size.height;
    return true;
}

void CZulKeyboardControl::UpdateCache()
{
    // Resizing keeps mNotes at 128 entries even if the value holds another count.
    if (const CZulValue* value = Value(0)) {
        mNotes = value->GetIntegers();
        mNotes.resize(128, 0);
    }
}

long CZulKeyboardControl::KeyToNote(long key) const
{
    // Octave 64 means no shift, and a missing octave value counts as 64: octave 65 turns key 60
    // into note 72.
    const CZulValue* octave = Value(1);
    return key + 12 * ((octave != nullptr ? octave->GetInteger() : 64) - 64);
}

void CZulKeyboardControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    for (long key = mLowestKey; key < mKeyEnd; ++key) {
        const long note = KeyToNote(key);
        // A key whose shifted note falls outside 0..127 is drawn unpressed; an entry of 1 or more
        // counts as pressed.
        const bool pressed = note >= 0 && note < 128 && mNotes[static_cast<std::size_t>(note)] >= 1;
        DrawKey(drawInfo, key, pressed);
    }
}

void CZulKeyboardControl::DrawKey(UL::ADrawInfo* drawInfo, long key, bool pressed)
{
    if (mBitmap == nullptr || mBitmap->GetPicture() == nullptr) {
        return;
    }
    const TRegion destination = CalculateDestinationKeyRegion(GT::CPointT<long>(mRect.left, mRect.top), key);
    const TRegion source = CalculateSourceBitmapRegion(key, pressed);
    const GT::CSizeT<long> bitmap = mBitmap->GetSize();
    UL::APicture* picture = mBitmap->GetPicture();
    // Rectangles from the script are cut to the bitmap so that nothing is read beyond it.
    const auto piece = [&](const GT::CRectT<long>& to, const GT::CRectT<long>& from) {
        // Each piece is cut to the bitmap and to the destination size; the destination moves by
        // the amount cut from the left or top. Example: a source from 100 to 140 in a 120-wide
        // bitmap draws 20 pixels.
        const long left = std::max(from.left, 0L);
        const long top = std::max(from.top, 0L);
        const long right = std::min({from.right, bitmap.width, from.left + Width(to)});
        const long bottom = std::min({from.bottom, bitmap.height, from.top + Height(to)});
        if (right <= left || bottom <= top) {
            return;
        }
        picture->Draw(*drawInfo, GT::CPointT<long>(to.left + left - from.left, to.top + top - from.top),
                      GT::CSizeT<long>(right - left, bottom - top), GT::CPointT<long>(left, top));
    };
    piece(destination.first, source.first);
    // Only ivory keys have a lower part to draw.
    if (IsIvory(key)) {
        piece(destination.second, source.second);
    }
}

// Returns -1 when the layout or the rectangle is empty.
long CZulKeyboardControl::PointToKey(const GT::CPointT<long>& point) const
{
    const long w = OctaveWidth();
    if (w <= 0 || mRect.right <= mRect.left || mRect.bottom <= mRect.top) {
        return -1;
    }
    const GT::CPointT<long> p(std::clamp(point.x, mRect.left, mRect.right - 1),
                              std::clamp(point.y, mRect.top, mRect.bottom - 1));
    // f is the first key of the octave column under the clamped x: with an octave width of 84,
    // lowest key 0 and x offset 100, f = 12.
    const long f = mLowestKey + 12 * ((p.x - mRect.left) / w);
    const GT::CPointT<long> origin(mRect.left, mRect.top);
    const long upsideBottom = CalculateDestinationKeyRegion(origin, mLowestKey).first.bottom;
    // Above the upside bottom the upsides are tested, starting one key below f; below it only
    // ivory downsides are tested. Nothing hit gives -1.
    if (p.y < upsideBottom) {
        for (long key = std::max(f - 1, mLowestKey); key <= f + 11; ++key) {
            if (IsInside(CalculateDestinationKeyRegion(origin, key).first, p)) {
                return key;
            }
        }
    } else {
        for (long key = f; key <= f + 11; ++key) {
            if (IsIvory(key) && IsInside(CalculateDestinationKeyRegion(origin, key).second, p)) {
                return key;
            }
        }
    }
    return -1;
}

bool CZulKeyboardControl::HandleMouse(CZulMouseInfo* info)
{
    if (CZulControl::HandleMouse(info)) {
        return true;
    }
    // Outside the rectangle the event is ignored unless a drag is under way, so moves and the
    // release still arrive after the pointer leaves.
    if (!mDragging && !IsInside(mRect, info->GetPoint())) {
        return false;
    }
    const auto inRange = [&](long key) { return key >= mLowestKey && key < mKeyEnd; };
    switch (info->mType) {
    case CZulMouseInfo::TypePress:
    case CZulMouseInfo::TypeDoublePress: {
        const long key = PointToKey(info->GetPoint());
        if (!inRange(key)) {
            return false;
        }
        // A press starts a drag sounding one note; a move switches to the key under the pointer,
        // and a release clears all notes.
        SetDragging(true);
        SetNotes({KeyToNote(key)});
        return true;
    }
    case CZulMouseInfo::TypeRelease:
        if (!mDragging) {
            return false;
        }
        SetDragging(false);
        SetNotes({});
        return true;
    case CZulMouseInfo::TypeMove: {
        if (!mDragging) {
            return false;
        }
        const long key = PointToKey(info->GetPoint());
        if (!inRange(key)) {
            return false;
        }
        SetNotes({KeyToNote(key)});
        return true;
    }
    default:
        return false;
    }
}

// Only notes of the keys in range are compared: a note held but not wanted is released, and one
// wanted but not held is pressed. Releases are written as the negated velocity and sent, then
// presses with the velocity go out in a second message, so a move between keys sends the release
// before the press. Example: note 60 held, notes {62} and velocity 90 send 60 as -90, then 62 as
// 90. A missing velocity value counts as 0.
void CZulKeyboardControl::SetNotes(const std::vector<long>& notes)
{
    CZulValue* noteValue = Value(0);
    CZulBufferManager* buffers = GetBufferManager();
    if (noteValue == nullptr || buffers == nullptr) {
        return;
    }
    std::vector<long> sorted = notes;
    // Sorted because the lookup below uses binary_search.
    std::sort(sorted.begin(), sorted.end());
    std::vector<long> current = noteValue->GetIntegers();
    current.resize(128, 0);
    const CZulValue* velocityValue = Value(2);
    const long velocity = velocityValue != nullptr ? velocityValue->GetInteger() : 0;
    std::vector<long> releases;
    std::vector<long> presses;
    for (long key = mLowestKey; key < mKeyEnd; ++key) {
        const long n = KeyToNote(key);
        if (n < 0 || n > 127) {
            continue;
        }
        const bool wanted = std::binary_search(sorted.begin(), sorted.end(), n);
        if (current[static_cast<std::size_t>(n)] >= 1 && !wanted) {
            releases.push_back(n);
        } else if (current[static_cast<std::size_t>(n)] <= 0 && wanted) {
            presses.push_back(n);
        }
    }
    for (long n : releases) {
        current[static_cast<std::size_t>(n)] = -velocity;
    }
    buffers->ModifyValueIntegers(noteValue, current);
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
    for (long n : presses) {
        current[static_cast<std::size_t>(n)] = velocity;
    }
    buffers->ModifyValueIntegers(noteValue, current);
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}
