#pragma once
// The editor's messages: one constant table of codes with an English and a Japanese text, and
// the three ways the editor shows them: a queued error, a question asked at once, and a context
// menu of message texts.
//
// These live in namespace QXE because the framework's ZulX.h already has a global TextDialog
// with other rules (it answers 0, "confirmed", when there is no output).

#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace QXE {

using ECode = std::int32_t;

struct STextCode {
    ECode mCode;
    const char* mEnglish;
    const char* mJapanese; // Shift_JIS bytes
};

// Row 0 to GetTextCodeCount() - 1 of the table; null outside it.
const STextCode* TextCode(long index);
long GetTextCodeCount();

// Stops any preview, then shows the text at once and returns the alert's result (0 OK, 1 Cancel,
// 2 Yes, 3 No). A question that cannot be shown counts as refused and answers 1: no error output,
// another of the editor's alerts still on screen, or the host saying an alert is open.
int TextDialog(CZulTextOut::EDialogType type, ECode code, CZulTextOut::EDialogIcon icon);
int TextDialog(CZulTextOut::EDialogType type, const std::string& text, CZulTextOut::EDialogIcon icon);

// Stops any preview and queues the text for the host's post-event alert; only the first error of
// one event is kept, later ones are dropped while it is pending.
void ErrorDialog(ECode code);
void ErrorDialog(const std::string& text);
// "The file could not be loaded." naming what of the card did not read, so that the user knows
// what to mend ("SONG0002.QX0/PATTERN.QX0"); queued as ErrorDialog does. On a damaged card the
// text says so and how to check the card: only a card check mends it, reading again does not.
void UnreadableDialog(const std::string& what, bool onDamagedCard);

// Shows a context menu of message texts (enabled per pair) at the mouse; the chosen item's
// position in the list, or -1 when the menu was dismissed or there is no menu service.
long PopupMenu(const std::vector<std::pair<ECode, bool>>& items);

// The text of a code on the catalogue's current page; empty for a code it lacks.
std::string CodeToText(ECode code);
// The same followed by each of lines on a line of its own: the files a message is about.
std::string CodeToText(ECode code, const std::vector<std::string>& lines);

// Tells the editor whether the host already shows an alert; null (the default) means never.
using AlertOnScreenQuery = bool (*)();
void SetAlertOnScreenQuery(AlertOnScreenQuery query);

} // namespace QXE
